#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/Game.h"
#include "engine/core/Engine.h"
#include "engine/host/Options.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectTransform.h"
#include "game/driving/MainManager.h"
#include "game/garage/GarageManager.h"
#include "tests/render/RenderFixture.h"

using render_test::Box;
using render_test::Picture;
using render_test::ShareInBox;

namespace {

bool DarkPanel(const eng::Color& c) {
    return c.r < 0.22f && c.g < 0.22f && c.b < 0.27f;
}
bool Light(const eng::Color& c) {
    return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f;
}
bool Green(const eng::Color& c) {
    return c.g > 0.45f && c.r < 0.4f && c.b < 0.45f;
}
bool Red(const eng::Color& c) {
    return c.r > 0.75f && c.g < 0.4f && c.b < 0.4f;
}
// The road's dark blue-grey, lifted a little by the evening light and the fog.
bool Asphalt(const eng::Color& c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi < 0.5f && hi - lo < 0.12f && c.b >= c.r - 0.03f;
}

// A widget's box in picture pixels (origin top left).
Box BoxOf(const eng::SceneObject& o, int pictureHeight) {
    const eng::Rect r = o.GetComponent<eng::RectTransform>()->ScreenBounds();
    return {static_cast<int>(r.x), static_cast<int>(pictureHeight - (r.y + r.height)),
            static_cast<int>(r.x + r.width), static_cast<int>(pictureHeight - r.y)};
}

class LookRender : public render_test::RenderFixture {
  protected:
    void Start(int width, int height, int language, int scheme) {
        eng::Options options;
        options.width = width;
        options.height = height;
        content::ConfigureEngine(*engine, options);
        engine->SetStore(eng::Store::Open(":memory:"));
        eng::Store& s = engine->store();
        for (const auto& [key, value] : {std::pair<const char*, int>{"DrawDistance", 500},
                                         {"Graphics", 2},
                                         {"Resolutions", 3},
                                         {"Shadows", 1},
                                         {"ManuelBoost", 1},
                                         {"Language", language},
                                         {"Controls", scheme},
                                         {"ScreenWidth", width},
                                         {"ScreenHeight", height}}) {
            s.SetInt(key, value);
        }
        content::RegisterGame(*engine);
    }
    game::MainManager* Drive() {
        EXPECT_TRUE(engine->scenes().LoadScene("Main"));
        RunFrames(150);  // the 2-second opening and a moment more
        return engine->FindComponent<game::MainManager>();
    }

    // The car's box as the main camera shows it, in picture pixels; the horizon's row.
    bool Framing(game::MainManager& m, int height, Box& car, float& horizonFromTop) {
        eng::Camera* camera = eng::Camera::main(*engine);
        eng::SceneObject* vehicle = m.spawnedVehicle.Get();
        if (!camera || !vehicle) return false;
        eng::Vec2 lo(1e9f), hi(-1e9f);
        for (eng::MeshRenderer* r : vehicle->GetComponentsInChildren<eng::MeshRenderer>(false)) {
            const eng::BoundingBox b = r->worldBounds();
            for (int k = 0; k < 8; ++k) {
                const eng::Vec3 p = camera->WorldToScreenPoint(
                    b.center + b.extents * eng::Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1));
                lo = glm::min(lo, eng::Vec2(p));
                hi = glm::max(hi, eng::Vec2(p));
            }
        }
        car = {static_cast<int>(lo.x), static_cast<int>(height - hi.y), static_cast<int>(hi.x),
               static_cast<int>(height - lo.y)};
        eng::Vec3 ahead = camera->transform().forward();
        ahead.y = 0.0f;
        const eng::Vec3 far = camera->transform().position() + glm::normalize(ahead) * 5000.0f;
        horizonFromTop = 1.0f - camera->WorldToViewportPoint(far).y;
        return true;
    }

    void ExpectFramed(game::MainManager& m, const Picture& p, const std::string& when) {
        Box car{};
        float horizon = 0.0f;
        ASSERT_TRUE(Framing(m, p.height, car, horizon)) << when;
        EXPECT_GT(horizon, 0.05f) << when << ": the sky shows above the horizon";
        EXPECT_LT(horizon, 0.34f) << when << ": the horizon in the upper third";
        const float carMiddle = 0.5f * static_cast<float>(car.y0 + car.y1) / static_cast<float>(p.height);
        EXPECT_GT(carMiddle, 0.45f) << when << ": the car below the middle";
        EXPECT_LT(carMiddle, 0.8f) << when << ": the car above the dashboard";
        // Nothing of the HUD lies over the car: its picture is the car's paint and the road.
        EXPECT_LT(ShareInBox(p, car, DarkPanel), 0.35) << when;
        for (const char* panel : {"Dashboard", "Drift Panel"}) {
            eng::SceneObject* o = m.canvas.Get()->Find(panel);
            ASSERT_NE(o, nullptr);
            const Box b = BoxOf(*o, p.height);
            const bool apart = b.x1 <= car.x0 || car.x1 <= b.x0 || b.y1 <= car.y0 || car.y1 <= b.y0;
            EXPECT_TRUE(apart) << when << ": the " << panel << " covers the car";
        }
        // Where the horizon is projected the picture really changes from sky to the world.
        const int row = static_cast<int>(horizon * static_cast<float>(p.height));
        const Box sky{p.width / 2 - 200, std::max(0, row - 60), p.width / 2 + 200, std::max(1, row - 20)};
        EXPECT_LT(ShareInBox(p, sky, Green), 0.2) << when << ": sky or buildings above the horizon";
    }
};

