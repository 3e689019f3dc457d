// The stand-alone steer aid and the jointed suspension tuner.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicle/SteerHelper.h"
#include "game/vehicle/SuspensionTuner.h"

using game::SteerHelper;
using game::SuspensionTuner;

namespace {

// Tests two vehicle components on bare bodies, without a full car. Each test builds a small object
// tree in a batch, steps the engine by hand and reads the result from the rigid body or the joint.
// Gravity is off and no ground is made, so what changes between frames comes from the component or
// from values the test sets. The suspension fixture builds on the steer fixture and shares its
// engine, its body pointer and its log silencing.
constexpr float STEP = 0.02f;  // one frame, one physics step

class SteerHelperTest : public ::testing::Test {
  protected:
    void SetUp() override { eng::Log::SetEcho(false); }
    void TearDown() override { eng::Log::SetEcho(true); }

    // A free-flying body (no gravity, no drag) with the aid; optionally with a front wheel.
    SteerHelper* Make(bool markers, bool withWheel) {
        // The marker flag and the wheel are set before the batch closes, so the aid has them from
        // the start: the marker test finds its markers without running a frame.
        engine.BeginBatch();
        eng::SceneObject* o = engine.CreateObject("Body");
        o->transform().SetPosition(eng::Vec3(0.0f, 50.0f, 0.0f));
        body = o->AddComponent<eng::RigidBody>();
        body->SetMass(1000.0f);
        body->SetUseGravity(false);
        body->angularDrag = 0.0f;
        o->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(1.8f, 1.0f, 4.0f));
        auto* aid = o->AddComponent<SteerHelper>();
        aid->showDebugObjects = markers;
        if (withWheel) {
            eng::SceneObject* w = engine.CreateObject("Front Left", o);
            w->transform().SetLocalPosition(eng::Vec3(-0.8f, 0.0f, 1.3f));
            wheel = w->AddComponent<eng::PhysicsWheel>();
            aid->wheelCollider = wheel;
        }
        engine.EndBatch();
        return aid;
    }
    // Degrees from +z towards +x: a velocity along +z gives 0, and (10, 0, 10) gives 45.
    float VelocityHeading() const {
        eng::Vec3 v = body->velocity();
        return std::atan2(v.x, v.z) * eng::math::RAD2DEG;
    }

    eng::Engine engine;
    eng::RigidBody* body = nullptr;
    eng::PhysicsWheel* wheel = nullptr;
};

TEST_F(SteerHelperTest, TheVelocityFollowsAQuarterOfEachHeadingChange) {
    struct Case {
        float fromYaw, toYaw;
        float speed;         // m/s
        float velocityTurn;  // degrees the velocity turns in the step
    };
    // A quarter of +4 degrees is 1, and of -8 is -2. From 358 to 2 the turn is +4, not -356, so it
    // also gives 1. The last speed, 0.2 m/s, is 0.72 km/h and so under the threshold.
    const Case cases[] = {
        {0.0f, 4.0f, 10.0f, 1.0f},   {0.0f, -8.0f, 10.0f, -2.0f},
        {358.0f, 2.0f, 10.0f, 1.0f},  // across the 0/360 seam
        {0.0f, 30.0f, 10.0f, 0.0f},   // a jump, not a turn
        {0.0f, 4.0f, 0.2f, 0.0f},     // below 1 km/h nothing happens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromYaw << " -> " << c.toYaw << " at " << c.speed);
        // On the first pass there is no body yet. Later the pointer is stale from here until Make
        // replaces it, so nothing may use it in between.
        if (body) engine.Destroy(&body->object());
        engine.Frame(0.0f);
        Make(false, false);
        body->transform().SetRotation(eng::QuatFromEuler(eng::Vec3(0.0f, c.fromYaw, 0.0f)));
        // This step runs at 10 m/s in every case, so the slow case also has a remembered heading
        // and differs only in its speed during the second step.
        body->SetVelocity(eng::Vec3(0.0f, 0.0f, 10.0f));
        engine.Frame(STEP);  // moving, so the aid remembers this heading
        body->SetVelocity(eng::Vec3(0.0f, 0.0f, c.speed));
        // Removes any spin left from the first step, so the heading changes only by the rotation
        // set below.
        body->SetAngularVelocity(eng::Vec3(0.0f));
        body->transform().SetRotation(eng::QuatFromEuler(eng::Vec3(0.0f, c.toYaw, 0.0f)));
        engine.Frame(STEP);
        EXPECT_NEAR(VelocityHeading(), c.velocityTurn, 0.02f);
        EXPECT_NEAR(eng::Magnitude(body->velocity()), c.speed, 1e-3f) << "only the direction changes";
    }
}

