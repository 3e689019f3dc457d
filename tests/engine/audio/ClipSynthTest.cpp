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
        // Loud enough to hear, below full scale so mixing several stays clean.
        EXPECT_GT(peak, 32767 * 0.2);
        EXPECT_LT(peak, 32767 * 0.95);
        EXPECT_GT(energy / c->sampleCount(), 1e4);
        // The same clip comes back for the same name.
        EXPECT_EQ(bank.Get(name), c);
    }
}

TEST(ClipSynthTest, LoopsJoinWithoutAClick) {
    Engine engine;
    SoundBank& bank = engine.Module<SoundBank>();
    for (const char* name :
         {"engine idle 0", "engine low 2", "engine high 3", "skid", "skid soft", "wind", "rain"}) {
        SCOPED_TRACE(name);
        AudioClipPtr c = bank.Get(name);
        const auto& s = c->samples();
        // The jump across the loop point is no bigger than the biggest step inside the clip.
        int biggest = 0;
        for (size_t i = 1; i < s.size(); ++i) biggest = std::max(biggest, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), biggest);
    }
}

TEST(ClipSynthTest, EngineLayersRiseInPitchAndVariantsDiffer) {
    auto zeroRate = [](const AudioClipPtr& c) {
        // Low-passed zero crossings follow the fundamental of the note.
        float y = 0.0f, prev = 0.0f;
        int n = 0;
        for (std::int16_t s : c->samples()) {
            y += 0.02f * (s - y);
            if (prev < 0 && y >= 0) ++n;
            prev = y;
        }
        return n / c->length();
    };
    auto idle = ClipSynth::EngineNote(ClipSynth::EngineLayer::Idle);
    auto low = ClipSynth::EngineNote(ClipSynth::EngineLayer::Low);
    auto high = ClipSynth::EngineNote(ClipSynth::EngineLayer::High);
    EXPECT_LT(zeroRate(idle), zeroRate(low));
    EXPECT_LT(zeroRate(low), zeroRate(high));
    EXPECT_NE(ClipSynth::EngineNote(ClipSynth::EngineLayer::Low, 1)->samples(), low->samples());
}

TEST(ClipSynthTest, UnknownNamesGiveNothing) {
    Engine engine;
    Log::SetEcho(false);
    EXPECT_EQ(engine.Module<SoundBank>().Get("engine idle 9"), nullptr);
    EXPECT_EQ(engine.Module<SoundBank>().Get("trumpet"), nullptr);
    Log::SetEcho(true);
}
