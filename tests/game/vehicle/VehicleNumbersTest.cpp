// Numeric edge cases of the car's formulas, checked on a car standing on the test ground.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::VehicleController;
using vehicle_test::CarTestBed;

namespace {

// These tests treat the car's methods as formulas. They overwrite the fields a method reads, call
// Engine(), Brake(), Steer(), LoadControllerData() or LoadSuspension() once, and read the result
// from the car or its wheels. In most cases no frame runs between the write and the check, because
// a frame would let the car's own update replace the hand-set inputs. The suspension test does run
// frames, since its springs reach the wheels in a physics step. Wheels 0 and 1 are the front pair,
// 2 and 3 the rear pair.
class VehicleNumbersTest : public CarTestBed {
  protected:
    void SetUp() override {
        CarTestBed::SetUp();
        SpawnCar(DefaultSpec());
        RunSeconds(1.0f);  // settled, preset applied
        // A fatal failure in SetUp() skips the test body, so no formula is checked on a car that
        // is still falling or has lost the ground.
        ASSERT_TRUE(car->isGround);
    }
};

// Torque per driven wheel is a base times the differential share, divided by a curve that rises
// smoothly from 1 in gear 0 to 3 in gear 5. With t = gear / 5 the divisors match 1 + 2 * (3t² -
// 2t³): gear 2 has t = 0.4, so 3 * 0.16 - 2 * 0.064 = 0.352 and the divisor is 1.704. The base is
// 2500 for rear drive and two thirds of that for front and four wheel drive.
TEST_F(VehicleNumbersTest, DriveTorqueIsDividedByTheGearCurve) {
    struct Case {
        VehicleController::DriveType drive;
        int gear;
        float ratio;   // differential share
        float torque;  // per driven wheel, N·m
    };
    using D = VehicleController::DriveType;
    const Case cases[] = {
        {D::RearWheelDrive, 0, 1.0f, 2500.0f},          {D::RearWheelDrive, 1, 1.0f, 2500.0f / 1.208f},
        {D::RearWheelDrive, 2, 1.0f, 2500.0f / 1.704f}, {D::RearWheelDrive, 3, 1.0f, 2500.0f / 2.296f},
        {D::RearWheelDrive, 4, 1.0f, 2500.0f / 2.792f}, {D::RearWheelDrive, 5, 1.0f, 2500.0f / 3.0f},
        {D::FrontWheelDrive, 0, 1.0f, 1666.67f},        {D::FrontWheelDrive, 5, 1.0f, 555.56f},
        {D::FourWheelDrive, 0, 1.0f, 1666.67f},         {D::FourWheelDrive, 3, 1.0f, 1666.67f / 2.296f},
        {D::RearWheelDrive, 0, 0.5f, 1250.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "drive " << static_cast<int>(c.drive) << " gear " << c.gear << " ratio " << c.ratio);
        // Clears what the previous case left behind. Otherwise a wheel driven in one case and
        // undriven in the next could still carry old torque and fail the zero check.
        for (int i = 0; i < 4; ++i) Wheel(i)->motorTorque = 0.0f;
        car->driveType = c.drive;
        car->currentGear = c.gear;
        car->differentialRatio = c.ratio;
        car->motorInput = 1.0f;
        car->Engine();
        bool frontDriven = c.drive != D::RearWheelDrive, rearDriven = c.drive != D::FrontWheelDrive;
        for (int i = 0; i < 4; ++i) {
            bool driven = i < 2 ? frontDriven : rearDriven;
            EXPECT_NEAR(Wheel(i)->motorTorque, driven ? c.torque : 0.0f, 0.05f) << "wheel " << i;
        }
    }
}

// With throttle and steering inside the dead band, a light brake of 4000 / 35 acts and fades with
// speed by 1 - speed / 180, but not below a tenth. At 20 that is 114.286 * 0.889 = 101.587. Any
// real throttle or steering switches it off. The foot brake gives the full 4000 and the handbrake
// a third of it, even when both are pressed.
TEST_F(VehicleNumbersTest, RollingBrakeActsOnlyWithoutAnyInput) {
    struct Case {
        float motor, steer, speed;
        bool brake, handbrake, reversing;
        float torque;
    };
    const Case cases[] = {
        {0, 0, 0, false, false, false, 114.286f},  // standstill: brakeTorque / 35
        {0, 0, 90, false, false, false, 57.143f},  // half of top speed
        {0, 0, 144, false, false, false, 22.857f},
        {0, 0, 180, false, false, false, 11.429f},  // floor of a tenth at top speed
        {0, 0, 250, false, false, false, 11.429f},
        {0, 0.009f, 0, false, false, false, 114.286f},  // below the 0.01 dead band
        {0, 0.2f, 0, false, false, false, 0.0f},
        {-0.5f, 0, 0, false, false, false, 0.0f},
        {0.5f, 0, 0, true, false, false, 4000.0f},
        {0.5f, 0, 0, true, true, false, 1333.333f},  // the handbrake wins: a third
        {-1.0f, 0, 20, true, false, true, 0.0f},     // braking while reversing with the lever in reverse
        {0, 0, 20, true, false, true, 101.587f},     // ... only the rolling brake remains
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "motor " << c.motor << " steer " << c.steer << " speed " << c.speed);
        car->motorInput = c.motor;
        car->steerInput = c.steer;
        car->carSpeed = c.speed;
        car->brakeKey = c.brake;
        car->handbrakeKey = c.handbrake;
        // One column sets both flags, so the reversing rows describe a car that is moving
        // backwards with reverse selected.
        car->isReverse = c.reversing;
        car->reverseGear = c.reversing;
        // All the inputs in the table are rewritten before this call, so a brake or handbrake flag
        // from an earlier row cannot carry over.
        car->Brake();
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(Wheel(i)->brakeTorque, c.torque, 0.01f) << "wheel " << i;
    }
}

