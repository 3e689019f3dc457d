#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "content/TrafficCars.h"
#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/TestGround.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Projector.h"
#include "engine/render/TestGroundLook.h"
#include "engine/store/Store.h"
#include "engine/ui/Dropdown.h"
#include "game/cameras/ProjectorOptimizer.h"
#include "game/cameras/TrailsEffect.h"
#include "game/driving/MainManager.h"
#include "tests/render/RenderFixture.h"

using namespace eng;
using render_test::Box;
using render_test::Luma;
using render_test::Picture;

namespace {

constexpr float START_X = -150.0f, START_Z = -180.0f;

// Share of the box's pixels that are clearly darker in a than in b.
double DarkerIn(const Picture& a, const Picture& b, const Box& box) {
    long n = 0, all = 0;
    for (int y = std::max(0, box.y0); y < std::min(a.height, box.y1); ++y) {
        for (int x = std::max(0, box.x0); x < std::min(a.width, box.x1); ++x) {
            n += Luma(a.At(x, y)) + 0.03f < Luma(b.At(x, y)) ? 1 : 0;
            ++all;
        }
    }
    return all ? static_cast<double>(n) / static_cast<double>(all) : 0.0;
}

// Share of the box's pixels whose colour differs by more than a few levels.
double Changed(const Picture& a, const Picture& b, const Box& box) {
    long n = 0, all = 0;
    for (int y = std::max(0, box.y0); y < std::min(a.height, box.y1); ++y) {
        for (int x = std::max(0, box.x0); x < std::min(a.width, box.x1); ++x) {
            Color p = a.At(x, y), q = b.At(x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.03f ? 1 : 0;
            ++all;
        }
    }
    return all ? static_cast<double>(n) / static_cast<double>(all) : 0.0;
}

// Colourfulness: mean distance of the channels from their grey.
double Chroma(const Picture& p, const Box& box) {
    double sum = 0.0;
    long all = 0;
    for (int y = std::max(0, box.y0); y < std::min(p.height, box.y1); ++y) {
        for (int x = std::max(0, box.x0); x < std::min(p.width, box.x1); ++x) {
            Color c = p.At(x, y);
            float m = (c.r + c.g + c.b) / 3.0f;
            sum += std::abs(c.r - m) + std::abs(c.g - m) + std::abs(c.b - m);
            ++all;
        }
    }
    return all ? sum / static_cast<double>(all) : 0.0;
}

class CarShadowRender : public render_test::RenderFixture {};
class ColorGradeRender : public render_test::RenderFixture {};

}  // namespace

TEST_F(CarShadowRender, TheBlobShadowDarkensTheGroundAroundThePlayersCarAndAComputerCar) {
    if (!Open(854, 480)) GTEST_SKIP() << "no display";
    SceneObject* root = TestGround::Build(*engine);
    DressTestGround(*engine, *root);
    engine->BeginBatch();
    SceneObject* sun = engine->CreateObject("Sun");
    sun->transform().SetRotation(QuatFromEuler(Vec3(40.0f, 120.0f, 0.0f)));
    auto* light = sun->AddComponent<Light>();
    light->type = LightType::Directional;
    light->intensity = 1.1f;
    SceneObject* cam = engine->CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    Camera* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 55.0f;
    engine->EndBatch();
    // The sun's own shadows off: what darkens the ground here is the blob alone.
    engine->quality.shadows = false;
    content::RegisterCarTemplates(*engine);
    content::RegisterTrafficTemplates(*engine);
    const Vec3 playerAt(START_X, 0.6f, START_Z), trafficAt(START_X - 4.5f, 0.3f, START_Z + 1.0f);
    SceneObject* player =
        engine->Instantiate(content::CarTemplateNames().at(0), playerAt, QuatFromEuler(Vec3(0.0f)));
    SceneObject* traffic =
        engine->Instantiate(content::TRAFFIC_CAR_TEMPLATE, trafficAt, QuatFromEuler(Vec3(0.0f)));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(traffic, nullptr);
    // A high chase view within the full-quality distance of both cars.
    camera->transform().SetPosition({START_X - 2.0f, 4.5f, START_Z - 5.0f});
    camera->transform().LookAt({START_X - 2.0f, 0.0f, START_Z + 1.5f});
    RunFrames(60);  // the cars settle on their springs

    struct Car {
        const char* name;
        SceneObject* root;
    } cars[] = {{"player", player}, {"traffic", traffic}};
    for (const Car& c : cars) {
        SceneObject* shadow = c.root->Find("Shadow Projector");
        ASSERT_NE(shadow, nullptr) << c.name;
        auto* optimizer = shadow->GetComponent<game::ProjectorOptimizer>();
        ASSERT_NE(optimizer, nullptr) << c.name;
        EXPECT_EQ(optimizer->_currentQuality, game::ProjectorOptimizer::QualityLevel::High) << c.name;
        EXPECT_EQ(shadow->GetComponent<Projector>()->material->shader(), "Mobile/Multiply") << c.name;
    }
    Picture on = Shot("car-blob-shadows");
    for (const Car& c : cars) c.root->Find("Shadow Projector")->SetActive(false);
    Picture off = Shot("car-blob-shadows-off");
    for (const Car& c : cars) c.root->Find("Shadow Projector")->SetActive(true);

    // A band of ground along each car's sides, just outside the body, in screen pixels.
    auto beside = [&](const Vec3& at, float halfWidth) {
        Vec3 a = camera->WorldToScreenPoint(at + Vec3(-halfWidth - 0.6f, -at.y, -2.6f));
        Vec3 b = camera->WorldToScreenPoint(at + Vec3(halfWidth + 0.6f, -at.y, 2.6f));
        int x0 = static_cast<int>(std::min(a.x, b.x)), x1 = static_cast<int>(std::max(a.x, b.x));
        int y0 = on.height - 1 - static_cast<int>(std::max(a.y, b.y));
        int y1 = on.height - 1 - static_cast<int>(std::min(a.y, b.y));
        return Box{x0, y0, x1, y1};
    };
    EXPECT_GT(DarkerIn(on, off, beside(playerAt, 0.9f)), 0.07) << "no shadow around the player's car";
    EXPECT_GT(DarkerIn(on, off, beside(trafficAt, 0.9f)), 0.07) << "no shadow around the computer car";
    // Far from both cars the ground is untouched.
    Vec3 far = camera->WorldToScreenPoint({START_X + 6.0f, 0.0f, START_Z + 9.0f});
    Box open{static_cast<int>(far.x) - 20, on.height - 1 - static_cast<int>(far.y) - 10,
             static_cast<int>(far.x) + 20, on.height - 1 - static_cast<int>(far.y) + 10};
    EXPECT_LT(Changed(on, off, open), 0.01);
}

TEST_F(ColorGradeRender, TheColorCorrectionSettingTurnsTheGradeOnAndOff) {
    constexpr int W = 854, H = 480;
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    // The lowest render scale (no stored choice) and the grade on.
    StartGame(W, H, {{"Resolutions", 0}, {"ColorCorrection", 1}});
    ASSERT_TRUE(EnterScene("Main", 130));  // the opening
    auto* manager = engine->FindComponent<game::MainManager>();
    ASSERT_NE(manager, nullptr);
    // Held still (time scale 0, which the manager leaves alone without its HUD canvas).
    manager->canvas = Ref<SceneObject>();
    engine->time.timeScale = 0.0f;
    RunFrames(2);
    Camera* camera = Camera::main(*engine);
    ASSERT_NE(camera, nullptr);
    auto* grade = camera->GetComponent<game::TrailsEffect>();
    ASSERT_NE(grade, nullptr) << "every driving camera carries the grade";
    EXPECT_TRUE(camera->colorEffectEnabled);

    auto setting = [&](int value) {
        manager->colorCorrection.Get()->SetValueWithoutNotify(value);
        manager->ApplyGameSettings("ColorCorrection");
    };
    Picture graded = Shot("colour-grade-on");
    setting(0);
    EXPECT_EQ(engine->store().GetInt("ColorCorrection"), 0);
    Picture plain = Shot("colour-grade-off");
    // The grade without a material: the setting on, the picture as it is without it.
    setting(1);
    MaterialPtr material = std::move(grade->colorMaterial);
    Picture none = Shot("colour-grade-no-material");
    grade->colorMaterial = material;

    // The world above the HUD: the grade changes most of it and makes it more colourful; the
    // HUD, drawn after the grade, stays as it is.
    const Box world = render_test::FromCanvas(560, 380, 800, 300, H);
    const Box dashboard = render_test::FromCanvas(750, 94, 420, 140, H);
    EXPECT_GT(Changed(graded, plain, world), 0.5);
    EXPECT_GT(Chroma(graded, world), Chroma(plain, world) * 1.05);
    EXPECT_LT(Changed(graded, plain, dashboard), 0.3);
    EXPECT_LT(Changed(none, plain, world), 0.01);
}