TEST_F(SteerHelperTest, MarkersAreMadeOnlyWhenAsked) {
    SteerHelper* aid = Make(true, false);
    struct Expect {
        const char* name;
        eng::Vec3 at;
    };
    for (const Expect& e :
         {Expect{"Steering Direction", {1, 2, 0}}, Expect{"Velocity Direction", {-1, 2, 0}}}) {
        eng::SceneObject* m = body->object().Find(e.name);
        ASSERT_NE(m, nullptr) << e.name;
        EXPECT_EQ(m->transform().localPosition(), e.at);
        EXPECT_EQ(m->transform().localScale(), eng::Vec3(0.1f, 0.1f, 3.0f));
        EXPECT_NE(m->GetComponent<eng::MeshRenderer>(), nullptr);
        // The markers are for display: they have a mesh but take no part in contacts.
        EXPECT_EQ(m->GetComponent<eng::Collider>(), nullptr);
    }
    EXPECT_EQ(aid->_steeringVisualizer.Get(), body->object().Find("Steering Direction"));
    engine.Destroy(&body->object());
    engine.Frame(0.0f);
    Make(false, false);
    EXPECT_EQ(body->object().Find("Steering Direction"), nullptr);
}

TEST_F(SteerHelperTest, ASteeredWheelTurnsTheBodyTowardIt) {
    Make(true, true);
    engine.Frame(STEP);
    body->SetVelocity(eng::Vec3(0.0f, 0.0f, 10.0f));
    // The body hangs in the air, so the wheel has no ground to push against and the yaw has to
    // come from the aid.
    wheel->steerAngle = 20.0f;
    engine.Frame(STEP);
    // clamp(10, -10, 10) / 600 * 20 degrees * 0.1, to the right.
    EXPECT_NEAR(body->angularVelocity().y, 10.0f / 600.0f * 20.0f * 0.1f, 2e-3f);
}

class SuspensionTunerTest : public SteerHelperTest {
  protected:
    // With bodyOnParent the joint and the tuner sit on a child object, so the tuner has to find
    // the rigid body further up the tree. The joint parameter hides the member of the same name,
    // hence this->joint.
    SuspensionTuner* MakeTuner(bool joint, bool bodyOnParent) {
        engine.BeginBatch();
        eng::SceneObject* car = engine.CreateObject("Car");
        car->transform().SetPosition(eng::Vec3(0.0f, 20.0f, 0.0f));
        body = car->AddComponent<eng::RigidBody>();
        body->SetMass(1200.0f);
        body->SetUseGravity(false);
        eng::SceneObject* at = bodyOnParent ? engine.CreateObject("Cabin", car) : car;
        if (joint) this->joint = at->AddComponent<eng::SixAxisJoint>();
        auto* tuner = at->AddComponent<SuspensionTuner>();
        engine.EndBatch();
        return tuner;
    }
    eng::SixAxisJoint* joint = nullptr;
};

