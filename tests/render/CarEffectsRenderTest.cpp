// The car's lamps, flames and dents on screen: a night drive with the headlights on the road,
// brake lamps and exhaust flames at the rear, a body dented against a wall, and the hauler with
// its trailer in the driving scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/ProvingGround.h"
#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/DamageSystem.h"
#include "game/vehicle/TrailerHitch.h"
#include "game/vehicle/TrailerTruck.h"
#include "game/vehicle/VehicleController.h"
#include "tests/render/RenderFixture.h"

using render_test::Box;
using render_test::Luma;
using render_test::Picture;
using render_test::ShareInBox;

namespace {

constexpr int W = 1280, H = 720;

bool Red(const eng::Color& c) {
    return c.r > 0.45f && c.g < 0.5f * c.r && c.b < 0.5f * c.r;
}
bool Orange(const eng::Color& c) {
    return c.r > 0.55f && c.g > 0.25f * c.r && c.g < 0.85f * c.r && c.b < 0.45f * c.r;
}
bool TrailerPaint(const eng::Color& c) {
    // The box's off-white under the scene's light: bright and nearly grey.
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi > 0.45f && hi - lo < 0.18f;
}
double MeanLuma(const Picture& p, const Box& b) {
    double sum = 0.0;
    long n = 0;
    for (int y = std::max(0, b.y0); y < std::min(p.height, b.y1); ++y) {
        for (int x = std::max(0, b.x0); x < std::min(p.width, b.x1); ++x) {
            sum += Luma(p.At(x, y));
            ++n;
        }
    }
    return n ? sum / static_cast<double>(n) : 0.0;
}

class CarEffectsRender : public render_test::RenderFixture {
  protected:
    // On top of the fixture's store: manual boost, the player starting in the car, the first
    // control scheme.
    static std::vector<std::pair<std::string, int>> Seeds() {
        return {{"AntiAliasing", 2}, {"ManuelBoost", 1}, {"Interactions", 1}, {"Controls", 0}};
    }

    // The driving scene with catalogue car `vehicle`, past its opening, HUD hidden so the
    // pictures show the world alone.
    bool OpenDriving(int vehicle, bool bought = false) {
        auto seeds = Seeds();
        seeds.emplace_back("Vehicle", vehicle);
        if (bought) seeds.emplace_back("Lock Vehicle " + std::to_string(vehicle), 1);
        StartGame(W, H, seeds);
        EnterScene("Main", 130);
        manager = engine->FindComponent<game::MainManager>();
        EXPECT_NE(manager, nullptr);
        if (!manager) return false;
        car = manager->vehicle.Get();
        EXPECT_NE(car, nullptr);
        if (eng::SceneObject* canvas = manager->canvas.Get()) canvas->SetActive(false);
        manager->canvas = eng::Ref<eng::SceneObject>();  // the manager leaves the time scale alone
        return car != nullptr;
    }

    // Night: no sun, a dark sky and a faint blue ambient.
    void Night() {
        auto& rs = engine->Module<eng::RenderSettings>();
        rs.skyTop = {0.01f, 0.01f, 0.03f, 1.0f};
        rs.skyHorizon = {0.03f, 0.03f, 0.06f, 1.0f};
        rs.skyGround = {0.01f, 0.01f, 0.02f, 1.0f};
        rs.ambientColor = {0.2f, 0.22f, 0.35f, 1.0f};
        rs.ambientIntensity = 0.12f;
        rs.fogColor = {0.02f, 0.02f, 0.04f, 1.0f};
        if (eng::Light* sun = rs.sun.Get()) sun->intensity = 0.0f;
    }

    void Freeze() {
        engine->time.timeScale = 0.0f;
        RunFrames(1);
    }
    void Resume() { engine->time.timeScale = 1.0f; }

