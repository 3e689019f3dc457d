// The proving-ground scene driven headless by the keyboard script, judged by its telemetry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/Assets.h"
#include "content/ProvingGround.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/Options.h"
#include "engine/store/Store.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

namespace {

// Checks the proving-ground scene from outside, in a real engine with its own store. One test
// loads the scene, runs the whole scripted drive through the headless host and then judges the
// telemetry that the run left on disk; the other writes application settings before loading and
// inspects the objects that come out. The fixture shares the engine and the telemetry path between
// the steps. SetUp has to register the scene before a test can load it, and Lines has records to
// return only after a headless run has written to that path.
class ProvingGroundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::SetEcho(false);
        engine.SetStore(eng::Store::Open(":memory:"));
        content::RegisterProvingGround(engine);
        // One file per process: several test runs may share the machine.
        telemetryPath = (std::filesystem::temp_directory_path() /
                         ("sideslip-proving-ground-" + std::to_string(getpid()) + ".jsonl"))
                            .string();
    }
    void TearDown() override {
        std::filesystem::remove(telemetryPath);
        eng::Log::SetEcho(true);
    }
    // Parses one JSON value per line. A file that cannot be opened gives an empty vector, which
    // the size check in the drive test turns into a failure; a malformed line makes parse throw.
    std::vector<nlohmann::json> Lines() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(telemetryPath);
        std::string line;
        while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
        return out;
    }

    eng::Engine engine;
    std::string telemetryPath;
};

TEST_F(ProvingGroundTest, TheScriptedDriveAcceleratesShiftsDriftsAndStops) {
    ASSERT_TRUE(engine.scenes().LoadScene(content::PROVING_GROUND_SCENE));
    auto* car = engine.FindByTag("Player");
    ASSERT_NE(car, nullptr);
    auto* manager = engine.FindByTag("Manager")->GetComponent<game::MainManager>();
    EXPECT_FALSE(manager->mobileController) << "driven by the keyboard by default";

    eng::Options options;
    options.headless = true;
    options.script = content::AssetPath("scripts/proving_ground.txt");
    options.telemetry = telemetryPath;
    ASSERT_EQ(eng::RunHeadless(engine, options), 0);

    std::vector<nlohmann::json> lines = Lines();
    // Stops here on a short run, so the maxima below have records to work on and lines.back() is
    // valid.
    ASSERT_GT(lines.size(), 10u);
    float fastest = 0.0f, widestSlip = 0.0f, widestDrift = 0.0f;
    int topGear = 0;
    for (const auto& l : lines) {
        ASSERT_TRUE(l.contains("carSpeed"));
        fastest = std::max(fastest, l["carSpeed"].get<float>());
        topGear = std::max(topGear, l["currentGear"].get<int>());
        // Slip and drift are signed, so magnitudes are compared: a slide of -0.5 counts as 0.5
        // whichever way the car went.
        for (const auto& s : l["rearSidewaysSlip"])
            widestSlip = std::max(widestSlip, std::fabs(s.get<float>()));
        widestDrift = std::max(widestDrift, std::fabs(l["driftAngle"].get<float>()));
    }
    EXPECT_GT(fastest, 70.0f);
    EXPECT_GE(topGear, 2);
    EXPECT_GT(widestSlip, 0.4f);
    EXPECT_GT(widestDrift, 0.3f) << "the Drift preset steers into the slide";
    EXPECT_LT(lines.back()["carSpeed"].get<float>(), 1.0f) << "braked to a stop";
}

TEST_F(ProvingGroundTest, SettingsPickTheCarSchemeAndPresetAndAnUnknownCarIsRefused) {
    engine.application.settings["provingGroundCar"] = "Grizzly HD";
    engine.application.settings["provingGroundScheme"] = "2";
    engine.application.settings["provingGroundPreset"] = "6";
    ASSERT_TRUE(engine.scenes().LoadScene(content::PROVING_GROUND_SCENE));
    engine.Frame(0.0f);  // the settings are applied before the first frame
    auto* car = engine.FindByTag("Player")->GetComponent<game::VehicleController>();
    EXPECT_EQ(car->driveType, game::VehicleController::DriveType::FourWheelDrive);
    EXPECT_EQ(car->controllerType, game::VehicleController::ControllerType::Classic);
    auto* manager = engine.FindByTag("Manager")->GetComponent<game::MainManager>();
    EXPECT_TRUE(manager->mobileController);
    EXPECT_EQ(manager->ControllerChoise, 2);

    // Settings outlive a scene load, so the second load sees these two new values and still the
    // preset "6". A scheme that is not a number must leave the keyboard in charge, not keep the
    // scheme 2 of the first load.
    engine.application.settings["provingGroundCar"] = "No Such Car";
    engine.application.settings["provingGroundScheme"] = "nine";
    ASSERT_TRUE(engine.scenes().LoadScene(content::PROVING_GROUND_SCENE));
    engine.Frame(0.0f);
    // Also shows that the Grizzly HD of the first load went away with its scene.
    EXPECT_EQ(engine.FindByTag("Player"), nullptr);
    EXPECT_FALSE(engine.FindByTag("Manager")->GetComponent<game::MainManager>()->mobileController);
}

}  // namespace
