#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "content/Assets.h"
#include "engine/host/Automation.h"
#include "engine/input/Input.h"
#include "engine/store/Store.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

const char* kToMenu = R"(
wait 5.2
click English
click Continue
wait 3.2
)";

const char* kIntoTheScene = R"(
click Drive
wait 3.5
expect-scene Main
)";

// After the slide: the drift is cashed in 4 s after it ends; then back to the garage (3 s of
// game time at the pause's half speed).
const char* kCashAndLeave = R"(
wait 6
click Pause
click Garage
wait 9
expect-scene Garage
)";

// A slide to the right for each way of driving: 5 s of throttle, full lock with a tug of the
// handbrake, 3 s more in the slide. The automatic throttle never lets go, so that car is held
// on the brake afterwards: left to itself it spins into a second slide before the first is paid.
struct Recipe {
    const char* name;
    int scheme;   // the "Controls" setting
    bool mobile;  // on-screen controls
    const char* slide;
};
const Recipe kRecipes[] = {
    {"buttons", 0, true, R"(
press Gas
wait 5
press Right
press Handbrake
wait 1
release Handbrake
wait 3
release Right
release Gas
)"},
    {"steering wheel", 1, true, R"(
press Gas
wait 5
touch down 7 220 320
wait 0.05
touch move 7 291 291
wait 0.05
touch move 7 320 220
wait 0.05
touch move 7 291 149
wait 0.05
touch move 7 220 120
press Handbrake
wait 1
release Handbrake
wait 3
touch up 7 220 120
release Gas
)"},
    {"automatic", 2, true, R"(
press Handbrake
release Handbrake
wait 5
press Right
press Handbrake
wait 1
release Handbrake
wait 3
release Right
press Brake
)"},
    {"accelerometer", 3, true, R"(
press Gas
wait 5
tilt 0.4 -0.9 0
press Handbrake
wait 1
release Handbrake
wait 3
tilt 0 -1 0
release Gas
)"},
    {"keyboard", 1, false, R"(
wait 2.2
key down w
wait 5
key down d
key down space
wait 1
key up space
wait 3
key up d
key up w
)"},
};

struct DriftWatch {
    float peakScore = 0.0f;
    double lastRise = -1.0;  // game time the score last grew
    double cashedAt = -1.0;  // game time a drift was cashed in
    float money = 0.0f;      // drift money of the scene when it was left
    float best = 0.0f;
    int scheme = -1;
    bool mobile = true;
    float lastScore = 0.0f;          // the manager's score after the previous frame
    double groundedSinceRise = 0.0;  // game time on the ground since the score last grew
    double graceAtCash = -1.0;       // that time when the drift was cashed in
};

class DrivingFlow : public GameFixture {
  protected:
    // Runs a script while watching the driving scene's manager after every frame.
    bool RunWatching(const std::string& text, DriftWatch& watch, double maxSeconds = 90.0) {
        auto& automation = engine->Module<eng::Automation>();
        automation.LoadText(text);
        for (int i = 0; i < static_cast<int>(maxSeconds / dt) && !automation.finished(); ++i) {
            automation.Step();
            if (automation.finished()) break;
            engine->Frame(dt);
            auto* m = engine->FindComponent<game::MainManager>();
            if (!m || engine->scenes().activeSceneName() != "Main") continue;
            const double now = engine->time.time;
            if (watch.cashedAt < 0.0) {
                // The grace timer stands still while the car is in the air.
                const game::VehicleController* car = m->vehicle.Get();
                if (car && car->isGround) watch.groundedSinceRise += engine->time.frameTime;
                if (m->driftScore > watch.lastScore) {
                    watch.lastRise = now;
                    watch.groundedSinceRise = 0.0;
                }
                if (m->driftScore == 0.0f && watch.lastScore > 0.0f) {
                    watch.cashedAt = now;
                    watch.graceAtCash = watch.groundedSinceRise;
                }
            }
            watch.peakScore = std::max(watch.peakScore, m->driftScore);
            watch.money = m->driftMoney;
            watch.best = m->bestDriftScore;
            watch.scheme = m->ControllerChoise;
            watch.mobile = m->mobileController;
            watch.lastScore = m->driftScore;
        }
        EXPECT_FALSE(automation.failed()) << automation.failure();
        return automation.finished() && !automation.failed();
    }
    void AddTiltCommand() {
        engine->Module<eng::Automation>().RegisterCommand(
            "tilt", [this](const std::vector<std::string>& args, const std::string&) {
                eng::Automation::Result r;
                if (args.size() != 3) {
                    r.ok = false;
                    r.error = "tilt takes X Y Z";
                    return r;
                }
                engine->Module<eng::Input>().SetAcceleration(
                    {std::stof(args[0]), std::stof(args[1]), std::stof(args[2])});
                return r;
            });
    }
};

}  // namespace