    // A box of the picture around a point of the car (its own frame), half sizes in pixels.
    Box Around(const eng::Vec3& local, int halfWidth, int halfHeight) const {
        eng::Camera* cam = eng::Camera::main(*engine);
        EXPECT_NE(cam, nullptr);
        if (!cam) return {0, 0, 0, 0};
        const eng::Vec3 s = cam->WorldToScreenPoint(car->transform().TransformPoint(local));
        const int x = static_cast<int>(s.x), y = H - static_cast<int>(s.y);
        return {x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
    }
    eng::Vec3 Extent() const {
        // Half length, height of the car from its body's mesh bounds.
        auto* body = car->object().Find("ConfigurableJoints/Chassis/Vehicle/Car/Body");
        auto* r = body ? body->GetComponent<eng::MeshRenderer>() : nullptr;
        if (!r || !r->mesh) return eng::Vec3(0.9f, 1.3f, 2.2f);
        return r->mesh->bounds().max();
    }

    game::MainManager* manager = nullptr;
    game::VehicleController* car = nullptr;
};

}  // namespace

TEST_F(CarEffectsRender, NightDriveLightsTheRoadAheadAndShowsBrakeLampsAndFlames) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    ASSERT_TRUE(OpenDriving(0));
    Night();
    // Under way with the throttle held: no lift-off flames, no brake lamps.
    manager->GetAxis("Gas Active");
    RunFrames(150);
    const eng::Vec3 e = Extent();
    // The road 6 m ahead of the nose, and as far ahead 8 m out to the side, beyond the beams.
    const eng::Vec3 ahead(0.0f, 0.05f, e.z + 6.0f), beside(8.0f, 0.05f, e.z + 6.0f);

    Freeze();
    manager->lights = false;
    RunFrames(2);
    Picture dark = Shot("night_drive_lights_off");
    manager->lights = true;
    RunFrames(2);
    Picture lit = Shot("night_drive_headlights");
    ASSERT_NE(car->headLights.Get(), nullptr);
    EXPECT_TRUE(car->headLights->IsActiveSelf());
    const Box pool = Around(ahead, 50, 6), side = Around(beside, 50, 6);
    // Street lamps and passing cars may light either place; what the headlights add is the
    // difference between the two pictures.
    const double poolGain = MeanLuma(lit, pool) - MeanLuma(dark, pool);
    const double sideGain = MeanLuma(lit, side) - MeanLuma(dark, side);
    EXPECT_GT(poolGain, 0.02) << "the headlights light the road ahead";
    EXPECT_GT(poolGain, 3.0 * sideGain + 0.01) << "the pool of light is brighter than the road beside it";

    // Boost flames from the exhaust tip: orange at the rear, low down.
    const Box tail = Around(eng::Vec3(0.0f, 0.6f * e.y, -e.z), 90, 45);
    const Box exhaust = Around(eng::Vec3(0.0f, 0.3f * e.y, -e.z - 0.3f), 110, 60);
    Resume();
    manager->GetKey("Boost Active");
    RunFrames(12);
    Freeze();
    Picture flames = Shot("night_drive_boost_flames");
    EXPECT_TRUE(car->boostKey);
    EXPECT_GT(ShareInBox(flames, exhaust, Orange), ShareInBox(lit, exhaust, Orange) + 0.01)
        << "flames at the exhaust";

    // Brake lamps: red at the tail while the brake is held.
    Resume();
    manager->GetKey("Boost Inactive");
    manager->GetAxis("Gas Inactive");
    manager->GetKey("Brake Active");
    RunFrames(12);
    Freeze();
    Picture braking = Shot("night_drive_brake_lights");
    EXPECT_TRUE(car->brakeLights->IsActiveSelf());
    EXPECT_GT(ShareInBox(braking, tail, Red), ShareInBox(lit, tail, Red) + 0.02)
        << "brake lamps lit at the tail";
}