TEST_F(SuspensionTunerTest, ClassicStyleGivesASoftSlowLongSuspension) {
    SuspensionTuner* tuner = MakeTuner(true, true);
    engine.Frame(STEP);
    // A quarter of the 1200 kg body.
    EXPECT_FLOAT_EQ(tuner->_cornerMass, 300.0f);
    EXPECT_FLOAT_EQ(tuner->_lastAppliedStyle, 0.0f);
    // Mass times (2 pi f) squared with f = 1.2 Hz: 300 * 7.54 * 7.54 is about 17054. The damper
    // matches 2 * 0.35 * sqrt(17054 * 300), about 1583.
    EXPECT_NEAR(joint->yDrive.positionSpring, 17054.0f, 1.0f);
    EXPECT_NEAR(joint->yDrive.positionDamper, 1583.0f, 1.0f);
    EXPECT_EQ(joint->yDrive.maximumForce, std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(joint->linearLimit.limit, 0.18f);
    EXPECT_FLOAT_EQ(joint->linearLimit.bounciness, 0.2f);
    EXPECT_NEAR(joint->linearLimitSpring.spring, 0.2f * joint->yDrive.positionSpring, 0.01f);
    EXPECT_NEAR(joint->linearLimitSpring.damper, 0.4f * joint->yDrive.positionDamper, 0.01f);
    // About 1364, which makes the angular damper 0.8 * sqrt(300 * 1364), about 512.
    float angular = 0.08f * joint->yDrive.positionSpring;
    EXPECT_NEAR(joint->angularXDrive.positionSpring, angular, 0.01f);
    EXPECT_NEAR(joint->angularXDrive.positionDamper, 0.8f * std::sqrt(300.0f * angular), 0.01f);
    EXPECT_EQ(joint->angularYZDrive, joint->angularXDrive);
}

TEST_F(SuspensionTunerTest, StylesAreClampedAndAChangedFieldIsAppliedNextFrame) {
    SuspensionTuner* tuner = MakeTuner(true, false);
    engine.Frame(STEP);
    float classicSpring = joint->yDrive.positionSpring;
    // The setter clamps to 0..1 and reaches the joint at once, with no frame in between.
    tuner->SetSuspensionStyle(2.0f);
    EXPECT_FLOAT_EQ(tuner->suspensionStyle, 1.0f);
    EXPECT_FLOAT_EQ(joint->linearLimit.limit, 0.06f);
    EXPECT_FLOAT_EQ(joint->linearLimit.bounciness, 0.02f);
    // The spring grows with the square of the frequency, so going from 1.2 to 3.5 makes it about
    // 8.5 times stiffer.
    EXPECT_NEAR(joint->yDrive.positionSpring / classicSpring, (3.5f / 1.2f) * (3.5f / 1.2f), 1e-3f);

    // Writing the field directly bypasses the setter, so the joint follows only when the next
    // frame runs. The limit blends linearly: halfway between 0.18 and 0.06 is 0.12.
    tuner->suspensionStyle = 0.5f;
    engine.Frame(STEP);
    EXPECT_FLOAT_EQ(tuner->_lastAppliedStyle, 0.5f);
    EXPECT_FLOAT_EQ(joint->linearLimit.limit, 0.12f);
    tuner->SetSuspensionStyle(-1.0f);
    EXPECT_FLOAT_EQ(joint->linearLimit.limit, 0.18f);
}

TEST_F(SuspensionTunerTest, MissingPartsAreReportedAndNothingIsApplied) {
    std::mutex mutex;
    std::vector<std::string> warnings;
    int id = eng::Log::AddListener([&](eng::LogLevel level, const std::string& m, const std::string&) {
        std::lock_guard<std::mutex> lock(mutex);
        if (level == eng::LogLevel::Warning) warnings.push_back(m);
    });
    engine.BeginBatch();
    auto* lonely = engine.CreateObject("Lonely")->AddComponent<SuspensionTuner>();
    engine.EndBatch();
    engine.Frame(STEP);
    // The listener captures locals by reference, so it must go before they do. Removing it ahead
    // of the assertions also covers an early return from ASSERT_EQ.
    eng::Log::RemoveListener(id);
    ASSERT_EQ(warnings.size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    for (const std::string& w : warnings) EXPECT_EQ(w.rfind("[SuspensionStyleController] ", 0), 0u) << w;
    EXPECT_NE(warnings[0].find("Lonely"), std::string::npos);
    // -1 lies outside the 0..1 range of styles, so it cannot be confused with an applied style of
    // 0.
    EXPECT_FLOAT_EQ(lonely->_lastAppliedStyle, -1.0f);
}

}  // namespace
