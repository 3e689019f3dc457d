#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {
// Loudness of each 0.1 s stretch of a clip, after a one-pole filter: low-pass below the cutoff
// (Hz) when low is set, else what lies above it.
std::vector<double> WindowLevels(const AudioClipPtr& c, float cutoff, bool low) {
    const auto& s = c->samples();
    const int sr = c->sampleRate();
    const double a = 1.0 - std::exp(-2.0 * 3.14159265 * cutoff / sr);
    double y = 0.0;
    std::vector<double> out;
    double sum = 0.0;
    const size_t window = static_cast<size_t>(sr / 10);
    for (size_t i = 0; i < s.size(); ++i) {
        y += a * (s[i] - y);
        const double v = low ? y : s[i] - y;
        sum += v * v;
        if ((i + 1) % window == 0) {
            out.push_back(std::sqrt(sum / static_cast<double>(window)));
            sum = 0.0;
        }
    }
    return out;
}
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}
double Peak(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}
}  // namespace

TEST(ClipSynthTest, WeatherAmbiencesSoundLikeTheirWeather) {
    Engine engine;
    SoundBank& bank = engine.Module<SoundBank>();
    // Thunder: one stretch of the storm rumbles far louder below 150 Hz than the rest of it.
    const std::vector<double> rumble = WindowLevels(bank.Get("storm"), 150.0f, true);
    EXPECT_GT(Peak(rumble), 3.0 * Median(rumble));
    // Birdsong: calls stand out above 2.5 kHz over a breeze that has almost nothing there.
    const std::vector<double> calls = WindowLevels(bank.Get("birds"), 2500.0f, false);
    EXPECT_GT(Peak(calls), 4.0 * Median(calls));
    // Snow wind and rain are broad, steady noises: no stretch stands out like thunder.
    for (const char* steady : {"snow wind", "rain"}) {
        SCOPED_TRACE(steady);
        const std::vector<double> levels = WindowLevels(bank.Get(steady), 150.0f, true);
        EXPECT_LT(Peak(levels), 3.0 * Median(levels));
    }
    // The snow's wind is its own sound, not the car's speed wind.
    EXPECT_NE(bank.Get("snow wind")->samples(), bank.Get("wind")->samples());
}
