#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace eng;

TEST(ClipSynthTest, EveryNamedSoundIsAudibleAndNeverClips) {
    Engine engine;
    SoundBank& bank = engine.Module<SoundBank>();
    for (const std::string& name : SoundBank::Names()) {
        SCOPED_TRACE(name);
        AudioClipPtr c = bank.Get(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->name(), name);
        EXPECT_GT(c->length(), 0.01f);
        EXPECT_LT(c->length(), 12.0f);
        int peak = 0;
        double energy = 0.0;
        for (std::int16_t s : c->samples()) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            energy += static_cast<double>(s) * s;
        }
        // Loud enough to hear, well below full scale so mixing a whole car stays clean.
        EXPECT_GT(peak, 32767 * 0.1);
        EXPECT_LT(peak, 32767 * 0.95);
        EXPECT_GT(energy / c->sampleCount(), 1e4);
        // The same clip comes back for the same name.
        EXPECT_EQ(bank.Get(name), c);
    }
}

TEST(ClipSynthTest, LoopsJoinWithoutAClick) {
    Engine engine;
    SoundBank& bank = engine.Module<SoundBank>();
    for (const char* name : {"engine idle 0", "engine low 2", "engine high 3", "skid", "skid soft", "wind",
                             "rain", "birds", "snow wind", "storm"}) {
        SCOPED_TRACE(name);
        AudioClipPtr c = bank.Get(name);
        const auto& s = c->samples();
        // The jump across the loop point is no bigger than the biggest step inside the clip.
        int biggest = 0;
        for (size_t i = 1; i < s.size(); ++i) biggest = std::max(biggest, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), biggest);
    }
}

// The strongest repetition rate of a clip between 20 and 400 Hz (autocorrelation), in Hz.
float RepetitionHz(const AudioClipPtr& c) {
    const auto& s = c->samples();
    const int sr = c->sampleRate();
    const size_t n = std::min<size_t>(s.size(), static_cast<size_t>(sr));
    double best = -1.0;
    int bestLag = 1;
    for (int lag = sr / 400; lag <= sr / 20; ++lag) {
        double sum = 0.0, norm = 1e-9;
        for (size_t i = 0; i + static_cast<size_t>(lag) < n; ++i) {
            sum += static_cast<double>(s[i]) * s[i + static_cast<size_t>(lag)];
            norm += static_cast<double>(s[i]) * s[i];
        }
        // A slight preference for short lags picks the firing rate over its multiples.
        const double score = sum / norm * (1.0 - 0.1 * lag / (sr / 20.0));
        if (score > best) {
            best = score;
            bestLag = lag;
        }
    }
    return static_cast<float>(sr) / bestLag;
}

TEST(ClipSynthTest, EngineNotesRepeatAtTheirFiringRateAndDifferPerEngine) {
    using ClipSynth::EngineLayer;
    std::vector<float> lowNotes;
    for (int v = 0; v < ClipSynth::ENGINE_VARIANTS; ++v) {
        SCOPED_TRACE(v);
        const float idle = RepetitionHz(ClipSynth::EngineNote(EngineLayer::Idle, v));
        const float low = RepetitionHz(ClipSynth::EngineNote(EngineLayer::Low, v));
        const float high = RepetitionHz(ClipSynth::EngineNote(EngineLayer::High, v));
        EXPECT_LT(idle, low);
        EXPECT_LT(low, high);
        lowNotes.push_back(low);
    }
    // The four engines are told apart by their notes, at least 10 % apart.
    for (size_t i = 0; i < lowNotes.size(); ++i) {
        for (size_t j = i + 1; j < lowNotes.size(); ++j) {
            EXPECT_GT(std::fabs(lowNotes[i] - lowNotes[j]), 0.1f * std::min(lowNotes[i], lowNotes[j]))
                << i << " and " << j << ": " << lowNotes[i] << " Hz";
        }
    }
}

TEST(ClipSynthTest, EngineNotesAreNotPureTones) {
    // Harmonics and noise: the note's energy is spread, not one sine (a sine's crest factor is
    // sqrt 2; combustion pulses give a much peakier wave).
    for (int v = 0; v < ClipSynth::ENGINE_VARIANTS; ++v) {
        AudioClipPtr c = ClipSynth::EngineNote(ClipSynth::EngineLayer::Low, v);
        double energy = 0.0;
        int peak = 0;
        for (std::int16_t s : c->samples()) {
            energy += static_cast<double>(s) * s;
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        const double rms = std::sqrt(energy / c->sampleCount());
        EXPECT_GT(peak / rms, 2.0) << v;
    }
}

TEST(ClipSynthTest, UnknownNamesGiveNothing) {
    Engine engine;
    Log::SetEcho(false);
    EXPECT_EQ(engine.Module<SoundBank>().Get("engine idle 9"), nullptr);
    EXPECT_EQ(engine.Module<SoundBank>().Get("trumpet"), nullptr);
    Log::SetEcho(true);
}
