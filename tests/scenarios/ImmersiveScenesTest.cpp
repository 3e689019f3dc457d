#include <gtest/gtest.h>

#include <string>

#include "engine/host/SystemUi.h"
#include "game/shell/ImmersiveMode.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

class ImmersiveScenes : public GameFixture, public ::testing::WithParamInterface<const char*> {};

// A load destroys the previous scene's objects, so every scene the player can be in keeps the
// system bars hidden with an immersive-mode object of its own, and exactly one, so the bars
// are not asked for twice every ten seconds.
TEST_P(ImmersiveScenes, SceneHasOneImmersiveModeThatAppliesBeforeItsFirstFrames) {
    const std::string scene = GetParam();
    Launch(":memory:", "Start");
    eng::Store& s = store();
    s.SetInt("ShouldLoadDefaults", 1);
    s.SetInt("DrawDistance", 500);
    s.SetInt("Graphics", 2);
    s.SetInt("Resolutions", 3);
    int applied = 0;
    engine->Module<eng::SystemUi>().visibilityHandler = [&](int flags, std::string&) {
        EXPECT_EQ(flags, eng::SystemUi::IMMERSIVE_FLAGS);
        ++applied;
        return true;
    };
    if (scene != "Start") {
        ASSERT_TRUE(engine->scenes().LoadScene(scene));
    }
    RunFrames(3);
    ASSERT_EQ(engine->scenes().activeSceneName(), scene);
    EXPECT_EQ(engine->FindComponents<game::ImmersiveMode>(true).size(), 1u);
    EXPECT_GE(applied, 1);
    const int afterStart = applied;
    RunSeconds(10.5);
    ASSERT_EQ(engine->scenes().activeSceneName(), scene);
    EXPECT_GT(applied, afterStart);  // again ten seconds on: a gesture may have shown the bars
}

INSTANTIATE_TEST_SUITE_P(EveryScene, ImmersiveScenes, ::testing::Values("Start", "Garage", "Main"));

}  // namespace