TEST_F(VehicleNumbersTest, DriftVaroLoosensTheFrontWithSidewaysSpeed) {
    car->controllerType = VehicleController::ControllerType::DriftVaro;
    RunFrames(2);
    // The changed type is taken over during the frames above. Checking curves before that would
    // test the previous preset.
    ASSERT_TRUE(car->setControllerType);
    struct Case {
        float sideways;  // m/s in the car's frame
        float frontForwardExtremum, frontForwardAsymptote, frontSideExtremum, frontSideAsymptote;
        float rearForwardExtremum, rearSideExtremum, rearSideAsymptote;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.75f, 1.0f, 0.75f, 1.0f, 1.0f, 0.75f},
        {5.0f, 0.875f, 0.6875f, 0.875f, 0.6875f, 0.875f, 0.875f, 0.6875f},  // k = 0.125
        {10.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},                  // k = 0.5
        {-10.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
        {20.0f, 0.1f, 0.1f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},  // k = 2: the floors
        {60.0f, 0.1f, 0.1f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sideways " << c.sideways << " m/s");
        // A copy from before the call, compared at the end of the case. If the reductions were
        // written into the working curves, repeated calls would add up and grip would keep
        // shrinking.
        std::vector<eng::FrictionCurve> workingForward = car->forwardFrictionCurve;
        // The push goes along the car's own right axis, so the speed in the car's frame equals the
        // table value however the car is turned.
        Body()->SetVelocity(car->transform().right() * c.sideways);
        car->LoadControllerData();
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(Wheel(i)->forwardFriction.extremumValue, c.frontForwardExtremum, 1e-5f);
            EXPECT_NEAR(Wheel(i)->forwardFriction.asymptoteValue, c.frontForwardAsymptote, 1e-5f);
            EXPECT_NEAR(Wheel(i)->sidewaysFriction.extremumValue, c.frontSideExtremum, 1e-5f);
            EXPECT_NEAR(Wheel(i)->sidewaysFriction.asymptoteValue, c.frontSideAsymptote, 1e-5f);
        }
        for (int i = 2; i < 4; ++i) {
            EXPECT_NEAR(Wheel(i)->forwardFriction.extremumValue, c.rearForwardExtremum, 1e-5f);
            EXPECT_FLOAT_EQ(Wheel(i)->forwardFriction.asymptoteValue, 0.8f);  // fixed whatever k is
            EXPECT_NEAR(Wheel(i)->sidewaysFriction.extremumValue, c.rearSideExtremum, 1e-5f);
            EXPECT_NEAR(Wheel(i)->sidewaysFriction.asymptoteValue, c.rearSideAsymptote, 1e-5f);
        }
        // The edits go to the wheels only, never to the working curves.
        for (size_t i = 0; i < workingForward.size(); ++i)
            EXPECT_EQ(car->forwardFrictionCurve[i], workingForward[i]);
    }
}

