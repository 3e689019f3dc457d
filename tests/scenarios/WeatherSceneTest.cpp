/*
 * Loads the driving scene from an in-memory store holding a chosen weather, then checks the
 * ambience, the rain and snow, and the settings dropdown. Each test goes through Open, which seeds
 * the store before the scene loads, and then looks at the live scene. Two tests read the store
 * again at the end, to tell a player's choice, which is saved, from a scripted one, which is not.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSettings.h"
#include "engine/store/Store.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "game/driving/MainManager.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

class WeatherScene : public GameFixture {
  protected:
    // The driving scene from a store that has run the start scene once, with a weather stored.
    game::MainManager* Open(int storedWeather, int language = 0) {
        Launch(":memory:", "Start");
        eng::Store& s = store();
        // These go in after Launch, which replaces the engine and its store, and before Main
        // loads, so the scene opens on them.
        s.SetInt("ShouldLoadDefaults", 1);
        s.SetInt("Language", language);
        s.SetInt("Weather", storedWeather);
        // EXPECT, because a gtest ASSERT returns nothing and cannot stand in a function with a
        // return value.
        EXPECT_TRUE(engine->scenes().LoadScene("Main"));
        RunFrames(2);
        return engine->FindComponent<game::MainManager>();
    }
    // A missing object, a missing source and an inactive parent all count as not playing.
    bool Playing(const char* path) {
        eng::SceneObject* o = engine->Find(path);
        auto* source = o ? o->GetComponent<eng::AudioSource>() : nullptr;
        return source && o->IsActiveInTree() && source->isPlaying();
    }
    bool Shown(const char* path) {
        eng::SceneObject* o = engine->Find(path);
        return o && o->IsActiveInTree();
    }
};

}  // namespace

TEST_F(WeatherScene, TheStoredWeatherOpensTheSceneAndThePlayersChoiceIsKept) {
    game::MainManager* manager = Open(1);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->currentWeather, 1);
    EXPECT_TRUE(Playing("Weather/Rain Ambience"));
    EXPECT_FALSE(Playing("Weather/Birds Ambience"));
    EXPECT_TRUE(Shown("Weather/Rain"));
    EXPECT_FALSE(Shown("Weather/Snow"));
    EXPECT_FLOAT_EQ(engine->Module<eng::RenderSettings>().wetness, 1.0f);

    eng::Dropdown* list = manager->weather.Get();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->value(), 1);
    ASSERT_EQ(list->options().size(), 5u);
    list->SetValue(2);  // the player picks snow on the settings page
    RunFrames(1);
    EXPECT_EQ(store().GetInt("Weather"), 2);
    EXPECT_TRUE(Playing("Weather/Wind Ambience"));
    EXPECT_FALSE(Playing("Weather/Rain Ambience"));
    EXPECT_TRUE(Shown("Weather/Snow"));
    EXPECT_FALSE(Shown("Weather/Rain"));
}

TEST_F(WeatherScene, AScriptedWeatherWinsForTheRunAndLeavesTheStoredOne) {
    // Launch hands settings to the new engine, so the entry must be there before Open. The stored
    // 2 differs from 4, so the last check can tell them apart.
    settings["currentWeather"] = "4";
    game::MainManager* manager = Open(2);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->currentWeather, 4);
    EXPECT_TRUE(Playing("Weather/Storm Ambience"));
    EXPECT_TRUE(Shown("Weather/Rain"));
    EXPECT_TRUE(Shown("Weather/Snow"));
    EXPECT_EQ(manager->weather.Get()->value(), 4) << "the page shows the weather in force";
    EXPECT_EQ(store().GetInt("Weather"), 2);
}

TEST_F(WeatherScene, TurkishPlayersReadTheWeatherInTurkish) {
    // Entry 3 is the caption and entry 0 is only in the list, so both are checked.
    game::MainManager* manager = Open(3, 1);
    ASSERT_NE(manager, nullptr);
    eng::Dropdown* list = manager->weather.Get();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->options()[0], "GÜNEŞLİ");
    EXPECT_EQ(list->captionText.Get()->text, "KAPALI");
    eng::SceneObject* caption =
        manager->canvas.Get()->Find("Settings Panel/Settings Panel Box/Weather Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetComponent<eng::Text>()->text, "Hava durumu");
}