TEST_F(CarEffectsRender, ACrashDentsTheBodyAndTabRestoresIt) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    StartGame(W, H, Seeds());
    ASSERT_TRUE(EnterScene(content::PROVING_GROUND_SCENE, 10));
    manager = engine->FindComponent<game::MainManager>();
    ASSERT_NE(manager, nullptr);
    car = manager->vehicle.Get();
    ASSERT_NE(car, nullptr);
    auto* damage = car->GetComponent<game::DamageSystem>();
    ASSERT_NE(damage, nullptr);
    // Into the free-standing wall, nose first, three times.
    const eng::Vec3 run(50.0f, 0.0f, -12.0f);
    for (int knock = 0; knock < 3; ++knock) {
        car->transform().SetPositionAndRotation(run, eng::Quat(1, 0, 0, 0));
        car->carRigidbody->SetVelocity(eng::Vec3(0.0f, 0.0f, 16.0f));
        car->carRigidbody->SetAngularVelocity(eng::Vec3(0.0f));
        RunFrames(70);
    }
    const float dent = damage->LargestDent();
    EXPECT_GT(dent, 0.005f) << "the knocks dented the body";
    // A camera of our own beside the front corner, the world held still.
    Freeze();
    eng::SceneObject* eye = engine->CreateObject("Dent Camera");
    eye->SetTag("MainCamera");
    auto* cam = eye->AddComponent<eng::Camera>();
    cam->fieldOfView = 40.0f;
    for (eng::Camera* other : eng::Camera::allCameras(*engine)) {
        if (other != cam) other->SetEnabled(false);
    }
    const eng::Vec3 e = Extent();
    const eng::Vec3 corner = car->transform().TransformPoint(eng::Vec3(0.6f * e.x, 0.5f * e.y, e.z));
    // Off the right front wheel, clear of the wall the nose rests against.
    eye->transform().SetPosition(car->transform().TransformPoint(eng::Vec3(e.x + 2.2f, 1.3f, e.z - 0.4f)));
    eye->transform().LookAt(corner);
    RunFrames(2);
    Picture dented = Shot("crash_dented");
    Picture again = Shot("crash_dented_again");
    damage->ResetAllMeshes();
    EXPECT_EQ(damage->LargestDent(), 0.0f);
    RunFrames(2);
    Picture restored = Shot("crash_restored");
    auto differing = [](const Picture& a, const Picture& b) {
        long n = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) n += std::fabs(Luma(a.At(x, y)) - Luma(b.At(x, y))) > 0.03f;
        }
        return n;
    };
    const long still = differing(dented, again), changed = differing(dented, restored);
    EXPECT_LT(still, 50) << "two pictures of the held world match";
    EXPECT_GT(changed, 400 + still) << "the dents show against the restored body (largest dent " << dent
                                    << " m)";
}

TEST_F(CarEffectsRender, TheHaulerDrivesOffWithItsTrailer) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    const std::vector<std::string> names = content::CarTemplateNames();
    const auto it = std::find(names.begin(), names.end(), "Granite Hauler");
    ASSERT_NE(it, names.end());
    const int hauler = static_cast<int>(it - names.begin());
    ASSERT_TRUE(OpenDriving(hauler, true));
    auto* hitch = car->GetComponent<game::TrailerHitch>();
    ASSERT_NE(hitch, nullptr);
    game::TrailerTruck* trailer = hitch->trailer.Get();
    ASSERT_NE(trailer, nullptr) << "the hauler comes with its trailer in the driving scene";
    manager->GetAxis("Gas Active");
    RunFrames(180);
    manager->GetAxis("Gas Inactive");
    Freeze();
    Picture p = Shot("hauler_with_trailer");
    EXPECT_GT(car->carSpeed, 10.0f) << "the truck pulls its trailer away";
    EXPECT_LT(hitch->HitchGap(), 0.05f);
    eng::Camera* cam = eng::Camera::main(*engine);
    ASSERT_NE(cam, nullptr);
    // The trailer's box fills the middle of the picture below the truck's cab.
    const eng::Vec3 boxCentre = trailer->transform().TransformPoint(eng::Vec3(0.0f, 1.4f, 0.0f));
    const eng::Vec3 s = cam->WorldToScreenPoint(boxCentre);
    ASSERT_GT(s.z, 0.0f) << "the trailer is in front of the camera";
    const int x = static_cast<int>(s.x), y = H - static_cast<int>(s.y);
    EXPECT_GT(ShareInBox(p, Box{x - 60, y - 30, x + 60, y + 30}, TrailerPaint), 0.4) << "the trailer's box";
}
