#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSettings.h"
#include "engine/store/Store.h"
#include "game/driving/MainManager.h"
#include "game/weather/WeatherLook.h"
#include "tests/render/RenderFixture.h"

using render_test::Box;
using render_test::Luma;
using render_test::Picture;

namespace {

constexpr int W = 854, H = 480;

Box FromCanvas(float left, float bottom, float width, float height) {
    return render_test::FromCanvas(left, bottom, width, height, H);
}
// Between the money panel and the top row of buttons: the sky over the city ahead.
const Box SKY = FromCanvas(460, 930, 255, 150);
// The world left and right of the car, clear of the steering wheel and the right cluster.
const Box WORLD_LEFT = FromCanvas(540, 330, 300, 440);
const Box WORLD_RIGHT = FromCanvas(1110, 330, 200, 440);
// The roof and boot lid of the car, seen from the chase camera.
const Box CAR_TOP = FromCanvas(880, 520, 160, 60);
// Their far halves: the road ahead toward the horizon.
const Box FAR_LEFT = FromCanvas(540, 550, 300, 220), FAR_RIGHT = FromCanvas(1110, 550, 200, 220);

eng::Color Mean(const Picture& p, const Box& b) {
    double r = 0, g = 0, bl = 0;
    long n = 0;
    for (int y = std::max(0, b.y0); y < std::min(p.height, b.y1); ++y) {
        for (int x = std::max(0, b.x0); x < std::min(p.width, b.x1); ++x) {
            const eng::Color c = p.At(x, y);
            r += c.r;
            g += c.g;
            bl += c.b;
            ++n;
        }
    }
    if (n == 0) return {};
    return {static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(bl / n), 1.0f};
}

// Share of the box's pixels that the second picture shows clearly brighter than the first.
double BrighterShare(const Picture& without, const Picture& with, const Box& b) {
    long n = 0, all = 0;
    for (int y = std::max(0, b.y0); y < std::min(with.height, b.y1); ++y) {
        for (int x = std::max(0, b.x0); x < std::min(with.width, b.x1); ++x) {
            n += Luma(with.At(x, y)) > Luma(without.At(x, y)) + 0.06f ? 1 : 0;
            ++all;
        }
    }
    return all ? static_cast<double>(n) / static_cast<double>(all) : 0.0;
}

struct Mode {
    int index;
    const char* option;  // the option text of the settings page's weather list
    const char* name;
    bool falls;  // rain or snow is drawn
};
const Mode MODES[] = {{0, "SUNNY", "sunny", false},
                      {1, "RAINY", "rainy", true},
                      {2, "SNOWY", "snowy", true},
                      {3, "OVERCAST", "overcast", false},
                      {4, "MIXED (RAIN AND SNOW)", "mixed", true}};

class WeatherRender : public render_test::RenderFixture {
  protected:
    void OpenDriving() {
        StartGame(W, H,
                  {{"AntiAliasing", 2},
                   {"ColorCorrection", 1},
                   {"ManuelBoost", 1},
                   {"Interactions", 1},
                   {"Controls", 1},
                   {"Weather", 0}});
        // The 2-second opening, then the chase camera settles behind the car.
        ASSERT_TRUE(EnterScene("Main", 130 + 180));
        manager = engine->FindComponent<game::MainManager>();
        ASSERT_NE(manager, nullptr);
    }

    // Stops the rain and snow emitters that are drawing; they are handed back to be enabled again.
    std::vector<eng::ParticleEmitter*> HideFalling() {
        std::vector<eng::ParticleEmitter*> hidden;
        for (auto& effect : manager->weatherEffects) {
            eng::SceneObject* o = effect.Get();
            auto* emitter = o ? o->GetComponent<eng::ParticleEmitter>() : nullptr;
            if (emitter && emitter->enabled()) {
                emitter->SetEnabled(false);
                hidden.push_back(emitter);
            }
        }
        return hidden;
    }

    // The same frame with the world held still (time scale 0, left alone while the manager has
    // no HUD canvas to watch) and the rain and snow not drawn.
    Picture WithoutFalling(const std::string& name) {
        eng::Ref<eng::SceneObject> hud = manager->canvas;
        manager->canvas = eng::Ref<eng::SceneObject>();
        engine->time.timeScale = 0.0f;
        RunFrames(1);
        const std::vector<eng::ParticleEmitter*> hidden = HideFalling();
        Picture p = Shot(name);
        for (eng::ParticleEmitter* e : hidden) e->SetEnabled(true);
        manager->canvas = hud;
        engine->time.timeScale = 1.0f;
        return p;
    }

