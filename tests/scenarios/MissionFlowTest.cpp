#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "content/Assets.h"
#include "engine/store/Store.h"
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
