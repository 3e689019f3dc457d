/*
 * Checks the chase camera at two levels. Framing, zoom and yaw arithmetic are tested by calling
 * the camera's methods directly with chosen speeds and a fixed step, which makes the expected
 * numbers exact. Position, heading and mouse look are tested by running engine frames and reading
 * the rig's transform once it has settled. The fixture links car, follow point and rig, then
 * disables the vehicle controller, so the speeds and inputs a test writes stay in place for the
 * camera to read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "game/cameras/VehicleCamera.h"
#include "game/vehicle/VehicleController.h"

using namespace eng;
using game::VehicleCamera;
using game::VehicleController;

namespace {

// Passed by hand to UpdateFraming, where 50 steps make one second; DT is for whole engine frames.
constexpr float STEP = 0.02f;
constexpr float DT = 1.0f / 60.0f;

class VehicleCameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        engine.BeginBatch();
        carObject = engine.CreateObject("Car");
        car = carObject->AddComponent<VehicleController>();
        follow = engine.CreateObject("Follow", carObject);
        // One metre above the car's origin; the height expectations further down build on this.
        follow->transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
        rig = engine.CreateObject("Normal Camera");
        view = rig->AddComponent<Camera>();
        chase = rig->AddComponent<VehicleCamera>();
        chase->cameraTransform = rig;
        chase->vehicleController = car;
        chase->followTarget = follow;
        chase->targetTransform = carObject;
        engine.EndBatch();
        car->SetEnabled(false);  // no wheels: the test writes the car's state
    }
    void TearDown() override { Log::SetEcho(true); }

    Engine engine;
    SceneObject* carObject = nullptr;
    VehicleController* car = nullptr;
    SceneObject* follow = nullptr;
    SceneObject* rig = nullptr;
    Camera* view = nullptr;
    VehicleCamera* chase = nullptr;
};

}  // namespace

TEST_F(VehicleCameraTest, DistanceAndFieldOfViewGrowWithSpeed) {
    // Speed over top speed, held to 0..1, drives all three results. At 90 of 180 the fraction is
    // 0.5: distance 8 + 0.5 * 1 = 8.5, field of view 50 + 0.5 * 10 = 55, smoothing 3 + 0.5 * 2 =
    // 4. Speed 360 counts as 1 and -30 as 0. Zoom is added to the distance alone: 8 + 1 - 2 = 7 at
    // top speed.
    struct Case {
        float speed;
        float zoom;
        float distance, fov, smoothing;
    } cases[] = {
        {0.0f, 0.0f, 8.0f, 50.0f, 3.0f},   {180.0f, 0.0f, 9.0f, 60.0f, 5.0f},
        {90.0f, 0.0f, 8.5f, 55.0f, 4.0f},  {360.0f, 0.0f, 9.0f, 60.0f, 5.0f},
        {0.0f, 3.0f, 11.0f, 50.0f, 3.0f},  {180.0f, -2.0f, 7.0f, 60.0f, 5.0f},
        {-30.0f, 0.0f, 8.0f, 50.0f, 3.0f},
    };
    for (const Case& c : cases) {
        chase->zoomOffset = c.zoom;
        chase->UpdateFraming(c.speed, 180.0f, 8.0f, false, STEP);
        EXPECT_FLOAT_EQ(chase->baseDistance, c.distance) << c.speed << " " << c.zoom;
        EXPECT_FLOAT_EQ(view->fieldOfView, c.fov) << c.speed;
        EXPECT_FLOAT_EQ(chase->rotationSmoothingSpeed, c.smoothing) << c.speed;
    }
}

TEST_F(VehicleCameraTest, BoostWidensTheViewByUpToFiveDegreesInOneSecondAtTopSpeed) {
    // 25 steps of 0.02 s are half a second, so half of the 5 degree boost is added to the 60 of
    // top speed.
    for (int i = 0; i < 25; ++i) chase->UpdateFraming(180.0f, 180.0f, 8.0f, true, STEP);
    EXPECT_NEAR(view->fieldOfView, 62.5f, 1e-3f);
    // 65 steps in all make 1.3 s; the boost stops at its limit instead of reaching 6.5.
    for (int i = 0; i < 40; ++i) chase->UpdateFraming(180.0f, 180.0f, 8.0f, true, STEP);
    EXPECT_FLOAT_EQ(chase->boostFieldOfView, 5.0f);
    EXPECT_FLOAT_EQ(view->fieldOfView, 65.0f);
    chase->UpdateFraming(0.0f, 180.0f, 8.0f, true, STEP);
    EXPECT_FLOAT_EQ(view->fieldOfView, 50.0f) << "at standstill the boost does not show";
    // With boost off it runs down over 1.2 s and ends at exactly zero, not below.
    for (int i = 0; i < 60; ++i) chase->UpdateFraming(180.0f, 180.0f, 8.0f, false, STEP);
    EXPECT_FLOAT_EQ(chase->boostFieldOfView, 0.0f);
}

TEST_F(VehicleCameraTest, CompactModeAndFixedDistance) {
    chase->enableCompactMode = true;
    chase->zoomOffset = 1.0f;
    chase->UpdateFraming(0.0f, 180.0f, 8.0f, false, STEP);
    // d = 1 + 8 + 0 from the speed step, then 1 + (9 + 1) + 0.
    EXPECT_FLOAT_EQ(chase->baseDistance, 11.0f);
    EXPECT_FLOAT_EQ(view->fieldOfView, 40.0f);
    chase->UpdateFraming(180.0f, 180.0f, 8.0f, false, STEP);
    // The same two steps at top speed: 1 + 8 + 1 = 10, then 1 + (10 + 1) + 0.25 = 12.25.
    EXPECT_FLOAT_EQ(chase->baseDistance, 1.0f + (1.0f + 8.0f + 1.0f + 1.0f) + 0.25f);
    EXPECT_FLOAT_EQ(view->fieldOfView, 45.0f);

    chase->enableCompactMode = false;
    chase->enableSpeedBasedDistance = false;
    // A value the framing rules would not produce at top speed, so finding it again shows that the
    // field of view was left alone.
    view->fieldOfView = 33.0f;
    chase->zoomOffset = 10.0f;
    chase->UpdateFraming(180.0f, 180.0f, 8.0f, false, STEP);
    EXPECT_FLOAT_EQ(chase->baseDistance, 8.0f) << "the zoom has no effect on a fixed distance";
    EXPECT_FLOAT_EQ(view->fieldOfView, 33.0f);
}

TEST_F(VehicleCameraTest, PinchAndWheelZoomStayInRange) {
    const float W = 1280.0f, H = 720.0f;
    // Fingers 30 pixels further apart than a frame ago: one metre further out.
    EXPECT_TRUE(chase->ApplyPinch({600, 360}, {-15, 0}, {700, 360}, {15, 0}, W, H));
    // The finger deltas -15 and +15 put them 70 pixels apart a frame ago against 100 now, and 30
    // pixels are worth one metre.
    EXPECT_NEAR(chase->zoomOffset, 1.0f, 1e-4f);
    EXPECT_TRUE(chase->isZooming);
    // Cleared by hand so the rejected pinches below can be seen not to set it again.
    chase->isZooming = false;
    EXPECT_FALSE(chase->ApplyPinch({100, 360}, {-15, 0}, {700, 360}, {15, 0}, W, H)) << "one finger outside";
    EXPECT_FALSE(chase->ApplyPinch({960, 360}, {0, 0}, {700, 360}, {15, 0}, W, H)) << "x = 0.75 W is outside";
    EXPECT_FALSE(chase->isZooming);
    EXPECT_NEAR(chase->zoomOffset, 1.0f, 1e-4f);
    // Each pinch spreads by 60 pixels, or 2 m, so the upper limit of 10 is reached after a few and
    // the rest must not pass it.
    for (int i = 0; i < 50; ++i) chase->ApplyPinch({600, 360}, {-30, 0}, {700, 360}, {30, 0}, W, H);
    EXPECT_FLOAT_EQ(chase->zoomOffset, 10.0f);
    for (int i = 0; i < 20; ++i) chase->ApplyScroll(0.1f);
    EXPECT_FLOAT_EQ(chase->zoomOffset, -5.0f);
    chase->ApplyScroll(0.005f);
    EXPECT_FLOAT_EQ(chase->zoomOffset, -5.0f);
}

TEST_F(VehicleCameraTest, YawTakesTheShorterArc) {
    // The difference is wrapped to half a turn either way: -170 to 170 is 340 degrees the long way
    // and becomes -20. Whole turns drop out, so 720 to 10 gives 10. An exact half turn comes out
    // as +180.
    struct Case {
        float from, to, delta;
    } cases[] = {{350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {90, 90, 0}, {-170, 170, -20}, {720, 10, 10}};
    for (const Case& c : cases)
        EXPECT_NEAR(VehicleCamera::ShortArcDelta(c.from, c.to), c.delta, 1e-3f) << c.from;
}

TEST_F(VehicleCameraTest, FixedAxisSitsBehindTheCarAndTurnsAroundWhenReversing) {
    rig->transform().SetPosition({0.0f, 6.0f, -9.0f});
    // Five seconds, enough for the smoothed motion to come to rest from a start 9 m back.
    for (int i = 0; i < 300; ++i) engine.Frame(DT);
    const Vec3 p = rig->transform().position();
    EXPECT_NEAR(p.x, 0.0f, 1e-2f);
    EXPECT_NEAR(p.z, -8.0f, 1e-2f) << "the car's own 8 m at standstill";
    EXPECT_NEAR(p.y, 6.0f, 1e-2f) << "5 m above the follow point";
    // The aim is one metre above the follow point, not the point itself.
    const Vec3 toFollow = glm::normalize(follow->transform().position() + Vec3(0, 1, 0) - p);
    EXPECT_GT(glm::dot(rig->transform().forward(), toFollow), 0.999f) << "looks at the follow point";

    car->lastVelocity = -3.0f;
    car->motorInput = -1.0f;
    // Twice as long as before, as the rig has to swing half a turn from z = -8 to z = +8.
    for (int i = 0; i < 600; ++i) engine.Frame(DT);
    EXPECT_NEAR(rig->transform().position().z, 8.0f, 0.05f) << "in front of the car, facing its nose";

    car->lastVelocity = 0.0f;
    car->motorInput = 0.0f;
    car->spinNeutral = true;
    const float yaw = rig->transform().eulerDegrees().y;
    // Raises the follow point from 1 m to 3 m, so the camera's height should go to 3 + 5 = 8 while
    // its yaw stays frozen.
    follow->transform().SetLocalPosition({0.0f, 3.0f, 0.0f});
    for (int i = 0; i < 120; ++i) engine.Frame(DT);
    EXPECT_NEAR(rig->transform().eulerDegrees().y, yaw, 0.5f) << "a burnout freezes the yaw";
    EXPECT_NEAR(rig->transform().position().y, 8.0f, 0.2f) << "while the height still follows";
}

TEST_F(VehicleCameraTest, FreeAxisLookIsHeldToItsPitchRangeAndResetWhenDisabled) {
    chase->enableFreeAxis = true;
    Input& input = engine.Module<Input>();
    input.SetMouseButton(1, true);
    for (int i = 0; i < 30; ++i) {
        // Negative vertical movement raises the pitch. The limits are checked after every frame,
        // so even a brief overshoot would be caught.
        input.AddMouseDelta({0.0f, -40.0f});
        engine.Frame(DT);
        EXPECT_LE(chase->mouseXRotation, 80.0f);
        EXPECT_GE(chase->mouseXRotation, -20.0f);
    }
    EXPECT_FLOAT_EQ(chase->mouseXRotation, 80.0f);
    for (int i = 0; i < 30; ++i) {
        input.AddMouseDelta({25.0f, 60.0f});
        engine.Frame(DT);
    }
    EXPECT_FLOAT_EQ(chase->mouseXRotation, -20.0f);
    EXPECT_GT(chase->mouseYRotation, 0.0f);
    input.SetMouseButton(1, false);
    const float held = chase->mouseYRotation;
    // The same sideways movement that turned the view above, now with the button up.
    input.AddMouseDelta({25.0f, 0.0f});
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(chase->mouseYRotation, held) << "no look without the right button";
    rig->SetActive(false);
    // No frame runs after SetActive, so the reset has to happen during deactivation itself.
    EXPECT_EQ(chase->mouseXRotation, 0.0f);
    EXPECT_EQ(chase->mouseYRotation, 0.0f);
}

TEST_F(VehicleCameraTest, ACarWithoutATopSpeedIsFramedAsStanding) {
    // Speed over a zero top speed would be infinite or not a number; the camera frames the car
    // as standing instead of flying off or going blank.
    for (float speed : {0.0f, 50.0f, -20.0f}) {
        chase->UpdateFraming(speed, 0.0f, 8.0f, false, STEP);
        EXPECT_FLOAT_EQ(chase->baseDistance, 8.0f) << speed;
        EXPECT_FLOAT_EQ(view->fieldOfView, 50.0f) << speed;
        EXPECT_FLOAT_EQ(chase->rotationSmoothingSpeed, 3.0f) << speed;
    }
}