    // The frame held by WithoutFalling once more, the road dry: the look keeps the rest of the
    // mode's sky and light.
    Picture Dry(const std::string& name) {
        auto* look = engine->FindComponent<game::WeatherLook>();
        EXPECT_NE(look, nullptr);
        if (!look) return {};
        eng::Ref<eng::SceneObject> hud = manager->canvas;
        manager->canvas = eng::Ref<eng::SceneObject>();
        engine->time.timeScale = 0.0f;
        look->SetEnabled(false);
        auto& rs = engine->Module<eng::RenderSettings>();
        const float wetness = rs.wetness;
        rs.wetness = 0.0f;
        const std::vector<eng::ParticleEmitter*> hidden = HideFalling();
        Picture p = Shot(name);
        for (eng::ParticleEmitter* e : hidden) e->SetEnabled(true);
        rs.wetness = wetness;
        look->SetEnabled(true);
        manager->canvas = hud;
        engine->time.timeScale = 1.0f;
        return p;
    }

    game::MainManager* manager = nullptr;
};

float MeanLuma(const Picture& p, const Box& a, const Box& b) {
    return (Luma(Mean(p, a)) + Luma(Mean(p, b))) * 0.5f;
}

}  // namespace

// A player's tour through the weather on the settings page: each mode chosen in the list,
// the page closed and the game resumed, then a picture; the rain and the snow are checked by
// what disappears when their emitters stop drawing, the sky by its brightness, the snow on the
// ground and the wet road against the same frames without them.
TEST_F(WeatherRender, EveryModeFromTheSettingsPageShowsItsSkyAndWhatFalls) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    OpenDriving();
    if (HasFatalFailure()) return;
    std::vector<Picture> shots, bares;
    Picture dry;
    for (const Mode& m : MODES) {
        SCOPED_TRACE(m.name);
        const std::string script =
            std::string("click Pause\nwait 0.3\nclick Settings\nwait 0.3\nclick Weather\n") +
            "wait 0.3\nclick " + m.option +
            "\nwait 0.3\nclick Settings Close\nclick Resume\nwait 2\nscreenshot weather_" + m.name + "\n";
        ASSERT_TRUE(RunScript(script));
        EXPECT_EQ(manager->currentWeather, m.index);
        EXPECT_EQ(engine->store().GetInt("Weather"), m.index) << "the choice is kept for the next drive";
        shots.push_back(Load(std::string("weather_") + m.name));
        const Picture bare = WithoutFalling(std::string("weather_") + m.name + "_bare");
        bares.push_back(bare);
        if (m.index == 1) dry = Dry("weather_rainy_dry");
        const double falling =
            (BrighterShare(bare, shots.back(), WORLD_LEFT) + BrighterShare(bare, shots.back(), WORLD_RIGHT)) /
            2.0;
        if (m.falls) {
            EXPECT_GT(falling, 0.004) << "rain streaks or snowflakes over the world";
        } else {
            EXPECT_LT(falling, 0.0005) << "nothing falls";
        }
    }
    const float sunny = Luma(Mean(shots[0], SKY));
    EXPECT_LT(Luma(Mean(shots[1], SKY)), sunny * 0.8f) << "rain darkens the sky";
    EXPECT_LT(Luma(Mean(shots[4], SKY)), Luma(Mean(shots[1], SKY))) << "the storm is darker still";
    const eng::Color snowSky = Mean(shots[2], SKY);
    EXPECT_GT(Luma(snowSky), Luma(Mean(shots[1], SKY)) + 0.15f) << "a pale snow sky";
    EXPECT_LT(std::abs(snowSky.r - snowSky.b), 0.12f) << "grey-white, not the orange dusk";
    // Snow lies on the ground: the world beside the car is far brighter than under the
    // overcast sky of the same wind.
    EXPECT_GT(MeanLuma(bares[2], WORLD_LEFT, WORLD_RIGHT),
              MeanLuma(bares[3], WORLD_LEFT, WORLD_RIGHT) + 0.15f);
    // The car on the move sheds the snow: its paint still shows.
    const eng::Color car = Mean(bares[2], CAR_TOP);
    EXPECT_GT(car.r, car.g + 0.15f) << "a red car, not a white one";
    // The wet road mirrors the sky toward the horizon.
    ASSERT_GT(dry.width, 0);
    EXPECT_GT(MeanLuma(bares[1], FAR_LEFT, FAR_RIGHT), MeanLuma(dry, FAR_LEFT, FAR_RIGHT) + 0.03f);

    // And back to sunny: the scene's own look returns in full.
    ASSERT_TRUE(RunScript(
        "click Pause\nwait 0.3\nclick Settings\nwait 0.3\nclick Weather\nwait 0.3\nclick SUNNY\nwait 0.3\n"
        "click Settings Close\nclick Resume\nwait 2\nscreenshot weather_sunny_again\n"));
    const eng::Color again = Mean(Load("weather_sunny_again"), SKY), first = Mean(shots[0], SKY);
    EXPECT_NEAR(again.r, first.r, 0.02f);
    EXPECT_NEAR(again.g, first.g, 0.02f);
    EXPECT_NEAR(again.b, first.b, 0.02f);
}
