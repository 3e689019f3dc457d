/*
 * Runs the immersive-mode component inside a real engine stepped in fixed 0.02 s frames and
 * records the game time of its system-UI requests. A log listener collects error messages, so a
 * test can check both the rhythm of the requests and the report of a refusal. The last test calls
 * the system-UI module directly, without a handler, to pin down its desktop behaviour.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/SystemUi.h"
#include "game/shell/ImmersiveMode.h"

namespace {

struct ImmersiveFixture : ::testing::Test {
    eng::Engine engine;
    std::vector<double> calls;  // game time of each request
    std::vector<std::string> errors;
    int logId = -1;
    void SetUp() override {
        eng::Log::SetEcho(false);
        logId = eng::Log::AddListener([this](eng::LogLevel level, const std::string& m, const std::string&) {
            if (level == eng::LogLevel::Error) errors.push_back(m);
        });
    }
    void TearDown() override {
        // The listener captures this fixture, so it has to go before the fixture is destroyed.
        eng::Log::RemoveListener(logId);
        eng::Log::SetEcho(true);
    }
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame count, so 9.9 s gives 495 frames even if the
        // product lands just below a whole number.
        for (int i = 0; i < static_cast<int>(seconds * 50.0 + 0.5); ++i) engine.Frame(0.02f);
    }
};

}  // namespace

TEST_F(ImmersiveFixture, AppliesBeforeTheFirstFrameThenEveryTenSeconds) {
    auto& ui = engine.Module<eng::SystemUi>();
    ui.visibilityHandler = [this](int flags, std::string&) {
        EXPECT_EQ(flags, 5894);
        calls.push_back(engine.time.time);
        return true;
    };
    engine.CreateObject("Immersive")->AddComponent<game::ImmersiveMode>();
    Run(0.02);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_LT(calls[0], 0.05);
    // The total is now 1 + 495 frames, about 9.92 s, just short of the repeat; the ten frames
    // after that carry the clock to about 10.12 s.
    Run(9.9);
    EXPECT_EQ(calls.size(), 1u);
    Run(0.2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NEAR(calls[1], 10.0, 0.05);
    Run(10.0);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ImmersiveFixture, ARefusalIsLoggedAndPlayGoesOn) {
    engine.Module<eng::SystemUi>().visibilityHandler = [](int, std::string& error) {
        error = "no activity";
        return false;
    };
    engine.CreateObject("Immersive")->AddComponent<game::ImmersiveMode>();
    Run(10.5);
    // Requests fall near 0 s and 10 s of this 10.5 s run, so two errors also show that a refusal
    // does not stop the repeats.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Immersive mode error: no activity");
    EXPECT_GT(engine.time.frameCount, 500);
}

TEST_F(ImmersiveFixture, OnADesktopAFullScreenWindowStaysFullScreenAndAWindowIsLeftAlone) {
    auto& ui = engine.Module<eng::SystemUi>();
    std::string error;
    engine.screen.fullScreen = false;
    EXPECT_TRUE(ui.SetSystemUiVisibility(eng::SystemUi::IMMERSIVE_FLAGS, error));
    EXPECT_FALSE(engine.screen.resolutionRequested);
    engine.screen.fullScreen = true;
    EXPECT_TRUE(ui.SetSystemUiVisibility(eng::SystemUi::IMMERSIVE_FLAGS, error));
    EXPECT_TRUE(engine.screen.resolutionRequested);
    EXPECT_TRUE(engine.screen.fullScreen);
    EXPECT_EQ(ui.ApiLevel(), "Unknown");
}