// The profile is clamped to -1..1 and moves three values in straight lines: frequency 10.3 + 2.8p,
// damping 0.21 + 0.11p and anti-roll 10000 + 5000p. At -0.5 this gives 8.9, 0.155 and 7500. Values
// outside the range act like the nearest end, and NaN acts like 0, so a broken setting still
// yields usable springs.
TEST_F(VehicleNumbersTest, SuspensionProfileSetsTheSpringsAndTheAntiRollBars) {
    struct Case {
        float profile;
        float frequency, damping, antiRoll;
    };
    const Case cases[] = {
        {-1.0f, 7.5f, 0.1f, 5000.0f},   {-0.5f, 8.9f, 0.155f, 7500.0f}, {0.0f, 10.3f, 0.21f, 10000.0f},
        {1.0f, 13.1f, 0.32f, 15000.0f}, {3.0f, 13.1f, 0.32f, 15000.0f}, {-7.0f, 7.5f, 0.1f, 5000.0f},
        {NAN, 10.3f, 0.21f, 10000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "profile " << c.profile);
        car->suspensionProfile = c.profile;
        car->LoadSuspension();
        EXPECT_NEAR(car->naturalFrequency, c.frequency, 1e-4f);
        EXPECT_NEAR(car->dampingRatio, c.damping, 1e-5f);
        EXPECT_NEAR(car->antiRoll, c.antiRoll, 0.01f);
        RunFrames(3);  // at least one physics step hands the springs to the wheels
        for (int i = 0; i < 4; ++i) {
            // The load a wheel carries can differ from corner to corner, so the expected spring is
            // worked out from that wheel's own mass instead of a constant.
            float m = Wheel(i)->sprungMass();
            float spring = c.frequency * c.frequency * m;
            EXPECT_NEAR(Wheel(i)->suspensionSpring.spring, spring, spring * 1e-4f) << "wheel " << i;
            // The damper is 2 * ratio * sqrt(spring * mass). For example, 300 kg at profile 0
            // gives a spring of 10.3² * 300 = 31827 and a damper of 0.42 * sqrt(31827 * 300),
            // about 1298.
            EXPECT_NEAR(Wheel(i)->suspensionSpring.damper, 2.0f * c.damping * std::sqrt(spring * m), 1.0f)
                << "wheel " << i;
        }
    }
}

TEST_F(VehicleNumbersTest, SteeringLimitNarrowsWithSpeed) {
    struct Case {
        float speed;  // m/s
        float input;
        float wheelAngle;
    };
    // Simulator: 40 degrees at standstill down to 10 from 33.3 m/s.
    const Case cases[] = {{0.0f, 1.0f, 40.0f},     {0.0f, -1.0f, -40.0f},   {0.0f, 0.5f, 20.0f},
                          {16.6667f, 1.0f, 25.0f}, {33.3334f, 1.0f, 10.0f}, {60.0f, -1.0f, -10.0f}};
    // The drift angle is added to the steering input, so a value left over from settling would
    // bend all the results in the table.
    car->driftAngle = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s, input " << c.input);
        Body()->SetVelocity(car->transform().forward() * c.speed);
        car->steerInput = c.input;
        car->Steer();
        EXPECT_NEAR(Wheel(0)->steerAngle, c.wheelAngle, 0.01f);
        EXPECT_NEAR(Wheel(1)->steerAngle, c.wheelAngle, 0.01f);
        EXPECT_FLOAT_EQ(Wheel(2)->steerAngle, 0.0f);
    }
    // The drift angle widens the wheel angle, still held within the limit.
    Body()->SetVelocity(eng::Vec3(0.0f));
    car->steerInput = 0.2f;
    car->driftAngle = 0.4f;  // 0.2 + 0.4 * 1.5 = 0.8 of the limit
    car->Steer();
    EXPECT_NEAR(Wheel(0)->steerAngle, 32.0f, 0.01f);
    // The sum is now 1 + 0.6 = 1.6, which is cut to 1, so the wheels stop at the 40 degree limit.
    car->steerInput = 1.0f;
    car->Steer();
    EXPECT_NEAR(Wheel(0)->steerAngle, 40.0f, 0.01f);
}

}  // namespace

