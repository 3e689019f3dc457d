/*
 * Checks how rigid bodies respond to drag, forces, frozen axes, teleports, kinematic pushing,
 * interpolation, sleep and fast collisions. Small builders make balls, boxes and static blocks; a
 * test then sets velocities or adds forces, steps the engine and compares the result with a hand
 * calculation. Steps are 0.02 s long, and many expected values have that figure built in. Two
 * components hook into the physics step itself, to observe poses there or to destroy an object in
 * the middle of a frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace eng;
using namespace physics_test;

namespace {

// A free ball far above the test ground, with or without gravity.
RigidBody* MakeBall(Engine& engine, const Vec3& at, float mass = 2.0f, bool gravity = false,
                    float radius = 0.5f) {
    engine.BeginBatch();
    SceneObject* o = engine.CreateObject("Ball");
    o->transform().SetPosition(at);
    auto* body = o->AddComponent<RigidBody>();
    body->SetMass(mass);
    body->SetUseGravity(gravity);
    // Any drag left on the spin would blur the comparisons with exact angular speeds.
    body->angularDrag = 0.0f;
    o->AddComponent<SphereCollider>()->SetRadius(radius);
    engine.EndBatch();
    return body;
}

// A dynamic box that keeps the default gravity and drag; tests that need clean motion switch these
// off themselves.
RigidBody* MakeBox(Engine& engine, const Vec3& at, const Vec3& size, float mass = 10.0f) {
    engine.BeginBatch();
    SceneObject* o = engine.CreateObject("Box");
    o->transform().SetPosition(at);
    auto* body = o->AddComponent<RigidBody>();
    body->SetMass(mass);
    o->AddComponent<BoxCollider>()->SetSize(size);
    engine.EndBatch();
    return body;
}

// No rigid body is added, so the box stays where it is put. The object is returned, not the
// collider, so that a test can destroy it.
SceneObject* MakeStaticBox(Engine& engine, const Vec3& at, const Vec3& size, const char* name = "Block") {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(at);
    o->AddComponent<BoxCollider>()->SetSize(size);
    return o;
}

class RigidBodyTest : public ::testing::Test, public PhysicsTest {};

// Fifty metres up, so a body here meets nothing during the short tests.
const Vec3 HIGH{0.0f, 50.0f, -100.0f};

}  // namespace

// A drag value and the number of 0.02 s steps it is applied for.
struct DragCase {
    float drag;
    int steps;
};

TEST_F(RigidBodyTest, DragScalesTheVelocityEveryStep) {
    const DragCase cases[] = {{0.0f, 10}, {2.0f, 1}, {2.0f, 10}, {10.0f, 5}, {60.0f, 1}};
    for (const DragCase& c : cases) {
        RigidBody* ball = MakeBall(engine, HIGH);
        ball->drag = c.drag;
        ball->angularDrag = c.drag;
        ball->SetVelocity(Vec3(10.0f, 0.0f, 0.0f));
        ball->SetAngularVelocity(Vec3(0.0f, 5.0f, 0.0f));
        Simulate(engine, 0.02f * static_cast<float>(c.steps));
        // Each step multiplies the speed by 1 - drag * 0.02. Drag 10 over 5 steps leaves 0.8^5 =
        // 0.33, so 10 m/s falls to 3.3. Drag 60 would make the factor -0.2; it is held at 0, so
        // the body stops instead of reversing.
        float keep = std::pow(std::max(0.0f, 1.0f - c.drag * 0.02f), static_cast<float>(c.steps));
        EXPECT_NEAR(ball->velocity().x, 10.0f * keep, 1e-3f) << c.drag;
        EXPECT_NEAR(ball->angularVelocity().y, 5.0f * keep, 1e-3f) << c.drag;
        engine.Destroy(&ball->object());
        engine.Frame(0.0f);
    }
}

TEST_F(RigidBodyTest, AngularSpeedIsClampedToItsLimit) {
    RigidBody* ball = MakeBall(engine, HIGH);
    ball->maxAngularVelocity = 1.0f;
    ball->SetAngularVelocity(Vec3(3.0f, 4.0f, 0.0f));
    engine.Frame(0.02f);
    EXPECT_NEAR(glm::length(ball->angularVelocity()), 1.0f, 1e-4f);
    // The clamp must shorten the spin without turning its axis: (3, 4, 0) has length 5 and becomes
    // (0.6, 0.8, 0), still in the ratio 0.75.
    EXPECT_NEAR(ball->angularVelocity().x / ball->angularVelocity().y, 0.75f, 1e-3f);
}

struct ModeCase {
    ForceMode mode;
    float linear;   // expected change of speed from a push of 10 (N, m/s^2, N·s, m/s) on 2 kg
    float angular;  // and of spin from a twist of 1 on a 2 kg ball of radius 0.5 (I = 0.2)
};

TEST_F(RigidBodyTest, ForceModesChangeVelocityByTheirMeaning) {
    // Force is divided by mass and spread over the step, 10 / 2 * 0.02 = 0.1 m/s. Acceleration
    // skips the mass, impulse skips the time, and a velocity change skips both. Spin follows the
    // same pattern with the inertia of 0.2 in place of the mass.
    const ModeCase cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * 0.02f, 1.0f / 0.2f * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f, 1.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2.0f, 1.0f / 0.2f},
        {ForceMode::VelocityChange, 10.0f, 1.0f},
    };
    for (const ModeCase& c : cases) {
        RigidBody* ball = MakeBall(engine, HIGH);
        engine.Frame(0.02f);  // in the world
        ball->AddForce(Vec3(10.0f, 0.0f, 0.0f), c.mode);
        ball->AddTorque(Vec3(0.0f, 1.0f, 0.0f), c.mode);
        engine.Frame(0.02f);
        EXPECT_NEAR(ball->velocity().x, c.linear, 1e-4f) << static_cast<int>(c.mode);
        EXPECT_NEAR(ball->angularVelocity().y, c.angular, 1e-3f) << static_cast<int>(c.mode);
        // A solid sphere has inertia 0.4 * m * r² = 0.4 * 2 * 0.25 = 0.2, the figure the expected
        // spins rely on.
        EXPECT_NEAR(ball->inertiaTensor().y, 0.2f, 1e-4f);
        engine.Destroy(&ball->object());
        engine.Frame(0.0f);
    }
}

TEST_F(RigidBodyTest, RelativeForcesUseTheBodysOwnAxes) {
    RigidBody* ball = MakeBall(engine, HIGH);
    ball->transform().SetRotation(AngleAxis(90.0f, kUp));  // own forward is world right
    engine.Frame(0.02f);
    ball->AddRelativeForce(Vec3(0.0f, 0.0f, 1.0f), ForceMode::VelocityChange);
    ball->AddRelativeTorque(Vec3(1.0f, 0.0f, 0.0f), ForceMode::VelocityChange);  // own right is world back
    engine.Frame(0.02f);
    EXPECT_NEAR(ball->velocity().x, 1.0f, 1e-4f);
    EXPECT_NEAR(ball->velocity().z, 0.0f, 1e-4f);
    EXPECT_NEAR(ball->angularVelocity().z, -1.0f, 1e-3f);
}

TEST_F(RigidBodyTest, PushOffTheCentreOfMassSpinsTheBody) {
    RigidBody* box = MakeBox(engine, HIGH, Vec3(2.0f, 0.2f, 0.2f), 3.0f);
    box->SetUseGravity(false);
    box->angularDrag = 0.0f;
    // The box is 2 m long, so with its centre of mass at -0.5 the right end lies 1.5 m away from
    // it.
    box->SetCenterOfMass(Vec3(-0.5f, 0.0f, 0.0f));
    engine.Frame(0.02f);
    EXPECT_NEAR(box->worldCenterOfMass().x, HIGH.x - 0.5f, 1e-4f);
    // At the centre of mass: no spin.
    box->AddForceAtPosition(Vec3(0.0f, 0.0f, 3.0f), box->worldCenterOfMass(), ForceMode::Impulse);
    engine.Frame(0.02f);
    EXPECT_NEAR(glm::length(box->angularVelocity()), 0.0f, 1e-4f);
    // An impulse of 3 N·s on 3 kg gives 1 m/s.
    EXPECT_NEAR(box->velocity().z, 1.0f, 1e-4f);
    // At the far end: a yaw about the centre of mass.
    box->SetVelocity(Vec3(0.0f));
    box->AddForceAtPosition(Vec3(0.0f, 0.0f, 3.0f), box->worldCenterOfMass() + Vec3(1.5f, 0.0f, 0.0f),
                            ForceMode::Impulse);
    engine.Frame(0.02f);
    float spin = box->angularVelocity().y;
    EXPECT_LT(spin, -0.1f);  // pushing the right end forward turns the body left
    Vec3 farEnd = box->worldCenterOfMass() + Vec3(1.5f, 0.0f, 0.0f);
    // The velocity of a point is the body's velocity plus spin cross offset. For a spin about y
    // and an offset of 1.5 along x, that adds -1.5 * spin to z, which is positive here because the
    // spin is negative.
    EXPECT_NEAR(box->GetPointVelocity(farEnd).z, box->velocity().z - spin * 1.5f, 1e-3f);
}

TEST_F(RigidBodyTest, FrozenAxesDoNotMove) {
    RigidBody* ball = MakeBall(engine, HIGH);
    // Sideways movement and all rotation are locked, while z stays free to show that the push
    // really arrived.
    ball->SetFrozenAxes(FrozenAxes::PositionX | FrozenAxes::Rotation);
    engine.Frame(0.02f);
    ball->AddForce(Vec3(5.0f, 0.0f, 5.0f), ForceMode::VelocityChange);
    ball->AddTorque(Vec3(1.0f, 1.0f, 1.0f), ForceMode::VelocityChange);
    Simulate(engine, 0.5f);
    EXPECT_NEAR(ball->transform().position().x, HIGH.x, 1e-4f);
    // A push of 5 m/s for 0.5 s covers 2.5 m; the bound leaves some room.
    EXPECT_GT(ball->transform().position().z, HIGH.z + 2.0f);
    EXPECT_NEAR(glm::length(ball->angularVelocity()), 0.0f, 1e-5f);
}

TEST_F(RigidBodyTest, KinematicBodyFollowsItsTransformAndPushesOthers) {
    // Half a metre up, so that the 1 m cubes stand on the ground.
    const Vec3 ground(0.0f, 0.5f, -120.0f);
    RigidBody* pusher = MakeBox(engine, ground + Vec3(-3.0f, 0.0f, 0.0f), Vec3(1.0f), 50.0f);
    pusher->SetKinematic(true);
    RigidBody* crate = MakeBox(engine, ground, Vec3(1.0f), 5.0f);
    Simulate(engine, 0.5f);
    for (int i = 0; i < 100; ++i) {
        // The target advances 0.05 m a step, or 2.5 m/s, and ends at -3 + 0.05 * 99 = 1.95. The
        // pusher reaches the crate about halfway, when its centre is at -1 and the two faces meet.
        pusher->MovePosition(ground + Vec3(-3.0f + 0.05f * static_cast<float>(i), 0.0f, 0.0f));
        engine.Frame(0.02f);
    }
    EXPECT_NEAR(pusher->transform().position().x, ground.x + 1.95f, 1e-3f);
    // Gravity was never switched off for the pusher; a kinematic body simply does not fall.
    EXPECT_NEAR(pusher->transform().position().y, ground.y, 1e-4f);
    EXPECT_GT(crate->transform().position().x, ground.x + 2.5f);  // shoved ahead of it
}

TEST_F(RigidBodyTest, MovingTheTransformTeleportsAndKeepsVelocity) {
    RigidBody* ball = MakeBall(engine, HIGH);
    ball->SetVelocity(Vec3(0.0f, 0.0f, 3.0f));
    engine.Frame(0.02f);
    ball->transform().SetPosition(HIGH + Vec3(10.0f, 0.0f, 0.0f));
    engine.Frame(0.02f);
    EXPECT_NEAR(ball->transform().position().x, HIGH.x + 10.0f, 1e-4f);
    // The teleport also put z back to its starting value, so only the single step after it counts:
    // 3 m/s * 0.02 s = 0.06 m.
    EXPECT_NEAR(ball->transform().position().z, HIGH.z + 0.06f, 1e-3f);
    EXPECT_NEAR(ball->velocity().z, 3.0f, 1e-4f);
}

namespace {
// Records the largest gap seen, during physics steps, between the transform and the body's own
// position. With interpolation the transform shows a blended pose between steps, so the true pose
// has to be back in place before components run.
struct StepProbe : Component {
    RigidBody* body = nullptr;
    float worst = 0.0f;
    void OnPhysicsStep() override {
        worst = std::max(worst, glm::length(transform().position() - body->position()));
    }
};
}  // namespace

TEST_F(RigidBodyTest, InterpolationShowsSmoothMotionBetweenStepsAndTheTruePoseInSteps) {
    RigidBody* smooth = MakeBall(engine, HIGH);
    smooth->interpolation = Interpolation::Interpolate;
    RigidBody* plain = MakeBall(engine, HIGH + Vec3(0.0f, 0.0f, 5.0f));
    auto* probe = smooth->object().AddComponent<StepProbe>();
    probe->body = smooth;
    smooth->SetVelocity(Vec3(10.0f, 0.0f, 0.0f));
    plain->SetVelocity(Vec3(10.0f, 0.0f, 0.0f));
    // Lets the interpolated motion become steady before the frames are compared.
    Simulate(engine, 0.2f);
    // 100 frames a second against 50 steps: the plain body jumps every other frame.
    std::vector<float> smoothMoves, plainMoves;
    float lastSmooth = smooth->transform().position().x, lastPlain = plain->transform().position().x;
    for (int i = 0; i < 20; ++i) {
        engine.Frame(0.01f);
        smoothMoves.push_back(smooth->transform().position().x - lastSmooth);
        plainMoves.push_back(plain->transform().position().x - lastPlain);
        lastSmooth = smooth->transform().position().x;
        lastPlain = plain->transform().position().x;
    }
    // 10 m/s over a 0.01 s frame is 0.1 m. The plain body instead moves 0.2 m in a frame that
    // contains a step and nothing in the next.
    for (float d : smoothMoves) EXPECT_NEAR(d, 0.1f, 0.005f);
    float plainLargest = 0.0f, plainSmallest = 1.0f;
    for (float d : plainMoves) {
        plainLargest = std::max(plainLargest, d);
        plainSmallest = std::min(plainSmallest, d);
    }
    EXPECT_NEAR(plainLargest, 0.2f, 0.005f);
    EXPECT_NEAR(plainSmallest, 0.0f, 0.005f);
    EXPECT_LT(probe->worst, 1e-4f);
}

namespace {
// Destroys its target from inside a physics step. The pointer is cleared straight away, so a
// second step in the same frame does not touch the object again.
struct Remover : Component {
    SceneObject* target = nullptr;
    void OnPhysicsStep() override {
        if (target) engine().Destroy(target);
        target = nullptr;
    }
};
}  // namespace

TEST_F(RigidBodyTest, ADestroyedObjectLeavesTheWorldBeforeTheNextStep) {
    const Vec3 spot(0.0f, 10.0f, -140.0f);
    SceneObject* shelf = MakeStaticBox(engine, spot, Vec3(2.0f, 0.2f, 2.0f), "Shelf");
    RigidBody* box = MakeBox(engine, spot + Vec3(0.0f, 0.6f, 0.0f), Vec3(1.0f));
    Simulate(engine, 1.0f);
    // The box must be resting on the shelf first, or the fall measured below would prove nothing.
    ASSERT_NEAR(box->velocity().y, 0.0f, 0.05f);
    auto* remover = engine.CreateObject("Remover")->AddComponent<Remover>();
    remover->target = shelf;
    engine.Frame(0.04f);  // two steps in one frame; the shelf is destroyed in the first
    // Two full steps of free fall, 2 * 9.81 * 0.02 = 0.39 m/s. Had the shelf held the box for even
    // the first step, only half of that would show.
    EXPECT_NEAR(box->velocity().y, -2.0f * 9.81f * 0.02f, 0.02f);
    // Straight down onto a corner of where the shelf was, clear of the falling box.
    EXPECT_FALSE(world().Raycast(spot + Vec3(0.9f, 1.0f, 0.9f), Vec3(0.0f, -1.0f, 0.0f), 1.5f));
}

TEST_F(RigidBodyTest, ARestingBodyWakesWhenPushed) {
    RigidBody* box = MakeBox(engine, Vec3(0.0f, 0.5f, -160.0f), Vec3(1.0f));
    // Long enough for the box to settle on the ground before it is pushed.
    Simulate(engine, 5.0f);
    box->AddForce(Vec3(0.0f, 0.0f, 4.0f), ForceMode::VelocityChange);
    engine.Frame(0.02f);
    // Somewhat below the 4 m/s that was added, to allow for friction with the ground during the
    // step.
    EXPECT_GT(box->velocity().z, 3.0f);
}

TEST_F(RigidBodyTest, ContinuousCollisionStopsFastBodiesAtThinWalls) {
    MakeStaticBox(engine, Vec3(0.0f, 30.0f, -170.0f), Vec3(4.0f, 4.0f, 0.1f), "Pane");
    for (CollisionDetection mode : {CollisionDetection::Discrete, CollisionDetection::Continuous}) {
        RigidBody* bullet = MakeBall(engine, Vec3(0.0f, 30.0f, -180.0f), 0.1f, false, 0.05f);
        bullet->SetCollisionDetection(mode);
        bullet->SetVelocity(Vec3(0.0f, 0.0f, 200.0f));  // 4 m a step against a 10 cm pane
        // Ten steps of 4 m carry an unhindered ball from -180 to about -140. Discrete detection
        // looks only at the end of each step, and positions such as -172 and -168 lie on either
        // side of the pane without touching it.
        Simulate(engine, 0.2f);
        float z = bullet->transform().position().z;
        if (mode == CollisionDetection::Continuous) {
            EXPECT_LT(z, -170.0f) << "stopped by the pane";
        } else {
            EXPECT_GT(z, -160.0f) << "tunnels through";
        }
        engine.Destroy(&bullet->object());
        engine.Frame(0.0f);
    }
}
