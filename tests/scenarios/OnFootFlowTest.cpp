/*
 * Plays one scripted outing per walker and judges it from a telemetry log after the script has
 * ended, not while it runs. The game is launched, a drop command is registered, the log is opened
 * and the script is played. The log is then read back line by line through three phases: driving,
 * on foot, driving on. Speeds, button sightings and walker states gathered on the way are checked
 * at the end. The launch has to come first, because the command and the telemetry are reached
 * through the engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "content/Assets.h"
#include "engine/core/SceneObject.h"
#include "engine/host/Automation.h"
#include "engine/host/Telemetry.h"
#include "game/characters/CharacterManager.h"
#include "game/driving/MainManager.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

// One scripted outing per walker: the script, the walker it picks and the states it must show,
// in this order, while on foot (other states may come between them).
struct Outing {
    const char* script;
    // Compared letter for letter with the walker name in the telemetry, and also the source of the
    // test's name.
    const char* walker;
    std::vector<std::string> states;
};

const Outing kOutings[] = {
    {"scripts/on_foot.txt",
     "Third Person Character",
     {"Idle", "Walking", "Trotting", "Running", "Idle", "Crouching", "Idle", "Jumping", "Falling", "Idle",
      "Falling", "Idle"}},
    {"scripts/on_foot_first_person.txt",
     "First Person Character",
     {"Idle", "Sprint", "Running", "Idle", "Crouching", "Idle", "Jumping", "Idle", "Falling", "Idle"}},
    {"scripts/on_foot_physics_walker.txt",
     "Physics Walker",
     {"Idle", "Walking", "Running", "Idle", "Crouching", "Idle", "Airborne", "Idle", "Airborne", "Idle"}},
    {"scripts/on_foot_clip_walker.txt",
     "Clip Walker",
     {"idle", "run", "sprint", "idle", "crouch_idle", "crouch_run", "crouch_idle", "idle", "jump", "fall",
      "idle", "fall", "idle"}},
    {"scripts/on_foot_simple_walker.txt",
     "Simple Walker",
     {"idle", "walk", "run", "idle", "crouch", "idle", "jump", "idle"}},
    {"scripts/on_foot_sprint_walker.txt",
     "Sprint Walker",
     {"idle", "trot", "run", "idle", "crouch", "crouch walk", "crouch", "idle", "jump", "fall", "idle",
      "fall", "idle"}},
};

// Metres from the car within which the enter button shows; the button follows the distance
// measured a frame before, so lines this close to the limit are not judged.
constexpr float ENTER_DISTANCE = 3.0f;
// With 3.0 and 0.3, a line at 2.5 must show the button, one at 3.5 must hide it, and one at 3.1 is
// skipped.
constexpr float ENTER_MARGIN = 0.3f;

// A file that can't be opened gives an empty string here, with no error of its own.
std::string ReadAsset(const std::string& name) {
    std::ifstream file(content::AssetPath(name));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class OnFootFlow : public GameFixture, public testing::WithParamInterface<Outing> {
  protected:
    // drop-walker: the world is walled in and has no drop a walker can reach, so the script
    // sets the walker in use down far outside it, where nothing is below.
    void AddDropCommand() {
        // The walker is looked up when the command runs, not when it is registered, so the command
        // acts on whichever one is selected by then.
        engine->Module<eng::Automation>().RegisterCommand(
            "drop-walker", [this](const std::vector<std::string>&, const std::string&) {
                eng::Automation::Result r;
                auto* m = engine->FindComponent<game::MainManager>();
                eng::SceneObject* walker =
                    m && m->characterManager ? m->characterManager->selectedCharacter.Get() : nullptr;
                if (!walker || !walker->IsActiveInTree()) {
                    r.ok = false;
                    r.error = "drop-walker: no walker in use";
                    return r;
                }
                // An x of 5000 is well past the 1000 by which the test later recognises a walker
                // outside the world.
                walker->transform().SetPosition({5000.0f, 2.0f, 5000.0f});
                return r;
            });
    }
};

// Drops only repeats that follow each other: Idle, Idle, Walking, Idle becomes Idle, Walking,
// Idle, so a return to a state still counts.
std::vector<std::string> Distinct(const std::vector<std::string>& states) {
    std::vector<std::string> out;
    for (const auto& s : states) {
        if (out.empty() || out.back() != s) out.push_back(s);
    }
    return out;
}

std::string Join(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : " > ") + s;
    return out;
}

}  // namespace

TEST_P(OnFootFlow, DriveLeaveShowEveryStateFallComeBackAndDriveOn) {
    const Outing& outing = GetParam();
    Launch(TempPath("store.db"));
    engine->application.settings["mobileController"] = "false";
    AddDropCommand();
    const std::string path = TempPath("telemetry.jsonl");
    auto& telemetry = engine->Module<eng::Telemetry>();
    std::string error;
    ASSERT_TRUE(telemetry.Open(path, error)) << error;
    telemetry.interval = 0.05f;  // a jump's rise lasts a quarter of a second
    ASSERT_TRUE(RunScript(ReadAsset(outing.script), 120.0));
    // One extra line records how the script ended, which the interval could have left out.
    telemetry.WriteLine();

    // The phase only moves forward; once it is DrivingOn, a later exit from the car would not be
    // looked at.
    enum class Phase { Driving, OnFoot, DrivingOn } phase = Phase::Driving;
    // Speeds are taken as absolute values, so -1 can only mean that no exit was seen.
    float topSpeed = 0.0f, speedAtExit = -1.0f, speedAfter = 0.0f;
    std::vector<std::string> states;
    int shownNear = 0, hiddenFar = 0, wrongButton = 0, shownAfterRespawn = 0;
    bool wentOut = false, respawned = false;
    std::string otherWalker;
    float lastSpeed = 0.0f;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        const auto line = nlohmann::json::parse(text);
        if (line.value("scene", "") != "Main" || !line.contains("onFoot")) continue;
        const bool onFoot = line["onFoot"].get<bool>();
        const float speed = std::fabs(line.value("carSpeed", 0.0f));
        if (phase == Phase::Driving && onFoot) {
            phase = Phase::OnFoot;
            // This is the speed from the line before, the last one at the wheel, since lastSpeed
            // is updated only after the phase switch. Moving that update up would measure the car
            // after the player got out.
            speedAtExit = lastSpeed;
        } else if (phase == Phase::OnFoot && !onFoot) {
            phase = Phase::DrivingOn;
        }
        lastSpeed = speed;
        if (phase == Phase::Driving) topSpeed = std::max(topSpeed, speed);
        if (phase == Phase::DrivingOn) speedAfter = std::max(speedAfter, speed);
        // Everything below concerns walking only, so the speed bookkeeping has to stay above this
        // line.
        if (phase != Phase::OnFoot || !line.contains("walker")) continue;
        const std::string walker = line["walker"];
        const float distance = line["vehicleCharacterDistance"];
        const bool button = line["enterButton"];
        if (distance < ENTER_DISTANCE - ENTER_MARGIN) {
            shownNear += button;
            wrongButton += !button;
        } else if (distance > ENTER_DISTANCE + ENTER_MARGIN) {
            hiddenFar += !button;
            wrongButton += button;
        }
        // The script gets in on the first frame the button shows, still near the limit.
        if (respawned) shownAfterRespawn += button;
        const auto& p = line["walkerPosition"];
        const bool outside = std::fabs(p[0].get<float>()) > 1000.0f;
        if (outside) wentOut = true;
        // Coming back counts only after a drop, within 8 of the car and above -1 in height. The
        // flag then stays set, and because it is set after the button count above, the line that
        // detects the return is not itself counted.
        if (wentOut && !outside && distance < 8.0f && p[1].get<float>() > -1.0f) respawned = true;
        if (walker != outing.walker) {
            // Only the third-person walker that every outing starts with may come first.
            if (states.empty()) continue;
            otherWalker = walker;
        }
        states.push_back(line["walkerState"]);
    }

    EXPECT_GT(topSpeed, 10.0f) << "the car was driven";
    EXPECT_GE(speedAtExit, 0.0f) << "the player left the car";
    EXPECT_LT(speedAtExit, 1.0f) << "after stopping it";
    EXPECT_TRUE(otherWalker.empty()) << otherWalker << " came after " << outing.walker;
    // Each expected state in turn.
    const std::vector<std::string> seen = Distinct(states);
    // Greedy match in order: next advances only on the state it waits for. If Idle, Sprint,
    // Running is expected and Idle, Walking, Sprint, Running is seen, next goes 1, 1, 2, 3. A
    // state seen too early is passed over and has to appear again.
    size_t next = 0;
    for (const auto& s : seen) {
        if (next < outing.states.size() && s == outing.states[next]) ++next;
    }
    EXPECT_EQ(next, outing.states.size())
        << "seen: " << Join(seen) << "\nexpected in turn: " << Join(outing.states)
        << "\nmissing from: " << (next < outing.states.size() ? outing.states[next] : "");
    EXPECT_TRUE(wentOut) << "the walker was set down outside the world";
    EXPECT_TRUE(respawned) << "and came back beside the car";
    EXPECT_GT(shownNear, 0) << "the enter button beside the car";
    EXPECT_GT(shownAfterRespawn, 0) << "and again after walking back";
    EXPECT_GT(hiddenFar, 0) << "hidden away from it";
    EXPECT_EQ(wrongButton, 0);
    EXPECT_EQ(phase, Phase::DrivingOn) << "got back in";
    EXPECT_GT(speedAfter, 10.0f) << "and drove on";
}

// Test names may hold no spaces and must differ from each other, so "Clip Walker" becomes
// ClipWalker. Two walkers that differ only in spaces or punctuation would clash.
INSTANTIATE_TEST_SUITE_P(EveryWalker, OnFootFlow, testing::ValuesIn(kOutings),
                         [](const testing::TestParamInfo<Outing>& info) {
                             std::string name;
                             // The std::string gives the loop a range without the closing null,
                             // and the cast keeps isalnum from getting a negative value.
                             for (char c : std::string(info.param.walker))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });
