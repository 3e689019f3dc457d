#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "game/cameras/OrbitCamera.h"
#include "game/cameras/OverheadCamera.h"
#include "game/vehicle/VehicleController.h"

using namespace eng;
using game::OrbitCamera;
using game::OverheadCamera;
using game::VehicleController;

namespace {

constexpr float DT = 1.0f / 60.0f;

float FlatDistance(const Vec3& a, const Vec3& b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

// A car at (5, 0, -3) heading +x, and one rig of each kind following it.
class RingCamerasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        engine.BeginBatch();
        carObject = engine.CreateObject("Car");
        carObject->transform().SetPositionAndRotation({5.0f, 0.0f, -3.0f},
                                                      QuatFromEuler({0.0f, 90.0f, 0.0f}));
        car = carObject->AddComponent<VehicleController>();
        SceneObject* o = engine.CreateObject("Orbit Camera");
        o->AddComponent<Camera>();
        orbit = o->AddComponent<OrbitCamera>();
        orbit->targetTransform = carObject;
        SceneObject* h = engine.CreateObject("Overhead Camera");
        h->AddComponent<Camera>();
        overhead = h->AddComponent<OverheadCamera>();
        overhead->targetTransform = carObject;
        overhead->vehicleController = car;
        engine.EndBatch();
        car->SetEnabled(false);
    }
    void TearDown() override { Log::SetEcho(true); }

    Vec3 CarPosition() const { return carObject->transform().position(); }
    bool FacesCar(const Transform& t, float lookHeight) const {
        const Vec3 to = glm::normalize(CarPosition() + Vec3(0.0f, lookHeight, 0.0f) - t.position());
        return glm::dot(t.forward(), to) > 0.9999f;
    }

    Engine engine;
    SceneObject* carObject = nullptr;
    VehicleController* car = nullptr;
    OrbitCamera* orbit = nullptr;
    OverheadCamera* overhead = nullptr;
};

}  // namespace

TEST_F(RingCamerasTest, TheOrbitCirclesTheCarFromBehindAndWaitsAfterThePlayerPushesIt) {
    engine.Frame(DT);
    Transform& t = orbit->transform();
    // Chosen, it starts behind the car (heading +x: behind is -x) on its circle.
    EXPECT_NEAR(t.position().x, 5.0f - 9.0f, 0.05f);
    EXPECT_NEAR(t.position().y, 2.5f, 1e-4f);
    EXPECT_TRUE(FacesCar(t, orbit->lookHeight));
    const float start = orbit->orbitAngle;
    for (int i = 0; i < 60; ++i) engine.Frame(DT);
    EXPECT_NEAR(eng::math::DeltaAngle(start, orbit->orbitAngle), 24.0f, 0.5f) << "24 degrees a second";
    EXPECT_NEAR(FlatDistance(t.position(), CarPosition()), 9.0f, 1e-3f);
    EXPECT_TRUE(FacesCar(t, orbit->lookHeight));

    // A push of 30 degrees; then it holds for the resume delay before circling on.
    orbit->Advance(DT, 30.0f);
    const float pushed = orbit->orbitAngle;
    for (int i = 0; i < 100; ++i) orbit->Advance(DT, 0.0f);  // 1.67 s, under the 2 s delay
    EXPECT_FLOAT_EQ(orbit->orbitAngle, pushed);
    for (int i = 0; i < 80; ++i) orbit->Advance(DT, 0.0f);
    EXPECT_GT(eng::math::DeltaAngle(pushed, orbit->orbitAngle), 1.0f);
    EXPECT_TRUE(std::isfinite(orbit->orbitAngle));
    orbit->Advance(DT, NAN);  // a broken input axis neither stops nor breaks the circle
    EXPECT_TRUE(std::isfinite(orbit->orbitAngle));

    // The car drives off: the circle goes with it.
    carObject->transform().SetPosition({40.0f, 0.0f, 10.0f});
    engine.Frame(DT);
    EXPECT_NEAR(FlatDistance(t.position(), CarPosition()), 9.0f, 1e-3f);
    EXPECT_TRUE(FacesCar(t, orbit->lookHeight));
}

TEST_F(RingCamerasTest, TheOverheadViewTiltsForwardWithSpeedAtAFixedHeight) {
    struct Case {
        float speed, maxSpeed;
        float pitch, lead;
    } cases[] = {
        {0.0f, 180.0f, 70.0f, 0.0f},   {90.0f, 180.0f, 60.0f, 1.5f},  {180.0f, 180.0f, 50.0f, 3.0f},
        {400.0f, 180.0f, 50.0f, 3.0f}, {-40.0f, 180.0f, 70.0f, 0.0f},  // reversing frames like standing
        {120.0f, 0.0f, 70.0f, 0.0f},  // a car without a top speed: standing, not a blank view
    };
    Transform& t = overhead->transform();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + " of " + std::to_string(c.maxSpeed));
        car->carSpeed = c.speed;
        car->maxSpeed = c.maxSpeed;
        for (int i = 0; i < 600; ++i) engine.Frame(DT);
        EXPECT_NEAR(overhead->currentPitch, c.pitch, 0.01f);
        EXPECT_NEAR(overhead->currentLead, c.lead, 0.01f);
        EXPECT_NEAR(t.position().y, 14.0f, 1e-3f) << "the height holds while the view tilts";
        EXPECT_NEAR(t.eulerDegrees().x, c.pitch, 0.01f);
        EXPECT_NEAR(t.eulerDegrees().y, 90.0f, 0.01f) << "turned with the car's heading";
        // The view's centre meets the ground lead metres ahead of the car.
        const Vec3 f = t.forward();
        const Vec3 ground = t.position() + f * (-(t.position().y) / f.y);
        EXPECT_NEAR(ground.x, 5.0f + c.lead, 0.01f);
        EXPECT_NEAR(ground.z, -3.0f, 0.01f);
    }
}
