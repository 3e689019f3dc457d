#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "content/Assets.h"
#include "engine/store/Store.h"
#include "game/ads/AdManager.h"
#include "game/missions/MissionManager.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

std::string Script(const std::string& name) {
    std::ifstream in(content::AssetPath("scripts/" + name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MissionFlow : public GameFixture {};

}  // namespace

// The bundled scripts, as a player plays them from a fresh store: the first mission won by
// driving its gates, then lost by waiting, and won again without lowering the progress.
TEST_F(MissionFlow, WinningRaisesTheProgressAndNeitherLosingNorReplayingLowersIt) {
    const std::string win = Script("mission_win.txt"), lose = Script("mission_lose.txt");
    ASSERT_FALSE(win.empty());
    ASSERT_FALSE(lose.empty());
    const std::string path = TempPath("missions.db");
    Launch(path);
    ASSERT_TRUE(RunScript(win, 120.0));
    EXPECT_EQ(store().GetInt("MissionLevel"), 1);

    Launch(path);
    ASSERT_TRUE(RunScript(lose, 150.0));
    auto* missions = engine->FindComponent<game::MissionManager>();
    ASSERT_NE(missions, nullptr);
    EXPECT_FALSE(missions->inMission);
    EXPECT_EQ(store().GetInt("MissionLevel"), 1) << "a lost mission leaves the progress alone";

    // A higher progress stands when an earlier mission is won again.
    store().SetInt("MissionLevel", 5);
    Launch(path);
    ASSERT_TRUE(RunScript(win, 120.0));
    EXPECT_EQ(store().GetInt("MissionLevel"), 5);
}

// The fuel clock holds while a mission screen is up and runs again once it is closed; the hook
// goes with the driving scene.
TEST_F(MissionFlow, TheFuelClockHoldsWhileAMissionScreenIsUp) {
    Launch(TempPath("duty.db"));
    ASSERT_TRUE(
        RunScript("wait 5.5\nclick English\nclick Continue\nwait 3.5\nclick Drive\nwait 7\n"
                  "expect-scene Main\n"));
    game::AdManager* ads = game::AdManager::adManagerInstance.Get();
    auto* missions = engine->FindComponent<game::MissionManager>();
    ASSERT_NE(ads, nullptr);
    ASSERT_NE(missions, nullptr);
    ASSERT_TRUE(ads->missionOnDuty) << "the mission manager tells the ad manager about its screens";
    EXPECT_FALSE(ads->missionOnDuty());
    eng::SceneObject* panel = missions->levelsUI.Get();
    ASSERT_NE(panel, nullptr);
    panel->SetActive(true);
    RunSeconds(0.1);
    EXPECT_TRUE(ads->missionOnDuty());
    const float held = ads->adDisplayDuration;
    RunSeconds(2.0);
    EXPECT_FLOAT_EQ(ads->adDisplayDuration, held) << "no fuel break starts over the mission panel";
    panel->SetActive(false);
    RunSeconds(2.0);
    EXPECT_FALSE(ads->missionOnDuty());
    EXPECT_LT(ads->adDisplayDuration, held - 1.5f) << "the clock runs again";

    ASSERT_TRUE(RunScript("click Pause\nclick Garage\nwait 9\nexpect-scene Garage\n"));
    EXPECT_FALSE(ads->missionOnDuty) << "no hook into an unloaded scene";
}