TEST_F(DrivingFlow, EveryWayOfDrivingScoresADriftThatIsPaidOnceInTheGarage) {
    for (const Recipe& recipe : kRecipes) {
        SCOPED_TRACE(recipe.name);
        Launch(TempPath(std::string(recipe.name) + ".db"));
        AddTiltCommand();
        ASSERT_TRUE(RunScript(kToMenu));
        store().SetInt("Controls", recipe.scheme);
        if (!recipe.mobile) engine->application.settings["mobileController"] = "false";
        DriftWatch watch;
        ASSERT_TRUE(RunWatching(kIntoTheScene, watch));
        ASSERT_TRUE(RunWatching(recipe.slide, watch));
        // Driven before the garage ever showed it, car 0 got its own tuning defaults in the
        // store: a wheel size or track width of 0 would make its wheels vanish.
        EXPECT_GT(store().GetFloat("Size Vehicle 0"), 0.5f);
        EXPECT_GT(store().GetFloat("Offset Vehicle 0"), 0.5f);
        ASSERT_TRUE(RunWatching(kCashAndLeave, watch));
        EXPECT_EQ(watch.scheme, recipe.scheme);
        EXPECT_EQ(watch.mobile, recipe.mobile);
        EXPECT_GT(watch.peakScore, 100.0f) << "a drift scored";
        ASSERT_GT(watch.cashedAt, 0.0) << "and was cashed in";
        EXPECT_NEAR(watch.graceAtCash, 4.0, 0.05) << "4 s on the ground after the slide";
        EXPECT_GE(watch.cashedAt - watch.lastRise, 3.95);
        EXPECT_GT(watch.money, 10.0f);
        EXPECT_EQ(store().GetInt("CashMoney"), 571 + static_cast<int>(std::trunc(watch.money)));
        EXPECT_FLOAT_EQ(store().GetFloat("BestDriftScore"), watch.best);
        EXPECT_GE(watch.best, watch.peakScore - 1.0f);
    }
}

TEST_F(DrivingFlow, TheDriveScriptRunsAndALaterVisitPaysNothingTwice) {
    std::ifstream file(content::AssetPath("scripts/drive.txt"));
    ASSERT_TRUE(file) << "assets/scripts/drive.txt";
    std::stringstream script;
    script << file.rdbuf();
    const std::string path = TempPath("store.db");
    Launch(path);
    DriftWatch first;
    ASSERT_TRUE(RunWatching(script.str(), first, 120.0));
    EXPECT_EQ(first.scheme, 1) << "the first-run controls are the steering wheel";
    ASSERT_GT(first.money, 10.0f);
    const int paid = store().GetInt("CashMoney");
    EXPECT_EQ(paid, 571 + static_cast<int>(std::trunc(first.money)));

    // A later visit: straight into the scene and out through the pause panel's garage button.
    Launch(path);
    DriftWatch second;
    ASSERT_TRUE(RunWatching(std::string(kToMenu) + kIntoTheScene + "wait 2.5\n" + kCashAndLeave, second));
    EXPECT_EQ(second.money, 0.0f);
    EXPECT_EQ(store().GetInt("CashMoney"), paid);
    EXPECT_FLOAT_EQ(store().GetFloat("BestDriftScore"), first.best);
}
