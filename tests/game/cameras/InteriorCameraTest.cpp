/*
 * Checks the driver's seat camera in two ways: direct calls to its steps pin down formulas and
 * limits with exact numbers, and whole engine frames with simulated input show that seating,
 * look-ahead, mouse, touch and head motion work together. A test first writes the stored settings
 * it needs and then calls Make, because the car is spawned there. The manager links the two sides:
 * the rig takes the interior point and the car's state from it. Within a test the scene is kept,
 * so offsets left by one step carry into the next unless they are reset.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "game/cameras/InteriorCamera.h"
#include "game/controls/TouchInputController.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

using namespace eng;
using game::InteriorCamera;
using game::MainManager;
using game::VehicleController;

namespace {

// Time step for the direct field-of-view calls: 25 of them make the half second in which the boost
// reaches its limit.
constexpr float STEP = 0.02f;
constexpr float DT = 1.0f / 60.0f;

// Degrees in (-180, 180].
float Signed(float degrees) {
    // A tilt of -3 may read back from a rotation as 357; measured from 0 it becomes -3 again, so
    // the checks can use signed numbers.
    return math::DeltaAngle(0.0f, degrees);
}

// A driving scene reduced to what the seat view needs: the manager spawns one of two cars
// (root tagged "Player" with its body, the chassis, and the interior point under a mount of its
// own) and the interior rig waits in the scene until it is shown.
class InteriorCameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        // A store in memory starts empty for each test, so a car or angle saved by one test cannot
        // steer another.
        engine.SetStore(Store::Open(":memory:"));
        for (const char* name : {"Car A", "Car B"}) {
            // The lambda runs when a car is spawned, after this loop has ended. It therefore
            // copies the name pointer, which stays valid because it points to a string literal,
            // and reaches the fixture through this.
            engine.RegisterTemplate(name, [this, name](SceneObject& root) {
                Engine& e = root.engine();
                // This child's name marks which template was spawned; the store tests look for it
                // to tell the two cars apart.
                e.CreateObject(std::string("Body of ") + name, &root);
                root.SetTag("Player");
                root.AddComponent<VehicleController>();
                // The scene has no ground, so with gravity on the car would fall during the tests
                // that run hundreds of frames.
                root.AddComponent<RigidBody>()->SetUseGravity(false);
                SceneObject* chassis = e.CreateObject("Chassis", &root);
                chassis->SetTag("Chassis");
                SceneObject* car = e.CreateObject("Car", chassis);
                e.CreateObject("Body", car);
                SceneObject* head = e.CreateObject("Driver Head", car);
                head->transform().SetLocalPosition({-0.4f, 1.1f, -0.3f});
                // The flag is read at spawn time, so a test must clear it before calling Make;
                // later changes have no effect on a car that already exists.
                if (withInterior) e.CreateObject("Interior", head)->SetTag("Interior");
            });
        }
    }
    void TearDown() override { Log::SetEcho(true); }

    void Make() {
        // The batch holds the components back until EndBatch, so the manager starts with its car
        // list and spawn points filled in and the rig with its links. The car exists as soon as
        // the batch ends, without a frame in between.
        engine.BeginBatch();
        SceneObject* root = engine.CreateObject("Manager");
        root->SetTag("Manager");
        manager = root->AddComponent<MainManager>();
        manager->vehicles = {"Car A", "Car B"};
        SceneObject* area = engine.CreateObject("Spawn Area");
        SceneObject* spawn = engine.CreateObject("Spawn", area);
        manager->spawnArea = area;
        manager->characterSpawnPosition = spawn;
        // Selects the mouse and keyboard path; the touch test turns this on for itself.
        manager->mobileController = false;
        rig = engine.CreateObject("Interior Camera");
        view = rig->AddComponent<Camera>();
        view->fieldOfView = 50.0f;
        seat = rig->AddComponent<InteriorCamera>();
        seat->mainManager = manager;
        seat->cameraTransform = rig;
        engine.EndBatch();
        car = manager->vehicle.Get();
        ASSERT_NE(car, nullptr);
        car->SetEnabled(false);  // no wheels: the tests write the car's state
        // The spawn is done by now, and the manager still serves as the rig's source of references
        // while disabled. Tests that need other values write its fields themselves.
        manager->SetEnabled(false);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(DT);
    }
    SceneObject* Interior() const { return manager->interior.Get(); }

    bool withInterior = true;
    Engine engine;
    MainManager* manager = nullptr;
    VehicleController* car = nullptr;
    SceneObject* rig = nullptr;
    Camera* view = nullptr;
    InteriorCamera* seat = nullptr;
};

}  // namespace

// The expected values fit 65 + ratio * (5 + boost), with ratio = speed / maxSpeed held between 0
// and 1. At 90 of 180 that is 65 + 0.5 * 5 = 67.5; at full speed with the boost at its limit of 5
// it is 75. The result is reached in one call, and only the boost part needs time to build up.
TEST_F(InteriorCameraTest, FieldOfViewFollowsSpeedAndBoost) {
    Make();
    struct Case {
        const char* what;
        float speed, maxSpeed;
        bool boost;
        int steps;
        float fov;
    } cases[] = {
        {"standstill", 0.0f, 180.0f, false, 1, 65.0f},
        {"half speed", 90.0f, 180.0f, false, 1, 67.5f},
        {"full speed", 180.0f, 180.0f, false, 1, 70.0f},
        {"past full speed", 400.0f, 180.0f, false, 1, 70.0f},
        {"reversing", -30.0f, 180.0f, false, 1, 65.0f},
        {"boost held 0.5 s at full speed", 180.0f, 180.0f, true, 25, 75.0f},
        {"boost held long", 180.0f, 180.0f, true, 100, 75.0f},
        {"boost at standstill", 0.0f, 180.0f, true, 25, 65.0f},
    };
    for (const Case& c : cases) {
        // The boost part is carried from call to call, so each case has to start from zero.
        seat->boostFieldOfView = 0.0f;
        for (int i = 0; i < c.steps; ++i) seat->UpdateFieldOfView(c.speed, c.maxSpeed, c.boost, STEP);
        EXPECT_NEAR(view->fieldOfView, c.fov, 1e-3f) << c.what;
    }
    // Half a second of boost is 5 degrees; letting go drains it at the same rate.
    for (int i = 0; i < 10; ++i) seat->UpdateFieldOfView(180.0f, 180.0f, false, STEP);
    // The standstill case before this still charged the boost to 5, although the view did not show
    // it. Ten steps of 0.02 s at 10 degrees per second take off 2, which leaves 3.
    EXPECT_NEAR(seat->boostFieldOfView, 3.0f, 1e-4f);

    // A car without a top speed keeps the view it had, whatever its speed reads.
    seat->UpdateFieldOfView(90.0f, 180.0f, false, STEP);
    const float before = view->fieldOfView;
    // Dividing by a top speed of zero would give NaN for speed 0 and infinity for the others, and
    // a NaN would then stay in the camera.
    for (float speed : {0.0f, 50.0f, -10.0f}) {
        seat->UpdateFieldOfView(speed, 0.0f, false, STEP);
        EXPECT_FLOAT_EQ(view->fieldOfView, before) << speed;
        EXPECT_TRUE(std::isfinite(view->fieldOfView));
    }

    // With the speed effect off the view goes to the initial angle at once, even at full speed
    // with boost held.
    seat->enableSpeedBasedFOV = false;
    seat->initialFieldOfView = 52.0f;
    seat->UpdateFieldOfView(180.0f, 180.0f, true, STEP);
    EXPECT_FLOAT_EQ(view->fieldOfView, 52.0f);
}

// A unit of mouse input turns the view 4 degrees per ApplyLook call, with no time factor, and both
// axes stop at 60 degrees. The vertical axis is inverted: five frames of mouseY -1 give a pitch of
// +20.
TEST_F(InteriorCameraTest, LookOffsetsStopAtTheirLimitsAndLookAheadAddsToTheYaw) {
    Make();
    struct Case {
        const char* what;
        float mouseX, mouseY;
        int frames;
        float pitch, yaw;  // offsets after the frames
    } cases[] = {
        {"a small drag right", 2.0f, 0.0f, 1, 0.0f, 8.0f},
        {"dragging far right", 5.0f, 0.0f, 10, 0.0f, 60.0f},
        {"dragging far left", -5.0f, 0.0f, 40, 0.0f, -60.0f},
        {"dragging up", 0.0f, 5.0f, 10, -60.0f, 0.0f},
        {"dragging down", 0.0f, -1.0f, 5, 20.0f, 0.0f},
        {"down and right", 3.0f, -3.0f, 20, 60.0f, 60.0f},
    };
    for (const Case& c : cases) {
        // The offsets add up over calls, so without this a case would begin where the previous
        // drag ended.
        seat->mouseXRotation = seat->mouseYRotation = 0.0f;
        seat->mouseX = c.mouseX;
        seat->mouseY = c.mouseY;
        Vec3 look(0.0f);
        for (int i = 0; i < c.frames; ++i) look = seat->ApplyLook(false);
        EXPECT_FLOAT_EQ(seat->mouseXRotation, c.pitch) << c.what;
        EXPECT_FLOAT_EQ(seat->mouseYRotation, c.yaw) << c.what;
        EXPECT_EQ(look, Vec3(c.pitch, c.yaw, 0.0f)) << c.what;
    }

    // Full steering eases the look-ahead to 15 degrees on top of the 60 of the drag.
    for (int i = 0; i < 120; ++i) seat->UpdateLookAhead(1.0f, DT);
    EXPECT_NEAR(seat->currentLookAheadY, 15.0f, 1e-3f);
    seat->mouseX = 5.0f;
    seat->mouseY = 0.0f;
    // The last case left the drag at 60, and a further push right keeps it there. The limit
    // applies to the drag alone, which is why the sum may reach 75.
    EXPECT_NEAR(seat->ApplyLook(false).y, 75.0f, 1e-3f);
    // One frame moves a twelfth of the way at 60 frames per second; a long frame no further
    // than the goal.
    seat->currentLookAheadY = 0.0f;
    seat->UpdateLookAhead(-1.0f, DT);
    EXPECT_NEAR(seat->currentLookAheadY, -15.0f / 12.0f, 1e-4f);
    // Two seconds would give a fraction of 10; it is held at 1, or the look-ahead would shoot far
    // past -15.
    seat->UpdateLookAhead(-1.0f, 2.0f);
    EXPECT_FLOAT_EQ(seat->currentLookAheadY, -15.0f);

    // R: this frame still shows the offsets, the next starts from the centre.
    seat->mouseX = seat->mouseY = 0.0f;
    seat->mouseXRotation = 30.0f;
    seat->mouseYRotation = -45.0f;
    // The look-ahead is still -15 from the step above, so the yaw is -45 - 15 = -60. The reset
    // clears only the drag offsets and comes after the result has been formed.
    EXPECT_EQ(seat->ApplyLook(true), Vec3(30.0f, -60.0f, 0.0f));
    EXPECT_EQ(seat->mouseXRotation, 0.0f);
    EXPECT_EQ(seat->mouseYRotation, 0.0f);
}

// Yaw follows the slide up to 5 degrees and roll up to 15, and a key adds 250 to the yaw. A slide
// of 10 with Q held gives 5 - 250 = -245 and a roll of 10. Switching the tilt off removes the
// slide from both angles but leaves the keys working.
TEST_F(InteriorCameraTest, HeadGoalLeansWithTheSlideAndSwingsWithQAndE) {
    Make();
    struct Case {
        float slide;
        bool q, e, tilt;
        float yaw, roll;
    } cases[] = {
        {0.0f, false, false, true, 0.0f, 0.0f},      {3.0f, false, false, true, 3.0f, 3.0f},
        {-8.0f, false, false, true, -5.0f, -8.0f},   {40.0f, false, false, true, 5.0f, 15.0f},
        {-40.0f, false, false, true, -5.0f, -15.0f}, {0.0f, false, true, true, 250.0f, 0.0f},
        {0.0f, true, false, true, -250.0f, 0.0f},    {0.0f, true, true, true, 250.0f, 0.0f},  // E wins
        {10.0f, true, false, true, -245.0f, 10.0f},  {10.0f, false, false, false, 0.0f, 0.0f},
        {-30.0f, true, false, false, -250.0f, 0.0f}, {NAN, false, false, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        seat->enableTiltEffect = c.tilt;
        // The comparison is exact, so the NaN row also proves that an undefined slide turns into
        // plain zeros before it can reach the head's rotation.
        EXPECT_EQ(seat->HeadGoal(c.slide, c.q, c.e), Vec3(0.0f, c.yaw, c.roll))
            << c.slide << " q " << c.q << " e " << c.e << " tilt " << c.tilt;
    }
}

TEST_F(InteriorCameraTest, TheCameraTakesTheSeatOnceWithTheStoredCarsBodyAngle) {
    // The store has to be filled before Make, since the spawn reads which car is chosen and
    // whether it is owned. Different angles for the two cars show which entry was used.
    engine.store().SetInt("Vehicle", 1);
    engine.store().SetInt("Lock Vehicle 1", 1);
    engine.store().SetFloat("Angle Vehicle 0", 7.0f);
    engine.store().SetFloat("Angle Vehicle 1", -3.0f);
    Make();
    ASSERT_NE(Interior(), nullptr);
    EXPECT_NE(manager->spawnedVehicle.Get()->Find("Body of Car B"), nullptr);
    // No frame has run yet, so the rig has not picked up the interior point by itself; the direct
    // call below needs it.
    seat->interiorTransform = manager->interior;

    ASSERT_TRUE(seat->PlaceInSeat());
    EXPECT_EQ(rig->transform().parent(), &Interior()->transform());
    // Parented with a zero offset, the camera sits exactly on the interior point, and from then on
    // the parent carries it along.
    EXPECT_EQ(rig->transform().localPosition(), Vec3(0.0f));
    const Vec3 euler = rig->transform().localEulerDegrees();
    EXPECT_NEAR(Signed(euler.x), -3.0f, 1e-3f) << "car 1's angle, not car 0's";
    EXPECT_NEAR(Signed(euler.y), 0.0f, 1e-3f);
    EXPECT_NEAR(Signed(euler.z), 0.0f, 1e-3f);

    // Seated once: a later angle or a second call moves nothing.
    engine.store().SetFloat("Angle Vehicle 1", 9.0f);
    EXPECT_FALSE(seat->PlaceInSeat());
    EXPECT_NEAR(Signed(rig->transform().localEulerDegrees().x), -3.0f, 1e-3f);

    // The car moves and turns; the seated camera goes with it.
    manager->target.Get()->transform().SetPositionAndRotation({5.0f, 0.0f, 8.0f},
                                                              QuatFromEuler({0.0f, 90.0f, 0.0f}));
    // A full frame runs the rig's own update too, which must not seat the camera anew or pull it
    // away from the moved car.
    Frames(1);
    EXPECT_EQ(rig->transform().parent(), &Interior()->transform());
    EXPECT_LT(glm::distance(rig->transform().position(), Interior()->transform().position()), 1e-4f);
}

TEST_F(InteriorCameraTest, AStoredCarThatIsNotDrivenLendsTheSeatNoAngle) {
    // Car 1 is stored but not bought: the scene drives car 0, and the seat wears car 0's angle.
    engine.store().SetInt("Vehicle", 1);
    // The angles differ in sign and size, so reading the angle by the stored number instead of the
    // driven car would show up as -3.
    engine.store().SetFloat("Angle Vehicle 0", 7.0f);
    engine.store().SetFloat("Angle Vehicle 1", -3.0f);
    Make();
    ASSERT_NE(manager->spawnedVehicle.Get()->Find("Body of Car A"), nullptr);
    seat->interiorTransform = manager->interior;
    ASSERT_TRUE(seat->PlaceInSeat());
    EXPECT_NEAR(Signed(rig->transform().localEulerDegrees().x), 7.0f, 1e-3f);
}

TEST_F(InteriorCameraTest, WithoutAnInteriorPointTheCameraStaysWhereItIs) {
    withInterior = false;
    Make();
    rig->transform().SetPosition({1.0f, 2.0f, 3.0f});
    // Full steering would move the look-ahead within the first frame, so a value still at zero
    // shows that the update stopped before that step.
    car->steerInput = 1.0f;
    Frames(3);
    EXPECT_EQ(rig->transform().parent(), nullptr);
    EXPECT_EQ(rig->transform().position(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(seat->currentLookAheadY, 0.0f) << "the whole frame step waits for the interior point";
    EXPECT_FALSE(seat->PlaceInSeat());
}

TEST_F(InteriorCameraTest, SteeringMouseAndResetTurnTheSeatedView) {
    Make();
    Input& input = engine.Module<Input>();
    car->steerInput = 1.0f;
    // Two and a half seconds: the first frames seat the camera, the rest let the look-ahead settle
    // at its goal for full steering.
    Frames(150);
    ASSERT_EQ(rig->transform().parent(), &Interior()->transform());
    EXPECT_NEAR(Signed(rig->transform().localEulerDegrees().y), 15.0f, 0.01f) << "look-ahead";

    // The delta is fed in without the button held, and must neither turn the view now nor be saved
    // up for when the button goes down.
    input.AddMouseDelta({100.0f, 0.0f});
    Frames(1);
    EXPECT_FLOAT_EQ(seat->mouseYRotation, 0.0f) << "no look without the right button";
    input.SetMouseButton(1, true);
    // Ten units a frame make 40 degrees, so the yaw reaches its limit in the second frame; four
    // units make 16, so the pitch gets there in the fourth.
    for (int i = 0; i < 5; ++i) {
        input.AddMouseDelta({100.0f, 40.0f});  // 10 and 4 units a frame
        Frames(1);
    }
    EXPECT_FLOAT_EQ(seat->mouseYRotation, 60.0f);
    EXPECT_FLOAT_EQ(seat->mouseXRotation, -60.0f);
    EXPECT_NEAR(Signed(rig->transform().localEulerDegrees().y), 75.0f, 0.05f);
    input.SetMouseButton(1, false);

    input.SetKey("r", true);
    // The offsets are cleared during this frame, but the camera still shows the old view; only the
    // following frame turns it back to the look-ahead alone.
    Frames(1);
    input.SetKey("r", false);
    EXPECT_EQ(seat->mouseXRotation, 0.0f);
    EXPECT_EQ(seat->mouseYRotation, 0.0f);
    Frames(1);
    EXPECT_NEAR(Signed(rig->transform().localEulerDegrees().y), 15.0f, 0.05f);
    EXPECT_NEAR(Signed(rig->transform().localEulerDegrees().x), 0.0f, 0.05f);

    seat->mouseYRotation = 20.0f;
    // Disabling the rig object clears the drag, so the view starts centred the next time this
    // camera is shown.
    rig->SetActive(false);
    EXPECT_EQ(seat->mouseYRotation, 0.0f) << "switching away centres the look";
}

TEST_F(InteriorCameraTest, TouchLookReadsTheTouchAxesAndKeepsTheLastInputWithoutThem) {
    Make();
    manager->mobileController = true;
    seat->mouseX = 0.5f;  // no touch reader yet: this input stands every frame
    Frames(10);
    EXPECT_FLOAT_EQ(seat->mouseYRotation, 10 * 0.5f * 4.0f);

    SceneObject* look = engine.CreateObject("Touch Look");
    auto* touch = look->AddComponent<game::TouchInputController>();
    touch->touchArea = game::TouchInputController::TouchArea::FullScreen;
    manager->touchManager = touch;
    seat->mouseYRotation = 0.0f;
    Input& input = engine.Module<Input>();
    // The finger needs a frame of its own to set the starting point; the moves after it are
    // measured from there.
    input.TouchDown(0, {600.0f, 300.0f});
    Frames(1);
    float sum = 0.0f;
    for (int i = 1; i <= 6; ++i) {
        input.TouchMove(0, {600.0f + 40.0f * static_cast<float>(i), 300.0f});
        Frames(1);
        EXPECT_FLOAT_EQ(seat->mouseX, touch->GetTouchAxis("Mouse X"));
        sum += seat->mouseX;
    }
    EXPECT_GT(sum, 0.0f) << "the finger moved right";
    // The axis is summed as the rig read it, because its scale belongs to the touch reader. The
    // equality holds only while the sum stays below 15, where the yaw would meet its 60 degree
    // limit.
    EXPECT_NEAR(seat->mouseYRotation, 4.0f * sum, 1e-4f);
    input.TouchUp(0, {840.0f, 300.0f});
    // With a reader present, lifting the finger brings the input back to zero; it is not held as
    // in the first part, where no reader was set.
    Frames(2);
    EXPECT_FLOAT_EQ(seat->mouseX, 0.0f) << "a lifted finger reads no look";
}

TEST_F(InteriorCameraTest, HeadLeansWithTheSlideAndSwingsWhileQOrEIsHeld) {
    Make();
    Input& input = engine.Module<Input>();
    RigidBody* body = manager->target.Get()->GetComponent<RigidBody>();
    ASSERT_NE(body, nullptr);
    // The car has not been turned since it was spawned, and its controller is off, so it keeps
    // drifting sideways while the head eases toward its goal.
    body->SetVelocity({6.0f, 0.0f, 0.0f});  // sliding to the right in the car's axes
    Frames(180);
    Vec3 head = Interior()->transform().localEulerDegrees();
    EXPECT_GT(Signed(head.z), 1.0f) << "leans toward the slide";
    EXPECT_GT(Signed(head.y), 1.0f) << "and turns with it";
    EXPECT_LT(Signed(head.y), 5.0f);

    // The body is still sliding, so a return to zero comes from the switch and not from the car
    // having stopped.
    seat->enableTiltEffect = false;
    Frames(300);
    head = Interior()->transform().localEulerDegrees();
    EXPECT_NEAR(Signed(head.z), 0.0f, 0.05f);
    EXPECT_NEAR(Signed(head.y), 0.0f, 0.05f);

    // The swing still works without the tilt; E's goal of +250 is 110 degrees round to the
    // left, Q's the same to the right, and with both held E wins.
    input.SetKey("e", true);
    // The head eases toward its goal, so the check asks for a clear turn to the left and not for
    // the full 110 degrees.
    Frames(180);
    const float left = Signed(Interior()->transform().localEulerDegrees().y);
    EXPECT_LT(left, -20.0f);
    input.SetKey("q", true);
    // If the two keys cancelled out or Q took over, one second would move the head well away from
    // the angle it had settled at.
    Frames(60);
    EXPECT_NEAR(Signed(Interior()->transform().localEulerDegrees().y), left, 0.5f) << "E wins";
    input.SetKey("e", false);
    Frames(240);
    EXPECT_GT(Signed(Interior()->transform().localEulerDegrees().y), 20.0f);
    input.SetKey("q", false);
    Frames(300);
    EXPECT_NEAR(Signed(Interior()->transform().localEulerDegrees().y), 0.0f, 0.1f);
}