// The chase view as a new player first sees it and at speed, in the steering-wheel scheme.
TEST_F(LookRender, ChaseFramingAtTheStartAndAtSpeed) {
    if (!Open(1920, 1080)) GTEST_SKIP() << "no display";
    Start(1920, 1080, 0, 1);
    game::MainManager* m = Drive();
    ASSERT_NE(m, nullptr);
    Picture first = Shot("look_drive_first_second");
    ExpectFramed(*m, first, "first second");
    // The first view is of the city, not of an empty lot: buildings stand in the picture within
    // a few hundred metres, before the fog swallows them.
    eng::Camera* camera = eng::Camera::main(*engine);
    eng::SceneObject* buildings = engine->Find("World/Buildings");
    ASSERT_TRUE(camera && buildings);
    int inView = 0;
    for (eng::Transform* building : buildings->transform().children()) {
        const eng::Vec3 c = building->position();
        const eng::Vec3 v = camera->WorldToViewportPoint(c);
        const float metres = glm::length(c - camera->transform().position());
        if (v.z > 0.0f && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f && metres < 320.0f) ++inView;
    }
    EXPECT_GE(inView, 3) << "buildings ahead in the first second";
    // And the car stands on a road that runs on ahead of it: asphalt below the middle of the
    // picture, right in front of the car and on toward the horizon.
    Box car{};
    float horizon = 0.0f;
    ASSERT_TRUE(Framing(*m, first.height, car, horizon));
    const int w = first.width;
    const Box nearRoad{w / 2 - w / 12, car.y0 - first.height / 14, w / 2 + w / 12, car.y0 - 4};
    const int farTop = static_cast<int>(horizon * static_cast<float>(first.height)) + first.height / 20;
    const Box farRoad{w / 2 - w / 40, farTop, w / 2 + w / 40, farTop + first.height / 20};
    EXPECT_GT(ShareInBox(first, nearRoad, Asphalt), 0.6) << "asphalt just ahead of the car";
    EXPECT_GT(ShareInBox(first, farRoad, Asphalt), 0.35) << "the road runs on toward the horizon";
    m->GetAxis("Gas Active");
    RunFrames(360);
    Picture fast = Shot("look_drive_at_speed");
    ASSERT_NE(m->vehicle.Get(), nullptr);
    ExpectFramed(*m, fast, "at speed");
}

// Each control scheme and the keyboard mode at 16:9 and on a wide phone: the pedal is where the
// layout puts it, and the keyboard mode shows no pedal at all.
TEST_F(LookRender, EverySchemeAndTheKeyboardModeAtTwoWidths) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{2400, 1080}}) {
        if (!Open(w, h)) GTEST_SKIP() << "no display";
        Start(w, h, 0, 0);
        game::MainManager* m = Drive();
        ASSERT_NE(m, nullptr);
        for (int scheme : {0, 1, 2, 3, -1}) {
            m->mobileController = scheme >= 0;
            if (scheme >= 0) m->ControllerChoise = scheme;
            RunFrames(3);
            const std::string name =
                "look_" + std::to_string(w) + "_" +
                (scheme < 0 ? std::string("keyboard") : "scheme" + std::to_string(scheme));
            Picture p = Shot(name);
            ASSERT_EQ(p.width, w);
            const std::string uis[4] = {"Button UI", "Steering UI", "Automatic UI", "Accelerometer UI"};
            eng::SceneObject* gas = m->canvas.Get()->Find(uis[scheme < 0 ? 0 : scheme] + "/Gas");
            ASSERT_NE(gas, nullptr);
            const Box pedal = BoxOf(*gas, p.height);
            if (scheme < 0) {
                EXPECT_LT(ShareInBox(p, pedal, Green), 0.2) << name << ": no pedal in the keyboard mode";
            } else if (scheme != 2) {
                EXPECT_GT(ShareInBox(p, pedal, Green), 0.4) << name << ": the gas pedal";
            }
            eng::SceneObject* pause = m->canvas.Get()->Find("Pause");
            EXPECT_GE(BoxOf(*pause, p.height).x1, 0);
            EXPECT_LE(BoxOf(*pause, p.height).x1, w) << name << ": the pause button on screen";
        }
        TearDown();
        SetUp();
    }
}

