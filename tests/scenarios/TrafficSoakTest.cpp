#include <gtest/gtest.h>

#include <string>

#include "game/ads/AdManager.h"
#include "game/driving/MainManager.h"
#include "game/traffic/ArtificialVehicleController.h"
#include "game/traffic/TrafficMonitor.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

class TrafficSoak : public GameFixture {};

// Five minutes of circling on and round the start lot, the turn changing side every 15 s,
// with a stop now and then, so the chasers swarm, wait and set off again.
std::string CircleDrive() {
    std::string s = "wait 2.5\n";
    for (int lap = 0; lap < 10; ++lap) {
        s += "press Gas\npress Right\nwait 15\nrelease Right\npress Left\nwait 10\nrelease Left\n";
        s += "release Gas\nwait 5\n";
    }
    return s;
}

}  // namespace

// The whole driving scene headless for five minutes of game time with its twelve chasers, the
// highway cruisers and the ambient loops, while the player drives about.
TEST_F(TrafficSoak, FiveMinutesLeaveNoCarStuckNoneBelowTheWorldAndThePoliceClose) {
    Launch(":memory:", "Start");
    engine->application.settings["trafficHeadStart"] = "0";  // the chase from the first second
    SeedStore({{"Controls", 0}});
    ASSERT_TRUE(engine->scenes().LoadScene("Main"));
    RunFrames(2);
    // No fuel break in these five minutes (a scene change sets its clock to 180 s): its panel
    // would take the pedals away mid-lap.
    if (game::AdManager* ads = game::AdManager::adManagerInstance.Get()) ads->SetEnabled(false);
    // The drive is about the traffic: the mission zone ahead of the start stays shut.
    if (eng::SceneObject* zone = engine->Find("Missions/Mission Zone")) zone->SetActive(false);
    auto* monitor = engine->FindComponent<game::TrafficMonitor>();
    ASSERT_NE(monitor, nullptr);
    EXPECT_GE(static_cast<int>(monitor->pathCars.size()), 12);
    EXPECT_GE(static_cast<int>(monitor->ambientCars.size()), 20);
    ASSERT_TRUE(RunScript(CircleDrive(), 320.0));
    EXPECT_GE(engine->time.time, 290.0);
    EXPECT_LE(monitor->longestStuck, 10.0f) << "a car wanted to drive and stood still too long";
    EXPECT_GT(monitor->lowestHeight, -2.0f) << "a car fell below the world";
    EXPECT_EQ(monitor->nonFinite, 0);
    EXPECT_LT(monitor->policeDistanceMax, 120.0f) << "the police stay within reach of the player";
    EXPECT_EQ(monitor->ComputerCars(),
              static_cast<int>(monitor->pathCars.size() + monitor->ambientCars.size()));
}
