/*
 * Loads the driving scene in a headless-style test engine and checks what its manager has built,
 * shown, stored and reported. Most tests go through Open, which runs the start scene, overwrites
 * the stored settings and then loads Main, so the manager comes up with known values. The
 * telemetry test does those steps itself because its output file has to be open before Main loads.
 * From there the tests read the manager's references and the object tree, or change a control, the
 * score or the input and run frames before looking again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/host/Telemetry.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/driving/MainManager.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

class DrivingScene : public GameFixture {
  protected:
    // The driving scene straight from a store that has run the start scene once.
    game::MainManager* Open(int language, int controls = 1) {
        // The start scene runs before the settings are written, so nothing it stores can replace
        // them, and Main is loaded only after the last one is in place.
        Launch(":memory:", "Start");
        eng::Store& s = store();
        s.SetInt("ShouldLoadDefaults", 1);
        s.SetInt("Language", language);
        s.SetInt("Controls", controls);
        s.SetInt("DrawDistance", 500);
        s.SetInt("Graphics", 2);
        s.SetInt("Resolutions", 3);
        s.SetFloat("GameMusic", 1.0f);
        s.SetFloat("GameSound", 1.0f);
        s.SetInt("CashMoney", 571);
        // An EXPECT, because the fatal ASSERT macros return without a value and cannot be used in
        // a function that returns a pointer. A failed load therefore does not stop here, and
        // callers check the returned manager for null before using it.
        EXPECT_TRUE(engine->scenes().LoadScene("Main"));
        RunFrames(2);
        return engine->FindComponent<game::MainManager>();
    }
};

}  // namespace

TEST_F(DrivingScene, WorldControlsAndRigsAreWhereScriptsAndTheGameLookForThem) {
    std::mutex m;
    std::vector<std::string> warnings;
    // Registered before Open so that messages logged during the scene build are collected. The
    // callback holds references to the local mutex and vector, so it must be removed before they
    // go out of scope.
    int id = eng::Log::AddListener([&](eng::LogLevel level, const std::string& message, const std::string&) {
        std::lock_guard<std::mutex> lock(m);
        if (level != eng::LogLevel::Info) warnings.push_back(message);
    });
    game::MainManager* manager = Open(0);
    // Removed before the first ASSERT, which may leave the test early. From here on the vector no
    // longer grows, so it is read without the lock.
    eng::Log::RemoveListener(id);
    ASSERT_NE(manager, nullptr);
    for (const std::string& w : warnings) ADD_FAILURE() << "scene build: " << w;

    // An open world of at least 1 km on each side, grass under the roads.
    eng::SceneObject* grass = engine->Find("World/Grass Field");
    ASSERT_NE(grass, nullptr);
    EXPECT_EQ(grass->tag(), "Grass");
    auto* ground = grass->GetComponent<eng::MeshRenderer>();
    ASSERT_NE(ground, nullptr);
    // Extents are half sizes: an extent of 500 along x stands for a field 1000 wide.
    EXPECT_GE(ground->worldBounds().extents.x * 2.0f, 1000.0f);
    EXPECT_GE(ground->worldBounds().extents.z * 2.0f, 1000.0f);
    eng::SceneObject* road = engine->Find("World/Roads/Avenue West");
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->tag(), "Untagged");
    for (const char* path : {"World/Drift Arena/Cones", "World/Ramps", "World/Buildings",
                             "World/Street Lights", "World/Horizon", "World/Sun", "World/Skid Marks"}) {
        EXPECT_NE(engine->Find(path), nullptr) << path;
    }

    // The car is spawned under the spawn area and found by its tag.
    ASSERT_NE(manager->spawnedVehicle.Get(), nullptr);
    EXPECT_EQ(manager->spawnedVehicle.Get()->name, "Vehicle");
    EXPECT_NE(manager->vehicle.Get(), nullptr);
    EXPECT_NE(manager->follow.Get(), nullptr);

    // Nine rigs in the camera order, the chase camera first.
    const char* rigs[] = {"Normal Camera",   "Overhead Camera", "Drift Camera",
                          "Interior Camera", "Action Camera",   "Cinematic Camera",
                          "Photo Camera",    "Orbit Camera",    "Closer Camera"};
    // Fatal, because the loop below indexes nine entries.
    ASSERT_EQ(manager->allCameras.size(), 9u);
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(manager->allCameras[k].Get()->name, rigs[k]);

    // Every HUD control is named after its command, in every scheme set that has it (hidden
    // sets and controls included).
    eng::SceneObject* canvas = manager->canvas.Get();
    ASSERT_NE(canvas, nullptr);
    for (const char* scheme : {"Button UI", "Steering UI", "Automatic UI", "Accelerometer UI"}) {
        for (const char* control : {"Gas", "Reverse", "Brake", "Handbrake", "Boost", "Burnout"}) {
            // Four schemes times six controls gives 24 paths relative to the canvas, such as
            // "Button UI/Gas". Renaming either part breaks the lookup.
            const std::string path = std::string(scheme) + "/" + control;
            EXPECT_NE(canvas->Find(path), nullptr) << path;
        }
    }
    for (const char* path : {"Button UI/Left",
                             "Button UI/Right",
                             "Automatic UI/Left",
                             "Steering UI/Steering Wheel",
                             "Button UI/Gear Shifter/ShiftUp",
                             "Button UI/Gear Shifter/ShiftDown",
                             "Camera",
                             "Reset",
                             "Ignition",
                             "Lights",
                             "Slowy",
                             "Pause",
                             "Hide",
                             "Pause Panel/Resume",
                             "Pause Panel/Garage",
                             "Pause Panel/Restart",
                             "Pause Panel/Exit",
                             "Settings Panel",
                             "Tuning Panel",
                             "Dark Page",
                             "Drift Panel",
                             "Earning",
                             "Dashboard",
                             "Dashboard/Speed KMH"}) {
        EXPECT_NE(canvas->Find(path), nullptr) << path;
    }
    EXPECT_EQ(manager->allBoost.size(), 8u);
    EXPECT_EQ(manager->reverseButtons.size(), 4u);
    EXPECT_EQ(manager->gearScrollbar.size(), 3u);
    EXPECT_EQ(manager->driftTexts.size(), 4u);
}

TEST_F(DrivingScene, TurkishPlayersReadTurkishLabelsListsAndSteeringAngle) {
    game::MainManager* manager = Open(1);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->language, "Turkish");
    // A missing object or text component yields "<missing>", so a broken path shows up as a
    // readable mismatch instead of a null dereference.
    auto text = [&](const char* path) {
        eng::SceneObject* o = manager->canvas.Get()->Find(path);
        eng::Text* t = o ? o->GetComponent<eng::Text>() : nullptr;
        return t ? t->text : std::string("<missing>");
    };
    EXPECT_EQ(text("Pause Panel/Resume/Text"), "DEVAM ET");
    EXPECT_EQ(text("Pause Panel/Garage/Text"), "GARAJ");
    EXPECT_EQ(text("Steering UI/Steering Angle/Text"), "+ Direksiyon Açısı : 150°+");
    ASSERT_NE(manager->controls.Get(), nullptr);
    EXPECT_EQ(manager->controls.Get()->options()[1], "DİREKSİYON");
    // Open stores Controls as 1 by default, so the closed dropdown has to show the same label as
    // option 1.
    EXPECT_EQ(manager->controls.Get()->captionText.Get()->text, "DİREKSİYON");
    EXPECT_EQ(manager->typeDropdown.Get()->options()[2], "Dört Çekişli (4WD)");
    EXPECT_EQ(manager->steeringDropdown.Get()->options()[0], "Direksiyon Açısı (150)");
}

TEST_F(DrivingScene, SettingsChangedOnTheDrivingPanelAreStoredAndInForce) {
    game::MainManager* manager = Open(0, 1);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->ControllerChoise, 1);
    // The 500 that Open stored as DrawDistance has reached the camera.
    EXPECT_FLOAT_EQ(manager->gameCameras[0].Get()->farClipPlane, 500.0f);
    // The fraction shows where precision is lost: the store keeps an integer cut down to 750,
    // where rounding would give 751, while the cameras take the full 750.9.
    manager->drawDistance.Get()->SetValue(750.9f);
    EXPECT_EQ(store().GetInt("DrawDistance"), 750);
    for (auto& c : manager->gameCameras) EXPECT_FLOAT_EQ(c.Get()->farClipPlane, 750.9f);
    manager->controls.Get()->SetValue(0);
    EXPECT_EQ(store().GetInt("Controls"), 0);
    // The stored value is checked straight after the change, the panels only once a frame has run.
    RunFrames(1);
    EXPECT_TRUE(manager->buttonUI.Get()->IsActiveSelf());
    EXPECT_FALSE(manager->steeringUI.Get()->IsActiveSelf());
}

TEST_F(DrivingScene, TelemetryCarriesTheDriftState) {
    const std::string path = TempPath("telemetry.jsonl");
    Launch(":memory:", "Start");
    std::string error;
    ASSERT_TRUE(engine->Module<eng::Telemetry>().Open(path, error)) << error;
    // Scheme 0 is the one with on-screen Left and Right buttons beside the pedals, which the
    // script below presses. It has to be stored before Main loads.
    store().SetInt("Controls", 0);
    ASSERT_TRUE(engine->scenes().LoadScene("Main"));
    // Five seconds of throttle build up speed, then the turn and a one-second handbrake pull start
    // the slide. The closing six seconds leave time for the score to be cashed in while telemetry
    // is still being written.
    ASSERT_TRUE(
        RunScript("press Gas\nwait 5\npress Right\npress Handbrake\nwait 1\nrelease Handbrake\nwait 3\n"
                  "release Right\nrelease Gas\nwait 6\n"));
    // Adds one more line by hand, so the state at the end of the script is in the file too.
    engine->Module<eng::Telemetry>().WriteLine();
    engine.reset();  // closes the file
    std::ifstream in(path);
    std::string line;
    float peak = 0.0f;
    bool cashed = false;
    int lines = 0;
    while (std::getline(in, line)) {
        // With exceptions turned off, a line that is not valid JSON comes back as discarded and is
        // skipped below, as are lines from other scenes.
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("scene", "") != "Main") continue;
        ++lines;
        for (const char* key :
             {"driftScore", "driftTime", "driftMoney", "bestDriftScore", "ControllerChoise"}) {
            EXPECT_TRUE(j.contains(key)) << key << " in " << line;
        }
        // The fallback of -1 makes a missing key fail here rather than pass as scheme 0.
        EXPECT_EQ(j.value("ControllerChoise", -1), 0);
        peak = std::max(peak, j.value("driftScore", 0.0f));
        // A zero score counts only after a positive one, so the lines before the slide do not
        // match. With scores 0, 140, 0 and drift money 12 on the last line, only that last line
        // sets the flag. A missing score falls back to 1 and cannot match.
        if (peak > 0.0f && j.value("driftScore", 1.0f) == 0.0f && j.value("driftMoney", 0.0f) > 0.0f)
            cashed = true;
    }
    // Without enough lines from Main, the per-line checks above would pass without having tested
    // anything.
    EXPECT_GT(lines, 10);
    EXPECT_GT(peak, 50.0f) << "the running score rises";
    EXPECT_TRUE(cashed) << "and is cashed in";
}

// The running score's panel shows while a drift is scored (sliding or in its grace) and at no
// other time: not at rest after the opening, not after the drift is cashed in, not on foot.
TEST_F(DrivingScene, TheDriftPanelShowsOnlyWhileADriftIsScored) {
    game::MainManager* manager = Open(0, 1);
    ASSERT_NE(manager, nullptr);
    eng::SceneObject* panel = manager->driftPanel.Get();
    ASSERT_NE(panel, nullptr);
    // Counts the frames after which the panel is visible, hidden parents included. Comparing with
    // exactly 0 or 30 also catches a panel that flickers for a single frame.
    auto shownOverFrames = [&](int frames) {
        int shown = 0;
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            if (panel->IsActiveInTree()) ++shown;
        }
        return shown;
    };
    RunSeconds(3.0);
    ASSERT_EQ(manager->driftScore, 0.0f) << "the car stands still after the opening";
    EXPECT_EQ(shownOverFrames(30), 0) << "at rest";

    // The score is written directly, so no real slide is needed. The 30 frames counted next must
    // fit within the grace period.
    manager->driftScore = 500.0f;  // a slide has just ended: its grace runs
    EXPECT_EQ(shownOverFrames(30), 30) << "during the grace";
    // Longer than the four seconds on the ground after which a drift is cashed in.
    RunSeconds(4.5);
    EXPECT_EQ(manager->driftScore, 0.0f) << "cashed in";
    EXPECT_EQ(shownOverFrames(30), 0) << "after the cash-in";

    // Leaving the car is given three seconds, and isHuman confirms it before the panel is judged.
    manager->EnterExitVehicle("Exit Vehicle");
    RunSeconds(3.0);
    ASSERT_TRUE(manager->isHuman);
    // The same score that showed the panel in the car, so a hidden panel here comes from being on
    // foot and not from having nothing to show.
    manager->driftScore = 500.0f;
    EXPECT_EQ(shownOverFrames(30), 0) << "on foot";
}
