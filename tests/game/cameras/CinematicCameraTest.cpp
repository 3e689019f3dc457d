#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "game/cameras/CinematicCamera.h"
#include "game/vehicle/VehicleController.h"

using namespace eng;
using game::CinematicCamera;
using game::VehicleController;

namespace {

constexpr float DT = 1.0f / 60.0f;

// A car standing at the origin facing +z (a kinematic box, and a frame ahead of it with a
// body of its own that is still part of the car), and one camera rig: rig / pivot / camera, as
// the cinematic mode wants. The sight rays start inside the car's box.
class CinematicCameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        engine.BeginBatch();
        carObject = engine.CreateObject("Car");
        auto* body = carObject->AddComponent<RigidBody>();
        body->SetKinematic(true);
        // The body stands on the road (its origin on the ground), 1.4 m tall.
        auto* shell = carObject->AddComponent<BoxCollider>();
        shell->SetSize({2.0f, 1.4f, 4.0f});
        shell->SetCenter({0.0f, 0.7f, 0.0f});
        // A tow frame bolted on ahead of the car with a body of its own: still the car.
        SceneObject* frame = engine.CreateObject("Tow Frame", carObject);
        frame->transform().SetLocalPosition({0.0f, 1.0f, 3.0f});
        frame->AddComponent<RigidBody>()->SetKinematic(true);
        frame->AddComponent<BoxCollider>()->SetSize({1.5f, 0.8f, 1.0f});
        car = carObject->AddComponent<VehicleController>();
        rig = engine.CreateObject("Rig");
        pivot = engine.CreateObject("Pivot", rig);
        view = engine.CreateObject("View", pivot);
        camera = view->AddComponent<Camera>();
        camera->fieldOfView = 50.0f;
        cine = rig->AddComponent<CinematicCamera>();
        cine->targetTransform = carObject;
        cine->vehicleController = car;
        cine->cameraTransform = view;
        engine.EndBatch();
        car->SetEnabled(false);  // no wheels: the test writes the car's state
    }
    void TearDown() override { Log::SetEcho(true); }

    Collider* Block(const char* name, const Vec3& at, const Vec3& size, bool trigger = false) {
        SceneObject* o = engine.CreateObject(name);
        o->transform().SetPosition(at);
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(trigger);
        return box;
    }
    Vec3 CarPosition() const { return carObject->transform().position(); }

    Engine engine;
    SceneObject* carObject = nullptr;
    VehicleController* car = nullptr;
    SceneObject *rig = nullptr, *pivot = nullptr, *view = nullptr;
    Camera* camera = nullptr;
    CinematicCamera* cine = nullptr;
};

}  // namespace