// The Turkish settings page is opaque over the pause panel and an open list is opaque with
// light text.
TEST_F(LookRender, TurkishSettingsPageAndAnOpenList) {
    if (!Open(1920, 1080)) GTEST_SKIP() << "no display";
    Start(1920, 1080, 1, 1);
    game::MainManager* m = Drive();
    ASSERT_NE(m, nullptr);
    eng::SceneObject* canvas = m->canvas.Get();
    canvas->Find("Pause")->GetComponent<eng::Button>()->onClick.Invoke();
    canvas->Find("Pause Panel/Settings")->GetComponent<eng::Button>()->onClick.Invoke();
    RunFrames(3);
    Picture page = Shot("look_settings_turkish");
    eng::SceneObject* box = canvas->Find("Settings Panel/Settings Panel Box");
    ASSERT_NE(box, nullptr);
    const Box b = BoxOf(*box, page.height);
    // Between the two columns nothing but the page's own dark colour.
    const Box gap{b.x0 + (b.x1 - b.x0) / 2 - 20, b.y0 + 140, b.x0 + (b.x1 - b.x0) / 2 + 20, b.y1 - 200};
    EXPECT_GT(ShareInBox(page, gap, DarkPanel), 0.97) << "the pause panel does not show through";
    ASSERT_NE(m->graphics.Get(), nullptr);
    m->graphics.Get()->Show();
    RunFrames(2);
    Picture list = Shot("look_settings_turkish_dropdown");
    eng::SceneObject* back = m->graphics.Get()->list()->Find("List Back");
    ASSERT_NE(back, nullptr);
    const Box rows = BoxOf(*back, list.height);
    EXPECT_GT(ShareInBox(list, rows, DarkPanel), 0.6) << "an opaque dark list";
    EXPECT_GT(ShareInBox(list, rows, Light), 0.01) << "with light option texts";
}

// The garage's paint and wheel panels and a refused purchase.
TEST_F(LookRender, GaragePanelsAndARefusedPurchase) {
    if (!Open(1920, 1080)) GTEST_SKIP() << "no display";
    Start(1920, 1080, 0, 1);
    ASSERT_TRUE(engine->scenes().LoadScene("Garage"));
    RunFrames(150);
    auto* g = engine->FindComponent<game::GarageManager>();
    ASSERT_NE(g, nullptr);
    g->ToggleFeature("Paint");
    RunFrames(3);
    Picture paint = Shot("look_garage_paint");
    eng::SceneObject* panel = engine->Find("Canvas/Paint");
    ASSERT_NE(panel, nullptr);
    EXPECT_GT(ShareInBox(paint, BoxOf(*panel, paint.height), Green), 0.005) << "prices on the tiles";
    // The wheel, spoiler, hood and roof tiles each show a picture of their part: not blank,
    // and no two tiles of a panel alike.
    for (const char* feature : {"Wheel", "Spoiler", "Hood", "Roof"}) {
        SCOPED_TRACE(feature);
        g->ToggleFeature(feature);
        RunFrames(3);
        Picture shot =
            Shot(std::string("look_garage_") + (std::string(feature) == "Wheel" ? "wheel" : feature));
        std::vector<std::vector<eng::Color>> tiles;
        for (int k = 1; k <= 7; ++k) {
            eng::SceneObject* pic = engine->Find("Canvas/" + std::string(feature) + "/" + feature + " " +
                                                 std::to_string(k) + "/Picture");
            ASSERT_NE(pic, nullptr) << k;
            const Box b = BoxOf(*pic, shot.height);
            const eng::Color tile = shot.At(b.x0 + 2, b.y0 + 2);  // the tile's own colour at a corner
            std::vector<eng::Color> pixels;
            int drawn = 0;
            for (int y = b.y0; y < b.y1; ++y) {
                for (int x = b.x0; x < b.x1; ++x) {
                    const eng::Color c = shot.At(x, y);
                    pixels.push_back(c);
                    drawn +=
                        std::fabs(c.r - tile.r) + std::fabs(c.g - tile.g) + std::fabs(c.b - tile.b) > 0.15f;
                }
            }
            EXPECT_GT(static_cast<double>(drawn) / static_cast<double>(pixels.size()), 0.08)
                << "tile " << k << " shows its part";
            tiles.push_back(std::move(pixels));
        }
        for (size_t a = 0; a < tiles.size(); ++a) {
            for (size_t b = a + 1; b < tiles.size(); ++b) {
                if (tiles[a].size() != tiles[b].size()) continue;
                double diff = 0.0;
                for (size_t i = 0; i < tiles[a].size(); ++i)
                    diff += std::fabs(tiles[a][i].r - tiles[b][i].r) +
                            std::fabs(tiles[a][i].g - tiles[b][i].g) +
                            std::fabs(tiles[a][i].b - tiles[b][i].b);
                EXPECT_GT(diff / static_cast<double>(tiles[a].size()), 0.01)
                    << "tiles " << a + 1 << " and " << b + 1 << " look alike";
            }
        }
    }
    g->MoveDatabaseVehicle(true);  // car 1 costs 2300; a fresh store holds 571
    RunFrames(3);
    engine->Find("Canvas/Main Menu/Buy")->GetComponent<eng::Button>()->onClick.Invoke();
    RunFrames(3);
    Picture refused = Shot("look_garage_refused");
    eng::SceneObject* note = engine->Find("Modal Canvas/Refusal");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsActiveSelf());
    EXPECT_GT(ShareInBox(refused, BoxOf(*note, refused.height), Red), 0.03) << "the red refusal";
}

}  // namespace
