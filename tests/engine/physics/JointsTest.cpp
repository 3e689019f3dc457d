/*
 * Hangs crates from joints in mid-air and checks that they settle, turn, hold or break as simple
 * force balances predict. The six-axis tests lock every axis except the one under study, so the
 * expected offset is just weight or torque divided by spring stiffness. The hitch tests instead
 * couple two free bodies and follow the gap between their two anchor points over many frames.
 * Where a test loops over cases, it destroys its bodies before the next case, because all of them
 * start from the same spot.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestSupport.h"
#include "engine/physics/Joints.h"

using namespace eng;
using namespace physics_test;

namespace {

struct Body {
    SceneObject* object;
    RigidBody* body;
};

// The box is 0.5 m wide whatever the mass. Gravity is turned off by tests where weight would
// disturb the quantity they measure.
Body Crate(Engine& engine, const Vec3& at, float mass, bool gravity = true) {
    SceneObject* o = engine.CreateObject("Crate");
    o->transform().SetPosition(at);
    auto* body = o->AddComponent<RigidBody>();
    body->SetMass(mass);
    body->SetUseGravity(gravity);
    o->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f));
    return {o, body};
}

// A joint that leaves only the vertical axis to the test.
SixAxisJoint* Slider(SceneObject* o) {
    auto* j = o->AddComponent<SixAxisJoint>();
    j->xMotion = j->zMotion = JointMotion::Locked;
    j->angularXMotion = j->angularYMotion = j->angularZMotion = JointMotion::Locked;
    j->yMotion = JointMotion::Free;
    return j;
}

// Applies its torque again on every step, which makes it a steady load. The body must be set
// before the first step, as it is used without a null check.
struct Twist : Component {
    RigidBody* body = nullptr;
    Vec3 torque{0.0f};
    void OnPhysicsStep() override { body->AddTorque(torque); }
};

class JointsTest : public ::testing::Test, public PhysicsTest {};

// High enough that crates held by a joint or free of gravity stay clear of the asphalt.
const Vec3 AIR{0.0f, 20.0f, -100.0f};
constexpr float G = 9.81f;

}  // namespace

struct DriveCase {
    float spring, target;
};

TEST_F(JointsTest, LinearDriveHoldsTheBodyWhereSpringTargetAndWeightBalance) {
    const DriveCase cases[] = {{20000.0f, 0.0f}, {5000.0f, 0.0f}, {20000.0f, 0.1f}};
    for (const DriveCase& c : cases) {
        Body b = Crate(engine, AIR, 100.0f);
        SixAxisJoint* j = Slider(b.object);
        // The damper is 2 * 0.7 * sqrt(k * m), a damping ratio of 0.7, so the crate settles well
        // within the 4 s. For k = 20000 and 100 kg that is about 1980.
        j->yDrive = {c.spring, 2.0f * 0.7f * std::sqrt(c.spring * 100.0f)};
        j->targetPosition = Vec3(0.0f, c.target, 0.0f);
        Simulate(engine, 4.0f);
        // At rest the spring force equals the weight of 981 N. A spring of 20000 sags 0.049 m, one
        // of 5000 sags 0.196 m, and a target of 0.1 with the stiff spring ends at +0.051 m.
        float expected = c.target - 100.0f * G / c.spring;
        Vec3 p = b.object->transform().position();
        EXPECT_NEAR(p.y - AIR.y, expected, 0.03f * std::abs(expected) + 1e-3f) << c.spring << " " << c.target;
        EXPECT_NEAR(j->currentOffset().y, expected, 0.03f * std::abs(expected) + 1e-3f);
        EXPECT_NEAR(p.x, AIR.x, 1e-3f);
        EXPECT_NEAR(p.z, AIR.z, 1e-3f);
        engine.Destroy(b.object);
        engine.Frame(0.0f);
    }
}

TEST_F(JointsTest, ADriveCappedByItsMaximumForceLetsTheBodyDown) {
    Body b = Crate(engine, AIR, 100.0f);
    SixAxisJoint* j = Slider(b.object);
    // The limit gives the sinking crate a place to stop, so the test can check a resting offset
    // instead of a fall.
    j->yMotion = JointMotion::Limited;
    j->linearLimit.limit = 0.5f;
    j->yDrive = {20000.0f, 2000.0f, 500.0f};  // half the weight
    Simulate(engine, 3.0f);
    // Uncapped it would hold the crate 5 cm down; capped it gives way down to the limit.
    EXPECT_NEAR(b.object->transform().position().y - AIR.y, -0.5f, 0.02f);
}

struct LimitCase {
    float limitSpring;
};

TEST_F(JointsTest, LimitsStopTheBodyHardOrSoftly) {
    for (float spring : {0.0f, 10000.0f, 40000.0f}) {
        Body b = Crate(engine, AIR, 100.0f);
        SixAxisJoint* j = Slider(b.object);
        j->yMotion = JointMotion::Limited;
        j->linearLimit.limit = 0.05f;
        // A spring of zero makes the limit hard. Otherwise the damper is critical, 2 * sqrt(k *
        // m), or 2000 for k = 10000, so the crate does not bounce on the limit.
        j->linearLimitSpring = {spring, spring > 0.0f ? 2.0f * std::sqrt(spring * 100.0f) : 0.0f};
        Simulate(engine, 4.0f);
        // A soft limit gives by weight over spring beyond its edge: 981 / 10000 puts the crate at
        // -0.148 m and 981 / 40000 at -0.075 m. A hard one holds it at -0.05 m.
        float expected = -0.05f - (spring > 0.0f ? 100.0f * G / spring : 0.0f);
        EXPECT_NEAR(b.object->transform().position().y - AIR.y, expected, 0.005f + 0.03f * std::abs(expected))
            << spring;
        engine.Destroy(b.object);
        engine.Frame(0.0f);
    }
}

TEST_F(JointsTest, AngularDriveTurnsByTorqueOverSpring) {
    Body b = Crate(engine, AIR, 50.0f, false);
    auto* j = b.object->AddComponent<SixAxisJoint>();
    j->xMotion = j->yMotion = j->zMotion = JointMotion::Locked;
    j->angularYMotion = j->angularZMotion = JointMotion::Locked;
    j->angularXMotion = JointMotion::Free;
    j->angularXDrive = {1000.0f, 100.0f};
    auto* twist = b.object->AddComponent<Twist>();
    twist->body = b.body;
    // Against a spring of 1000 per radian, a torque of 100 balances at 100 / 1000 = 0.1 rad.
    twist->torque = Vec3(100.0f, 0.0f, 0.0f);
    Simulate(engine, 4.0f);
    Quat q = b.object->transform().rotation();
    // For a turn about x alone the quaternion holds sin and cos of half the angle in x and w,
    // hence the factor of two.
    float angle = 2.0f * std::atan2(q.x, q.w);
    EXPECT_NEAR(angle, 0.1f, 0.01f);
    EXPECT_NEAR(glm::length(b.object->transform().position() - AIR), 0.0f, 1e-3f);
}

TEST_F(JointsTest, HitchKeepsTheTrailerOnTheBallAndBreaksPastItsForce) {
    Body truck = Crate(engine, AIR, 1000.0f, false);
    Body trailer = Crate(engine, AIR + Vec3(0.0f, 0.0f, -2.0f), 500.0f, false);
    auto* hitch = trailer.object->AddComponent<HitchJoint>();
    hitch->connectedBody = truck.body;
    hitch->anchor = Vec3(0.0f, 0.0f, 1.0f);  // a metre ahead of the trailer, between the two
    engine.Frame(0.02f);
    // Only the truck is given speed, so any movement of the trailer has to come through the hitch.
    truck.body->SetVelocity(Vec3(3.0f, 0.0f, 5.0f));
    float worst = 0.0f;
    for (int i = 0; i < 100; ++i) {
        engine.Frame(0.02f);
        Vec3 ball = trailer.object->transform().TransformPoint(Vec3(0.0f, 0.0f, 1.0f));
        Vec3 onTruck = truck.object->transform().TransformPoint(Vec3(0.0f, 0.0f, -1.0f));
        // Keeps the largest gap of all frames, as a joint that stretches and recovers would pass a
        // check made only at the end.
        worst = std::max(worst, glm::length(ball - onTruck));
    }
    EXPECT_LT(worst, 0.01f);
    EXPECT_GT(glm::length(trailer.object->transform().position() - (AIR + Vec3(0.0f, 0.0f, -2.0f))), 5.0f);
    EXPECT_FALSE(hitch->broken());

    hitch->breakForce = 1000.0f;
    hitch->SetEnabled(false);  // takes the new limit when it forms again
    hitch->SetEnabled(true);
    engine.Frame(0.02f);
    // A sudden 20 m/s loads the hitch within one step. With the bodies in line, the reduced mass
    // of 333 kg over 0.02 s means a force of about 333 kN against the limit of 1000 N.
    truck.body->AddForce(Vec3(0.0f, 0.0f, 20.0f), ForceMode::VelocityChange);
    engine.Frame(0.02f);
    EXPECT_TRUE(hitch->broken());
    // Broken, the hitch no longer holds them together (coupled, the centres stay 2 m apart).
    truck.body->AddForce(Vec3(0.0f, 0.0f, 10.0f), ForceMode::VelocityChange);
    Simulate(engine, 0.5f);
    EXPECT_GT(glm::length(truck.object->transform().position() - trailer.object->transform().position()),
              4.0f);
}

TEST_F(JointsTest, HitchStaysOnTheBallWhenEitherBodyMovesItsCentreOfMassAfterCoupling) {
    // A car sets its centre of mass before its first frame, usually after the joint has formed.
    for (bool trailerSide : {false, true}) {
        SCOPED_TRACE(trailerSide ? "trailer's centre moved" : "truck's centre moved");
        Body truck = Crate(engine, AIR, 1000.0f, false);
        Body trailer = Crate(engine, AIR + Vec3(0.0f, 0.0f, -2.0f), 500.0f, false);
        auto* hitch = trailer.object->AddComponent<HitchJoint>();
        hitch->connectedBody = truck.body;
        hitch->anchor = Vec3(0.0f, 0.0f, 1.0f);
        hitch->swingLimit = 60.0f;
        // The joint forms in this frame, before the centre of mass moves. Moving the centre
        // earlier would not exercise the case.
        engine.Frame(0.02f);
        (trailerSide ? trailer : truck).body->SetCenterOfMass(Vec3(0.0f, -0.6f, 0.2f));
        float worst = 0.0f;
        for (int i = 0; i < 50; ++i) {
            engine.Frame(0.02f);
            // The anchor belongs to the object, not to its centre of mass. A hitch still measuring
            // from the old centre would be off by the shift, about 0.63 m.
            Vec3 ball = trailer.object->transform().TransformPoint(Vec3(0.0f, 0.0f, 1.0f));
            Vec3 onTruck = truck.object->transform().TransformPoint(Vec3(0.0f, 0.0f, -1.0f));
            worst = std::max(worst, glm::length(ball - onTruck));
        }
        EXPECT_LT(worst, 0.01f);
        engine.Destroy(truck.object);
        engine.Destroy(trailer.object);
        engine.Frame(0.02f);
    }
}
