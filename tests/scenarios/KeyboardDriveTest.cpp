#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/store/Store.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

std::string ReadScript(const std::string& name) {
    const char* assets = std::getenv("SIDESLIP_ASSETS");
    std::ifstream in(std::string(assets ? assets : "assets") + "/scripts/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class KeyboardDrive : public GameFixture {};

// The bundled keyboard script from a fresh store: the keys drive the car off the spawn, the
// on-screen controls go away without any setting changed, Escape pauses; a second Escape
// resumes, and a finger on the screen brings the on-screen controls back.
TEST_F(KeyboardDrive, KeysDriveFromAFreshStoreAndEscapePausesAndResumes) {
    const std::string script = ReadScript("keyboard_drive.txt");
    ASSERT_FALSE(script.empty());
    // Up to the first key, then the drive: where the car stood before it is the spawn.
    const size_t drive = script.find("key down w");
    ASSERT_NE(drive, std::string::npos);
    Launch(TempPath("store.db"), "Start");
    ASSERT_TRUE(RunScript(script.substr(0, drive), 60.0));
    auto* m = engine->FindComponent<game::MainManager>();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->spawnedVehicle.Get(), nullptr);
    const eng::Vec3 spawn = m->spawnedVehicle.Get()->transform().position();
    EXPECT_TRUE(m->mobileController) << "the on-screen controls until a key is pressed";
    ASSERT_TRUE(RunScript(script.substr(drive), 60.0));
    EXPECT_FALSE(m->mobileController) << "the keys took over from the on-screen controls";
    EXPECT_FALSE(m->buttonUI.Get()->IsActiveSelf() || m->steeringUI.Get()->IsActiveSelf() ||
                 m->automaticUI.Get()->IsActiveSelf() || m->accelerometerUI.Get()->IsActiveSelf());
    const int storedControls = store().GetInt("Controls");
    const eng::Vec3 p = m->spawnedVehicle.Get()->transform().position();
    EXPECT_GT(glm::length(p - spawn), 40.0f) << "W drove the car away from the spawn";
    EXPECT_TRUE(m->pause);
    ASSERT_NE(m->pausePanel.Get(), nullptr);
    EXPECT_TRUE(m->pausePanel.Get()->IsActiveSelf());

    ASSERT_TRUE(RunScript("key down escape\nwait 0.1\nkey up escape\nwait 0.5\n"));
    EXPECT_FALSE(m->pause);
    EXPECT_FALSE(m->pausePanel.Get()->IsActiveSelf());

    ASSERT_TRUE(RunScript("touch down 3 960 900\nwait 0.1\ntouch up 3 960 900\nwait 0.1\n"));
    EXPECT_TRUE(m->mobileController) << "a finger brings the on-screen controls back";
    EXPECT_EQ(store().GetInt("Controls"), storedControls) << "the device switch stores nothing";
}

}  // namespace
