/*
 * Drives a four-wheeled test car over the test ground and compares suspension, grip, slip,
 * braking, steering and wheel pose with figures worked out from simple mechanics. A typical test
 * builds a car, lets it settle, changes an input such as torque, brake, steer angle or velocity,
 * and steps the engine again before measuring, because an input takes effect through the steps
 * that follow it. Tests that loop over several cars destroy each one and run a zero-length frame
 * before building the next. Ground hits are read only after GetGroundHit has returned true.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace eng;
using namespace physics_test;

namespace {

// Flat asphalt well away from every other piece of the test ground.
const Vec3 OPEN_GROUND{100.0f, 0.0f, -100.0f};

// Pushes a body down with a constant force. The force is added again in each physics step because
// it acts for a single step, so one call would be no more than a brief kick. The body is not
// owned, and while it is null the step does nothing.
struct Load : Component {
    RigidBody* body = nullptr;
    float newtons = 0.0f;
    void OnPhysicsStep() override {
        if (body) body->AddForce(Vec3(0.0f, -newtons, 0.0f));
    }
};

// Nose-up angle in radians, taken from the height of the rotated forward axis, so yaw does not
// affect it. Rounding can carry that height just past 1, where asin returns NaN, hence the clamp.
float Pitch(const Quat& q) {
    return std::asin(math::Clamp((q * kForward).y, -1.0f, 1.0f));
}
// Same method on the right axis: positive when the car's right side is raised.
float Roll(const Quat& q) {
    return std::asin(math::Clamp((q * kRight).y, -1.0f, 1.0f));
}

class PhysicsWheelTest : public ::testing::Test, public PhysicsTest {};

}  // namespace

// One parked car: the spring target and suspension travel it is built with, and a downward force
// in newtons on the whole body, zero for none.
struct RestCase {
    float target, travel, extraLoad;
};

TEST_F(PhysicsWheelTest, SettlesAtTheRestHeightOfItsTargetAndSinksUnderLoad) {
    const RestCase cases[] = {
        {0.5f, 0.25f, 0.0f}, {0.2f, 0.3f, 0.0f}, {0.8f, 0.2f, 0.0f}, {0.5f, 0.3f, 4000.0f}};
    for (const RestCase& c : cases) {
        CarSetup setup;
        setup.target = c.target;
        setup.travel = c.travel;
        setup.dampingRatio = 0.5f;
        TestCar car = MakeCar(engine, OPEN_GROUND + Vec3(0.0f, 1.0f, 0.0f), Quat(1, 0, 0, 0), setup);
        SceneObject* loader = engine.CreateObject("Loader");
        auto* load = loader->AddComponent<Load>();
        load->body = car.body;
        load->newtons = c.extraLoad;
        Simulate(engine, 6.0f);
        float spring = car.wheels[0]->suspensionSpring.spring;
        // Four equal springs share the added load, so each gives way by a quarter of it divided by
        // its stiffness. With springs of 40000 N/m, for example, 4000 N would lower the car by
        // 4000 / 160000 = 0.025 m.
        float expected = car.RestHeight() - c.extraLoad / (4.0f * spring);
        float height = car.root->transform().position().y;
        EXPECT_NEAR(height, expected, 0.02f * expected) << "target " << c.target << " travel " << c.travel;
        for (auto* w : car.wheels) {
            WheelHit hit;
            ASSERT_TRUE(w->GetGroundHit(hit));
            // Each wheel carries a quarter of weight plus load: 1500 * 9.81 / 4 = 3679 N unloaded,
            // 4679 N with the extra 4000 N. The tolerance is 2% of the unloaded share, about 74 N,
            // in both cases.
            EXPECT_NEAR(hit.force, (1500.0f * 9.81f + c.extraLoad) / 4.0f, 0.02f * 1500.0f * 9.81f / 4.0f);
        }
        // The loader has to go together with the car: its Load holds a plain pointer to the car's
        // body and must not run another step once that body is gone.
        engine.Destroy(car.root);
        engine.Destroy(loader);
        engine.Frame(0.0f);
    }
}

// Releases an undamped car 3 cm above its rest height and times the oscillation by its downward
// crossings of that height. The measured frequency is compared with the root of spring over sprung
// mass as the wheel itself reports them, not with the omega that was asked for.
TEST_F(PhysicsWheelTest, BouncesAtTheNaturalFrequencyOfSpringAndSprungMass) {
    for (float omega : {7.0f, 10.0f, 13.0f}) {
        CarSetup setup;
        setup.naturalFrequency = omega;
        setup.dampingRatio = 0.0f;
        TestCar car = MakeCar(engine, OPEN_GROUND, Quat(1, 0, 0, 0), setup);
        car.root->transform().SetPosition(OPEN_GROUND + Vec3(0.0f, car.RestHeight() + 0.03f, 0.0f));
        std::vector<float> crossings;
        float rest = car.RestHeight();
        float previous = 0.03f;
        for (int i = 0; i < 200; ++i) {
            engine.Frame(0.02f);
            float y = car.root->transform().position().y - rest;
            // Only downward crossings count, so neighbouring entries lie one full period apart.
            // The crossing time is interpolated within the step: going from 0.01 to -0.01 puts it
            // halfway, at i * 0.02 + 0.01 s, which is finer than the 0.02 s step.
            if (previous > 0.0f && y <= 0.0f)
                crossings.push_back(i * 0.02f + 0.02f * previous / (previous - y));
            previous = y;
        }
        // Three crossings span two periods, the least that is averaged here; it also keeps the
        // division below from being by zero.
        ASSERT_GE(crossings.size(), 3u) << omega;
        float period = (crossings.back() - crossings.front()) / static_cast<float>(crossings.size() - 1);
        float spring = car.wheels[0]->suspensionSpring.spring;
        float implied = std::sqrt(spring / car.wheels[0]->sprungMass());
        EXPECT_NEAR(2.0f * math::PI / period, implied, 0.03f * implied) << omega;
        engine.Destroy(car.root);
        engine.Frame(0.0f);
    }
}

// Moves the centre of mass around under one car and checks that the four sprung masses still add
// up to the body mass and balance about the new centre.
TEST_F(PhysicsWheelTest, SprungMassesSumToTheBodyMassAndFollowTheCentreOfMass) {
    const Vec3 offsets[] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {0.2f, -0.1f, -0.4f}, {0.0f, 0.0f, 2.0f}};
    CarSetup setup;
    setup.mass = 1200.0f;
    TestCar car = MakeCar(engine, OPEN_GROUND + Vec3(0.0f, 1.0f, 0.0f), Quat(1, 0, 0, 0), setup);
    for (const Vec3& com : offsets) {
        car.body->SetCenterOfMass(com);
        // The wheels' masses are read after a step, so that they reflect the centre of mass just
        // set.
        engine.Frame(0.02f);
        float sum = 0.0f, momentX = 0.0f, momentZ = 0.0f;
        for (auto* w : car.wheels) {
            Vec3 p = w->transform().localPosition();
            EXPECT_GE(w->sprungMass(), 0.0f);
            sum += w->sprungMass();
            // Moments are taken about the centre of mass, so a correct split sums to zero on both
            // axes while that point lies between the axles.
            momentX += w->sprungMass() * (p.x - com.x);
            momentZ += w->sprungMass() * (p.z - com.z);
        }
        EXPECT_NEAR(sum, 1200.0f, 0.01f);
        bool inside = std::abs(com.z) < setup.frontZ;
        if (inside) {
            // Weight balanced over the centre of mass; the front axle carries its lever share.
            EXPECT_NEAR(momentX, 0.0f, 0.5f);
            EXPECT_NEAR(momentZ, 0.0f, 0.5f);
            // Lever rule: the front axle's share grows as the centre of mass nears it. Midway
            // between the axles it is half, 600 of the 1200 kg; directly above the front axle it
            // would be all of it.
            float front = 1200.0f * (com.z - setup.rearZ) / (setup.frontZ - setup.rearZ);
            EXPECT_NEAR(car.wheels[0]->sprungMass() + car.wheels[1]->sprungMass(), front, 0.5f);
        } else {
            // Ahead of the front axle: the rear wheels carry nothing.
            EXPECT_NEAR(car.wheels[2]->sprungMass() + car.wheels[3]->sprungMass(), 0.0f, 0.01f);
        }
    }
}

TEST_F(PhysicsWheelTest, BrakedCarOnTheSlopeNeitherCreepsNorJitters) {
    // Nose up the slope, nose down it, and parked across it.
    for (float heading : {0.0f, 180.0f, 90.0f}) {
        const float z = 65.0f;
        float angle = std::atan(TestGround::SLOPE_GRADE);
        // A positive turn about the right axis dips the nose, so the angle is negated to follow
        // ground that rises along +z. The heading is multiplied on the right and therefore turns
        // the car about its own up axis, which keeps it flat on the slope at each heading.
        Quat slope = AngleAxis(-angle * math::RAD2DEG, kRight);
        Quat rotation = slope * AngleAxis(heading, kUp);
        CarSetup setup;
        setup.dampingRatio = 0.5f;
        // The rest height is needed before the car exists, so a bare TestCar carrying the same
        // setup supplies it. The car is then placed that far out along the slope's normal, not
        // straight up.
        TestCar probe;
        probe.setup = setup;
        Vec3 surface(0.0f, TestGround::SlopeHeight(z), z);
        TestCar car = MakeCar(engine, surface + slope * kUp * probe.RestHeight(), rotation, setup);
        car.SetBrake(1500.0f);
        Simulate(engine, 3.0f);
        Vec3 start = car.root->transform().position();
        float fastest = 0.0f;
        // Thirty seconds of parking. The distance from the start catches slow creep, while the
        // highest speed catches jitter that would cancel out in the distance.
        for (int i = 0; i < 1500; ++i) {
            engine.Frame(0.02f);
            fastest = std::max(fastest, glm::length(car.body->velocity()));
        }
        EXPECT_LT(glm::length(car.root->transform().position() - start), 0.01f) << heading;
        EXPECT_LT(fastest, 0.005f) << heading;
        for (auto* w : car.wheels) EXPECT_TRUE(w->isGrounded());

        if (heading == 0.0f) {
            // Released, the same car rolls away down the slope.
            car.SetBrake(0.0f);
            Simulate(engine, 2.0f);
            // The slope climbs along world forward, so rolling down gives a negative component.
            EXPECT_LT(glm::dot(car.body->velocity(), kForward), -0.5f);
        }
        engine.Destroy(car.root);
        engine.Frame(0.0f);
    }
}

TEST_F(PhysicsWheelTest, ConstantMotorTorqueAcceleratesAndRpmFollowsGroundSpeed) {
    TestCar car = MakeCar(engine, OPEN_GROUND);
    car.root->transform().SetPosition(OPEN_GROUND + Vec3(0.0f, car.RestHeight(), 0.0f));
    Simulate(engine, 1.0f);
    car.SetMotor(300.0f);
    Simulate(engine, 6.0f);
    float v = car.ForwardSpeed();
    // 600 N·m through 0.35 m wheels on 1500 kg, less the spin-up of the wheels.
    EXPECT_GT(v, 5.5f);
    // Without wheel inertia, 600 / 0.35 / 1500 = 1.14 m/s² would give 6.9 m/s after 6 s. The lower
    // bound leaves room for the torque spent on spinning the wheels.
    EXPECT_LT(v, 7.2f);
    // Revolutions per minute of a wheel rolling without slip: at 6.6 m/s a 0.35 m wheel covers 2.2
    // m a turn, so it makes 3 turns a second, or 180 rpm.
    float rolling = v / (2.0f * math::PI * car.setup.radius) * 60.0f;
    // Free front wheels roll with the road; driven rear wheels turn faster by their slip, which
    // is what the curve needs to carry the drive force: (T / r) / (load * slope).
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(car.wheels[static_cast<size_t>(i)]->rpm(), rolling, 0.01f * rolling);
    for (int i = 2; i < 4; ++i) {
        PhysicsWheel* w = car.wheels[static_cast<size_t>(i)];
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        // With an even load of 3679 N this is 857 / 9197 = 0.093. The measured load is used
        // because acceleration shifts weight to the rear.
        float expectedSlip = (300.0f / car.setup.radius) / (hit.force / 0.4f);
        EXPECT_NEAR(hit.forwardSlip, expectedSlip, 0.1f * expectedSlip);
        // Forward slip is measured relative to the wheel's own surface speed, so removing it gives
        // the ground speed back: 198.5 rpm at a slip of 0.093 is 180 rpm of rolling.
        EXPECT_NEAR(w->rpm() * (1.0f - hit.forwardSlip), rolling, 0.01f * rolling);
    }
}

TEST_F(PhysicsWheelTest, LockedBrakesStopWithinTheDistanceOfTheSlidingGrip) {
    for (float stiffness : {1.0f, 1.5f}) {
        CarSetup setup;
        setup.stiffness = stiffness;
        setup.dampingRatio = 0.5f;
        TestCar car = MakeCar(engine, OPEN_GROUND, Quat(1, 0, 0, 0), setup);
        car.root->transform().SetPosition(OPEN_GROUND + Vec3(0.0f, car.RestHeight(), 0.0f));
        Simulate(engine, 1.0f);
        car.body->SetVelocity(Vec3(0.0f, 0.0f, 20.0f));
        for (auto* w : car.wheels) w->brakeTorque = 8000.0f;
        float startZ = car.root->transform().position().z;
        // Starts at zero and only ever falls, so ending below zero means a brake drove some wheel
        // backwards instead of holding it still.
        float lowestRpm = 0.0f;
        // Ends as soon as the car has stopped; the limit of 400 frames, or 8 s, keeps a car that
        // never stops from hanging the test.
        for (int i = 0; i < 400 && car.ForwardSpeed() > 0.01f; ++i) {
            engine.Frame(0.02f);
            for (auto* w : car.wheels) lowestRpm = std::min(lowestRpm, w->rpm());
        }
        float distance = car.root->transform().position().z - startZ;
        // A locked tyre slides on the curve's asymptote: 0.75 times stiffness of the load.
        float mu = 0.75f * stiffness;
        // Stopping distance v² / (2 mu g): 400 / (2 * 0.75 * 9.81) = 27.2 m for stiffness 1 and
        // 18.1 m for 1.5.
        float expected = 20.0f * 20.0f / (2.0f * mu * 9.81f);
        EXPECT_NEAR(distance, expected, 0.05f * expected) << stiffness;
        EXPECT_GE(lowestRpm, 0.0f);
        EXPECT_LT(std::abs(car.ForwardSpeed()), 0.05f);
        engine.Destroy(car.root);
        engine.Frame(0.0f);
    }
}

TEST_F(PhysicsWheelTest, SteeringRightGivesNegativeFrontSidewaysSlipAndTurnsRight) {
    TestCar car = MakeCar(engine, OPEN_GROUND);
    car.root->transform().SetPosition(OPEN_GROUND + Vec3(0.0f, car.RestHeight(), 0.0f));
    Simulate(engine, 1.0f);
    car.body->SetVelocity(Vec3(0.0f, 0.0f, 15.0f));
    for (auto* w : car.wheels) {
        // Start the wheels rolling with the car.
        w->motorTorque = 0.0f;
    }
    Simulate(engine, 0.5f);
    car.SetSteer(8.0f);
    Simulate(engine, 0.6f);
    for (int i = 0; i < 2; ++i) {
        WheelHit hit;
        ASSERT_TRUE(car.wheels[static_cast<size_t>(i)]->GetGroundHit(hit));
        EXPECT_LT(hit.sidewaysSlip, -0.01f);
        EXPECT_GT(hit.sidewaysSlip, -0.5f);
    }
    // A positive spin about the up axis swings forward towards +x, so turning right is positive
    // here while the front sideways slip is negative.
    EXPECT_GT(car.body->angularVelocity().y, 0.1f);
    EXPECT_GT(car.root->transform().forward().x, 0.05f);

    // Steering left mirrors it.
    car.SetSteer(-8.0f);
    // Longer than the first turn, since the car must lose its spin to the right before it can
    // build one to the left. For the same reason the spin is checked and not the heading, which
    // may still point right.
    Simulate(engine, 1.5f);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    EXPECT_GT(hit.sidewaysSlip, 0.01f);
    EXPECT_LT(car.body->angularVelocity().y, -0.1f);
}

TEST_F(PhysicsWheelTest, ALockedTyreLosesSideGrip) {
    // The same sideways skid at speed, once rolling freely and once with every wheel locked.
    float lateralLeft[2] = {};
    for (int locked = 0; locked < 2; ++locked) {
        TestCar car = MakeCar(engine, OPEN_GROUND + Vec3(20.0f * static_cast<float>(locked), 0.0f, 0.0f));
        car.root->transform().SetPosition(car.root->transform().position() +
                                          Vec3(0.0f, car.RestHeight(), 0.0f));
        Simulate(engine, 0.5f);
        car.body->SetVelocity(Vec3(0.0f, 0.0f, 20.0f));
        Simulate(engine, 1.0f);  // wheels up to speed
        car.SetBrake(locked ? 8000.0f : 0.0f);
        // One step under the brakes before the sideways kick, so that the skid starts with the
        // wheels already braked.
        engine.Frame(0.02f);
        car.body->SetVelocity(car.body->velocity() + Vec3(3.0f, 0.0f, 0.0f));
        Simulate(engine, 0.3f);
        lateralLeft[locked] = car.body->velocity().x;
        engine.Destroy(car.root);
        engine.Frame(0.0f);
    }
    // Rolling tyres take more than a third of the skid away in 0.3 s; locked ones less than half
    // as much.
    float rollingLoss = 3.0f - lateralLeft[0], lockedLoss = 3.0f - lateralLeft[1];
    EXPECT_GT(rollingLoss, 1.0f);
    EXPECT_GT(lockedLoss, 0.0f);
    // The test compares speed lost and not speed left: if the rolling car sheds 1.2 of its 3 m/s,
    // the locked one must shed less than 0.6.
    EXPECT_LT(lockedLoss, 0.5f * rollingLoss);
}

// A spot to drop the car on, and the tag expected of the ground collider there.
struct GroundCase {
    Vec3 where;
    const char* tag;
};

TEST_F(PhysicsWheelTest, ReportsTheTagOfTheGroundUnderEachWheel) {
    const GroundCase cases[] = {{{-30.0f, 0.0f, 0.0f}, "Grass"}, {{100.0f, 0.0f, -100.0f}, "Untagged"}};
    for (const GroundCase& c : cases) {
        TestCar car = MakeCar(engine, c.where + Vec3(0.0f, 0.8f, 0.0f));
        Simulate(engine, 1.0f);
        for (auto* w : car.wheels) {
            WheelHit hit;
            ASSERT_TRUE(w->GetGroundHit(hit));
            ASSERT_NE(hit.collider, nullptr);
            EXPECT_EQ(hit.collider->tag(), c.tag);
        }
        engine.Destroy(car.root);
        engine.Frame(0.0f);
    }
}

TEST_F(PhysicsWheelTest, StaysCalmAt90MetresPerSecond) {
    CarSetup setup;
    setup.dampingRatio = 0.5f;
    // Starts far back because the run is long: 90 m in the spin-up second, about 135 m in the 75
    // watched frames and up to 90 m more under braking.
    const Vec3 start(100.0f, 0.0f, -190.0f);
    TestCar car = MakeCar(engine, start, Quat(1, 0, 0, 0), setup);
    car.root->transform().SetPosition(start + Vec3(0.0f, car.RestHeight(), 0.0f));
    // Forces act 0.25 m below the centre of mass, as the cars set them up.
    for (auto* w : car.wheels) w->forceAppPointDistance = -setup.wheelY + setup.radius - 0.25f;
    Simulate(engine, 1.0f);
    car.body->SetVelocity(Vec3(0.0f, 0.0f, 90.0f));
    Simulate(engine, 1.0f);  // the wheels spin up to the road

    // Flat out with a yaw disturbance: it must not grow, and the body stays level.
    car.body->SetAngularVelocity(Vec3(0.0f, 0.05f, 0.0f));
    float worstHeight = 0.0f, worstTilt = 0.0f;
    for (int i = 0; i < 75; ++i) {
        engine.Frame(0.02f);
        Quat q = car.root->transform().rotation();
        // The ground here is at height 0, so the body's y compares directly with the rest height.
        worstHeight = std::max(worstHeight, std::abs(car.root->transform().position().y - car.RestHeight()));
        worstTilt = std::max({worstTilt, std::abs(Pitch(q)), std::abs(Roll(q))});
        for (auto* w : car.wheels) ASSERT_TRUE(w->isGrounded()) << i;
    }
    EXPECT_LT(worstHeight, 0.03f);
    EXPECT_LT(worstTilt, 1.0f * math::DEG2RAD);
    EXPECT_LT(std::abs(car.body->angularVelocity().y), 0.05f);
    EXPECT_GT(car.ForwardSpeed(), 85.0f);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    EXPECT_LT(std::abs(hit.forwardSlip), 0.05f);
    EXPECT_LT(std::abs(hit.sidewaysSlip), 0.1f);

    // Locked brakes from there: straight, level, and no wheel ever spins backwards.
    car.body->SetAngularVelocity(Vec3(0.0f));
    car.SetBrake(3000.0f);
    float before = car.ForwardSpeed();
    worstTilt = 0.0f;
    for (int i = 0; i < 50; ++i) {
        engine.Frame(0.02f);
        Quat q = car.root->transform().rotation();
        // Only roll is watched now, since hard braking pitches the nose down in any case.
        worstTilt = std::max(worstTilt, std::abs(Roll(q)));
        for (auto* w : car.wheels) EXPECT_GE(w->rpm(), 0.0f);
    }
    EXPECT_LT(car.ForwardSpeed(), before - 5.0f);
    EXPECT_LT(worstTilt, 1.0f * math::DEG2RAD);
    EXPECT_LT(std::abs(car.body->angularVelocity().y), 0.01f);
}

// Writes NaN, infinities and negative values straight into the wheels' public fields on a car
// already in motion, then requires finite poses, spins and contacts after another second of steps.
TEST_F(PhysicsWheelTest, BadInputsNeverLeaveTheWheelAsNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    TestCar car = MakeCar(engine, OPEN_GROUND + Vec3(0.0f, 0.8f, 0.0f));
    Simulate(engine, 0.5f);
    car.wheels[0]->radius = nan;
    car.wheels[1]->suspensionSpring.spring = inf;
    car.wheels[1]->motorTorque = inf;
    car.wheels[2]->steerAngle = nan;
    car.wheels[2]->forwardFriction = {nan, inf, -1.0f, nan, inf};
    car.wheels[3]->brakeTorque = -inf;
    car.wheels[3]->suspensionDistance = nan;
    // Finite but just as harmful: dividing one zero of this curve by another gives NaN.
    car.wheels[3]->sidewaysFriction = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Simulate(engine, 1.0f);
    EXPECT_TRUE(IsFinite(car.root->transform().position()));
    for (auto* w : car.wheels) {
        EXPECT_TRUE(std::isfinite(w->rpm()));
        Vec3 p;
        Quat q;
        w->GetWorldPose(p, q);
        EXPECT_TRUE(IsFinite(p));
        EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
        WheelHit hit;
        // A wheel with such inputs may have no contact at all, which is acceptable; only a
        // reported hit must be finite.
        if (w->GetGroundHit(hit)) {
            EXPECT_TRUE(std::isfinite(hit.force) && std::isfinite(hit.forwardSlip) &&
                        std::isfinite(hit.sidewaysSlip));
        }
    }
}

TEST_F(PhysicsWheelTest, WorldPoseSitsOnTheSuspensionAndTurnsWithSteerAndSpin) {
    TestCar car = MakeCar(engine, OPEN_GROUND + Vec3(0.0f, 0.8f, 0.0f));
    Simulate(engine, 2.0f);
    PhysicsWheel* w = car.wheels[0];
    Vec3 p;
    Quat q;
    w->GetWorldPose(p, q);
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    // On flat ground the wheel's centre stands exactly one radius above its contact point.
    EXPECT_NEAR(p.y - hit.point.y, car.setup.radius, 0.005f);
    EXPECT_NEAR(p.x, w->transform().position().x, 1e-4f);

    w->steerAngle = 30.0f;
    Simulate(engine, 0.1f);
    w->GetWorldPose(p, q);
    // Steering 30 degrees swings the wheel's forward axis to x = sin 30° = 0.5. This is checked
    // while the car stands still, because spin would tip the same axis.
    EXPECT_NEAR((q * kForward).x, std::sin(30.0f * math::DEG2RAD), 0.02f);

    // Rolling forward a quarter turn tips the wheel's up axis forward.
    w->steerAngle = 0.0f;
    car.body->SetVelocity(Vec3(0.0f, 0.0f, 1.0f));
    // A quarter of the circumference, about 0.55 m for a 0.35 m wheel. At 1 m/s the same number is
    // also the time in seconds, which is how it is used below.
    float quarter = 0.25f * 2.0f * math::PI * car.setup.radius;
    Simulate(engine, quarter);
    w->GetWorldPose(p, q);
    // An exact quarter turn would give 1. The bound of 0.6 accepts turns from about 37 to 143
    // degrees, leaving room for the wheel to take up speed.
    EXPECT_GT((q * kUp).z, 0.6f);
}