TEST_F(CinematicCameraTest, ActionSpotIsTheFirstWorldHitAlongTheSightRay) {
    struct Case {
        const char* what;
        bool wall, trigger;
        float angle;
        Vec3 spot;
    } cases[] = {
        // The wall's face at z = 19.5, met 1 m up (the ray leaves from the middle of the body);
        // the car's own parts and the trigger are looked through.
        {"wall ahead", true, false, 0.0f, {0.0f, 1.0f, 19.5f}},
        {"trigger before the wall", true, true, 0.0f, {0.0f, 1.0f, 19.5f}},
        {"wall, turned 10 degrees", true, false, 10.0f, {19.5f * std::tan(glm::radians(10.0f)), 1.0f, 19.5f}},
        // Nothing within reach: 0.9 of 50 m along the turned direction, min(|a|, 5) m up.
        {"open road", false, false, 0.0f, {0.0f, 0.0f, 45.0f}},
        {"open road, trigger only",
         false,
         true,
         -3.0f,
         {-45.0f * std::sin(glm::radians(3.0f)), 3.0f, 45.0f * std::cos(glm::radians(3.0f))}},
        {"open road, turned 12 degrees",
         false,
         false,
         12.0f,
         {45.0f * std::sin(glm::radians(12.0f)), 5.0f, 45.0f * std::cos(glm::radians(12.0f))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.BeginBatch();
        SceneObject* wall =
            c.wall ? &Block("Wall", {0.0f, 0.0f, 20.0f}, {80.0f, 6.0f, 1.0f})->object() : nullptr;
        SceneObject* zone =
            c.trigger ? &Block("Checkpoint", {0.0f, 0.0f, 10.0f}, {80.0f, 6.0f, 1.0f}, true)->object()
                      : nullptr;
        engine.EndBatch();
        const Vec3 spot = cine->FindActionSpot(c.angle);
        EXPECT_NEAR(spot.x, c.spot.x, 1e-3f);
        EXPECT_NEAR(spot.y, c.spot.y, 1e-3f);
        EXPECT_NEAR(spot.z, c.spot.z, 1e-3f);
        if (wall) engine.Destroy(wall);
        if (zone) engine.Destroy(zone);
        engine.Frame(DT);
    }
}

TEST_F(CinematicCameraTest, ACameraPlacedBehindAWallStandsFiveMetresCloserFacingTheCar) {
    Block("Wall", {0.0f, 0.0f, 20.0f}, {80.0f, 6.0f, 1.0f});
    for (int i = 0; i < 20; ++i) {
        cine->PlaceActionCamera();
        const Vec3 p = view->transform().position();
        // On the wall face (z 19.5, within 15 degrees of the heading), then 5 m toward the car.
        EXPECT_NEAR(p.z, 19.5f - 5.0f * 19.5f / std::sqrt(19.5f * 19.5f + 1.0f), 0.35f);
        EXPECT_LE(std::fabs(p.x), 19.5f * std::tan(glm::radians(15.0f)));
        const Vec3 toCar = glm::normalize(CarPosition() + Vec3(0.0f, 2.0f, 0.0f) - p);
        EXPECT_GT(glm::dot(view->transform().forward(), toCar), 0.999f);
        EXPECT_NEAR(cine->currentDistance, glm::length(p - CarPosition()), 1e-3f);
    }
}

TEST_F(CinematicCameraTest, WithActionAndCinematicOnOnlyTheRoadsideCameraRuns) {
    engine.Frame(DT);  // the first frame places it on the open road ahead
    const Vec3 placed = view->transform().position();
    EXPECT_NEAR(placed.z, 40.0f, 1.6f);  // 45 m out at up to 15 degrees, then 5 m back
    for (int i = 0; i < 30; ++i) {
        carObject->transform().SetPosition(carObject->transform().position() + Vec3(0.0f, 0.0f, 0.2f));
        engine.Frame(DT);
    }
    EXPECT_NEAR(glm::length(view->transform().position() - placed), 0.0f, 1e-4f) << "it stands still";
    EXPECT_NEAR(glm::length(rig->transform().position()), 0.0f, 1e-4f) << "the cinematic rig never moved";
    // It pans after the car: the aim point eases toward it.
    const Vec3 toCar = glm::normalize(CarPosition() - view->transform().position());
    EXPECT_GT(glm::dot(view->transform().forward(), toCar), 0.99f);
    EXPECT_LT(camera->fieldOfView, 60.0f);
    EXPECT_GE(camera->fieldOfView, 20.0f);
}

TEST_F(CinematicCameraTest, TheActionCameraMovesOnWhenTheCarIsTooFarOrHiddenBehindAWall) {
    engine.Frame(DT);
    const Vec3 first = view->transform().position();
    // Driven 60 m past the camera: more than maxCameraDistance behind it, so a new spot ahead.
    carObject->transform().SetPosition({0.0f, 0.0f, 100.0f});
    engine.Frame(DT);
    engine.Frame(DT);
    const Vec3 second = view->transform().position();
    EXPECT_GT(second.z, 130.0f) << "placed ahead of the car again";
    EXPECT_LE(cine->currentDistance, cine->maxCameraDistance);
    // A wall between the camera and the car: after a moment out of sight the camera moves on.
    Block("Hoarding", {0.0f, 0.0f, 120.0f}, {80.0f, 10.0f, 1.0f});
    engine.Frame(DT);
    EXPECT_TRUE(cine->SightBlocked());
    for (int i = 0; i < 30; ++i) engine.Frame(DT);
    EXPECT_NEAR(glm::length(view->transform().position() - second), 0.0f, 1e-4f) << "half a second is fine";
    for (int i = 0; i < 30; ++i) engine.Frame(DT);
    const Vec3 third = view->transform().position();
    EXPECT_LT(third.z, 120.0f) << "the new spot is on the car's side of the hoarding";
    EXPECT_FALSE(cine->SightBlocked());
    EXPECT_GT(glm::length(first - second), 50.0f);
}

TEST_F(CinematicCameraTest, TheCinematicRigFacesTheCarFromTenMetresAheadAndHoldsItsTurnInABurnout) {
    cine->enableActionMode = false;
    carObject->transform().SetEulerDegrees({0.0f, 90.0f, 0.0f});  // heading +x
    for (int i = 0; i < 240; ++i) engine.Frame(DT);
    const Vec3 r = rig->transform().position();
    EXPECT_NEAR(glm::length(r - CarPosition()), 10.0f, 1e-3f);
    EXPECT_NEAR(r.x, 10.0f, 0.05f) << "settled in front of the car";
    EXPECT_GT(glm::dot(rig->transform().forward(), glm::normalize(CarPosition() - r)), 0.9999f);
    EXPECT_NEAR(camera->fieldOfView, 40.0f, 0.01f) << "eased to the cinematic view";

    // The car spins on the spot while it reports a burnout: the rig keeps its bearing.
    car->spinNeutral = true;
    carObject->transform().SetEulerDegrees({0.0f, 180.0f, 0.0f});
    for (int i = 0; i < 60; ++i) engine.Frame(DT);
    const Vec3 held = rig->transform().position();
    EXPECT_NEAR(held.x, r.x, 0.05f);
    EXPECT_NEAR(glm::length(held - CarPosition()), 10.0f, 1e-3f);
    car->spinNeutral = false;
    for (int i = 0; i < 240; ++i) engine.Frame(DT);
    EXPECT_NEAR(rig->transform().position().z, -10.0f, 0.05f) << "in front of the turned car";
}

TEST_F(CinematicCameraTest, PhotoViewpointsRideWithTheCarAndKeepTheirRotationWhereNoneIsGiven) {
    cine->enableActionMode = cine->enableCinematicMode = false;
    cine->enablePhotoMode = true;
    cine->cameraTransform = pivot;  // the camera is this object's child
    cine->predefinedPositions = {{3.0f, 1.0f, 4.0f}, {-5.0f, 2.0f, 0.0f}};
    cine->predefinedRotations = {{10.0f, 200.0f, 0.0f}};
    int seen[2] = {0, 0};
    Vec3 rotationBefore = pivot->transform().localEulerDegrees();
    for (int i = 0; i < 40; ++i) {
        cine->PickPhotoViewpoint();
        const Vec3 p = pivot->transform().localPosition();
        const Vec3 e = pivot->transform().localEulerDegrees();
        if (p.x > 0.0f) {
            ++seen[0];
            EXPECT_NEAR(e.y, 200.0f, 1e-2f);
            EXPECT_NEAR(e.x, 10.0f, 1e-2f);
        } else {
            ++seen[1];
            EXPECT_NEAR(glm::length(e - rotationBefore), 0.0f, 1e-2f) << "no rotation for this one";
        }
        rotationBefore = e;
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);

    carObject->transform().SetPositionAndRotation({30.0f, 0.0f, 5.0f}, QuatFromEuler({0.0f, 90.0f, 0.0f}));
    engine.Frame(DT);
    EXPECT_NEAR(glm::length(rig->transform().position() - CarPosition()), 0.0f, 1e-4f);
    EXPECT_NEAR(rig->transform().eulerDegrees().y, 90.0f, 1e-2f);
    // A new pick comes due every six seconds of physics steps (give or take rounding of one step).
    cine->photoTimer = cine->positionSwitchInterval = 6.0f;
    for (int i = 0; i < 299; ++i) engine.Frame(0.02f);
    EXPECT_NEAR(cine->photoTimer, 0.02f, 1e-3f);
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    EXPECT_GT(cine->photoTimer, 5.95f) << "the timer started over";
}

TEST_F(CinematicCameraTest, ActionFieldOfViewNarrowsWithDistanceAndSurvivesAZeroReach) {
    cine->maxFieldOfView = 70.0f;  // unlike the fixed 60 of a car close by
    engine.Frame(DT);
    struct Case {
        float distance, fov;
    } cases[] = {
        {3.0f, 60.0f + 0.09f * (20.0f - 60.0f)},  // within a tenth of the reach: base 60
        {20.0f, 70.0f + 0.6f * (20.0f - 70.0f)},
        {34.0f, 20.0f},  // beyond two thirds of the reach the view is at its narrowest
        {49.0f, 20.0f},
    };
    for (const Case& c : cases) {
        view->transform().SetPosition({0.0f, 0.0f, c.distance});
        engine.Frame(DT);
        EXPECT_NEAR(cine->currentDistance, c.distance, 1e-3f);
        EXPECT_NEAR(camera->fieldOfView, c.fov, 1e-3f) << c.distance;
    }
    cine->maxCameraDistance = 0.0f;
    engine.Frame(DT);
    EXPECT_TRUE(std::isfinite(camera->fieldOfView));
    EXPECT_FLOAT_EQ(camera->fieldOfView, 20.0f) << "a camera without reach shows the car as far away";
}