namespace {

// The car starts on the long straight because most of these tests drive it for seconds at a time
// instead of checking a single call.
class VehicleEdgeTest : public CarTestBed {
  protected:
    void SetUp() override {
        CarTestBed::SetUp();
        SpawnCar(DefaultSpec(), vehicle_test::STRAIGHT_START, vehicle_test::STRAIGHT_HEADING);
        RunSeconds(0.5f);
    }
};

// In top gear there is nothing to shift up to, and while the up control is held the down control
// must not take over. Releasing up lets the same down flag start a shift. The changing flag is set
// inside the call, so no frame is needed to see it.
TEST_F(VehicleEdgeTest, AManualCarInTopGearWithBothShiftControlsStaysPut) {
    car->automaticGear = false;
    car->currentGear = car->TotalGearsIndex();
    car->shiftUpKey = true;
    car->ShiftDownKey = true;
    car->ShiftGears();
    EXPECT_FALSE(car->changingGear);
    car->shiftUpKey = false;
    car->ShiftGears();
    EXPECT_TRUE(car->changingGear) << "the down control alone shifts down";
}

TEST_F(VehicleEdgeTest, ReversingFasterThanTheFirstBandNeverShiftsUp) {
    // GetAxis() and GetKey() are used here to send commands to the bus, although their names read
    // like queries. The control keeps acting until the matching inactive command or a reset.
    manager->GetAxis("Reverse Active");
    bool shifted = false;
    float fastest = 0.0f;
    RunWatching(8.0f, [&] {
        // The result is kept across the whole run, because a shift that began and ended between
        // two later checks would otherwise go unnoticed.
        shifted = shifted || car->currentGear > 0 || car->changingGear;
        fastest = std::max(fastest, car->carSpeed);
    });
    EXPECT_GT(fastest, 30.0f) << "above the first upshift speed";
    EXPECT_FALSE(shifted) << "the front wheels turn backwards, so the box holds its gear";
}

// The second half keeps the boost command and adds gas. Reaching 15 there shows that the car was
// free to move, so the standstill in the first half comes from the missing throttle.
TEST_F(VehicleEdgeTest, BoostWithoutThrottleAddsNoPush) {
    manager->GetKey("Boost Active");
    RunSeconds(1.0f);
    EXPECT_LT(car->carSpeed, 0.5f);
    manager->GetAxis("Gas Active");
    RunSeconds(1.0f);
    EXPECT_GT(car->carSpeed, 15.0f);
}

TEST_F(VehicleEdgeTest, AntiLockEasesLockedBrakesButNeverTheHandbrake) {
    car->setElectronicStability = false;  // keep the stability control's own brake work out of it
    Body()->SetVelocity(car->transform().forward() * 30.0f);
    RunFrames(2);
    manager->GetKey("Brake Active");
    bool eased = false, full = false;
    // The torque can switch between full and eased as the wheel locks and recovers, so both levels
    // are remembered over the run instead of being expected at a fixed moment.
    RunWatching(1.5f, [&] {
        float t = Wheel(2)->brakeTorque;
        eased = eased || std::fabs(t - 0.5f * car->brakeTorque) < 1.0f;
        full = full || std::fabs(t - car->brakeTorque) < 1.0f;
    });
    EXPECT_TRUE(eased) << "a locked, slipping wheel gets half the torque";
    EXPECT_TRUE(full);
    manager->GetKey("Brake Inactive");

    // The first half has used up the speed, so the car is pushed back to 30 m/s to give the
    // handbrake the same starting point.
    Body()->SetVelocity(car->transform().forward() * 30.0f);
    RunFrames(2);
    manager->GetKey("Handbrake Active");
    RunFrames(2);  // the control reaches the car with its next frame
    bool other = false;
    // Here a single sample away from a third of the brake torque, on any of the four wheels, is
    // enough to fail the test.
    RunWatching(1.5f, [&] {
        for (int i = 0; i < 4; ++i)
            other = other || std::fabs(Wheel(i)->brakeTorque - car->brakeTorque / 3.0f) > 0.5f;
    });
    EXPECT_FALSE(other) << "the handbrake's third never counts as full braking";
}

}  // namespace

namespace {

class DifferentialTest : public CarTestBed {};

// The share stays near 1 while both rear wheels turn alike and falls when one runs ahead. With
// wheel speeds a and b and s = a + b, the expected share is (s - 45) / s, clamped to 0..1: 200 and
// 100 rpm give 255 / 300 = 0.85. The grounded run comes first, to show that ordinary driving does
// not trigger the cut.
TEST_F(DifferentialTest, AWheelSpinningFreeInTheAirTakesTorqueFromTheAxle) {
    SpawnCar(DefaultSpec(), vehicle_test::STRAIGHT_START, vehicle_test::STRAIGHT_HEADING);
    RunSeconds(0.5f);
    manager->GetAxis("Gas Active");
    float lowest = 1.0f;
    RunWatching(1.0f, [&] { lowest = std::min(lowest, car->differentialRatio); });
    EXPECT_GT(lowest, 0.9f) << "both rear wheels on the ground turn alike";

    manager->GetAxis("Gas Inactive");
    RunSeconds(2.0f);
    // Lift the left rear wheel clear of the ground: it spins up faster than its partner.
    car->allWheelColliders[2]->wheelDistance = 1.0f;
    RunFrames(2);
    ASSERT_FALSE(Wheel(2)->isGrounded());
    manager->GetAxis("Gas Active");
    bool cut = false;
    RunWatching(1.0f, [&] {
        float a = std::fabs(Wheel(2)->rpm()), b = std::fabs(Wheel(3)->rpm());
        // Samples with a small lead or an uncut share are passed over, since the formula is
        // checked only for a clear difference. The flag set below makes sure at least one sample
        // was compared; without it the test could pass having checked nothing.
        if (a > b + 60.0f && car->differentialRatio < 1.0f) {
            float s = a + b;
            EXPECT_NEAR(car->differentialRatio, eng::math::Clamp01((s + 5.0f - 50.0f) / s), 0.05f);
            cut = true;
        }
    });
    EXPECT_TRUE(cut);
}

}  // namespace
