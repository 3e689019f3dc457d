// The forces and aids that shape each preset, judged by what they do to the car; each case
// also runs with its force or aid switched off, which must make the difference disappear.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::VehicleController;
using Preset = game::VehicleController::ControllerType;
using Drive = game::VehicleController::DriveType;
using vehicle_test::CarTestBed;
using vehicle_test::STRAIGHT_HEADING;
using vehicle_test::STRAIGHT_START;

namespace {

class AidsAndForcesTest : public CarTestBed {
  protected:
    void Fresh(const std::function<void(VehicleController&)>& setup = {}) {
        if (car) {
            engine->Destroy(&car->object());
            RunFrames(1);
        }
        SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
        RunSeconds(0.5f);
        if (setup) setup(*car);
    }
    // A parked car on the preset and drive, every control let go.
    void Fresh(Preset preset, Drive drive = Drive::RearWheelDrive) {
        for (const char* c : {"Gas Inactive", "Right Inactive", "Left Inactive", "Brake Inactive"})
            manager->GetAxis(c);
        manager->GetKey("Handbrake Inactive");
        Fresh([&](VehicleController& c) {
            c.controllerType = preset;
            c.driveType = drive;
        });
        RunFrames(1);  // the preset is applied in the next frame; aids set after it stay
    }
    // A car at the speed on the straight, driven there on Simulator (the drift presets spin
    // their wheels all the way up), then switched to the preset with the throttle let go.
    void AtSpeed(Preset preset, float speed) {
        Fresh(Preset::Simulator);
        DriveTo(speed);
        car->controllerType = preset;
        RunFrames(1);
    }
    void AllAidsOff() {
        car->setDriftHelper = car->setElectronicStability = car->setSteerHelper = false;
        car->setTractionHelper = car->setTurnHelper = false;
    }
    // Full throttle down the straight up to the speed (car's unit), then the throttle let go.
    void DriveTo(float speed) {
        manager->GetAxis("Gas Active");
        bool reached = RunUntil(
            [&] {
                KeepOnStraight();
                return car->carSpeed >= speed;
            },
            20.0f);
        manager->GetAxis("Gas Inactive");
        ASSERT_TRUE(reached) << "reached only " << car->carSpeed;
    }
    void Run(float seconds) {
        RunWatching(seconds, [&] { KeepOnStraight(); });
    }
    // Degrees between where the car points and where it goes, signed about up; 0 at rest.
    float SlipAngle() const {
        eng::Vec3 v = Body()->velocity();
        v.y = 0.0f;
        if (eng::Magnitude(v) < 0.5f) return 0.0f;
        eng::Vec3 f = car->transform().forward();
        f.y = 0.0f;
        return std::atan2(glm::cross(f, v).y, glm::dot(f, v)) * eng::math::RAD2DEG;
    }
    float YawRate() const { return Body()->angularVelocity().y; }
    // Sum of the four tyres' loads, N.
    float WheelLoad() const {
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i) {
            eng::WheelHit hit;
            if (Wheel(i)->GetGroundHit(hit)) sum += hit.force;
        }
        return sum;
    }
    static float Roll(const eng::Vec3& euler) { return eng::math::Repeat(euler.z + 180.0f, 360.0f) - 180.0f; }
};

TEST_F(AidsAndForcesTest, TheBodyLeansOutOfATurnAndNotWithoutItsGain) {
    for (float gain : {3.0f, 0.0f}) {
        SCOPED_TRACE(gain);
        Fresh([&](VehicleController& c) { c.chassisHorizontalLean = gain; });
        manager->GetAxis("Gas Active");
        RunSeconds(3.0f);
        manager->GetAxis("Gas Inactive");
        manager->GetAxis("Right Active");
        float widest = 0.0f;
        RunWatching(1.5f, [&] { widest = std::max(widest, std::fabs(car->horizontalLean)); });
        manager->GetAxis("Right Inactive");
        if (gain > 0.0f) {
            EXPECT_GT(widest, 0.5f);
        } else {
            EXPECT_LT(widest, 1e-3f);
        }
    }
}

TEST_F(AidsAndForcesTest, AntiRollBarsHoldTheBodyFlatterInATurn) {
    float roll[2] = {};
    int k = 0;
    for (float stiffness : {15000.0f, 0.0f}) {
        Fresh([&](VehicleController& c) { c.suspensionProfile = 1.0f; });
        manager->GetAxis("Gas Active");
        RunSeconds(3.0f);
        manager->GetAxis("Right Active");
        RunWatching(2.0f, [&] {
            car->antiRoll = stiffness;  // the suspension mapping rewrites it every step
            float z =
                std::fabs(eng::math::Repeat(car->transform().eulerDegrees().z + 180.0f, 360.0f) - 180.0f);
            roll[k] = std::max(roll[k], z);
        });
        manager->GetAxis("Right Inactive");
        manager->GetAxis("Gas Inactive");
        ++k;
    }
    EXPECT_LT(roll[0], 0.8f * roll[1]) << "with " << roll[0] << " degrees against " << roll[1];
}

}  // namespace

namespace {

// A handbrake flick at 80 on the loose Drift tyres, every other aid off: the stability control
// brakes the car straight again, without it the car ends up sliding sideways.
TEST_F(AidsAndForcesTest, StabilityControlStraightensASlideThatOtherwiseSpinsTheCar) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "stability control on" : "off");
        Fresh(Preset::Drift);
        AllAidsOff();
        car->setElectronicStability = on;
        car->electronicStability = 0.5f;
        DriveTo(80.0f);
        manager->GetAxis("Right Active");
        manager->GetKey("Handbrake Active");
        Run(0.6f);
        manager->GetAxis("Right Inactive");
        manager->GetKey("Handbrake Inactive");
        float widest = 0.0f;
        RunWatching(4.0f, [&] {
            KeepOnStraight();
            widest = std::max(widest, std::fabs(SlipAngle()));
        });
        ASSERT_GT(widest, 25.0f) << "the flick starts a slide";
        if (on) {
            EXPECT_LT(std::fabs(SlipAngle()), 5.0f);
            EXPECT_LT(std::fabs(YawRate()), 0.1f);
        } else {
            EXPECT_GT(std::fabs(SlipAngle()), 60.0f);
        }
    }
}

// Full lock with the throttle held at 80: the steer aid and the turn aid each turn the car's
// velocity with its heading, so it goes where it points instead of sliding wide.
TEST_F(AidsAndForcesTest, SteerAndTurnAidsKeepTheCarGoingWhereItPoints) {
    enum Aid { None, Steer, Turn };
    float meanSlip[3] = {};
    for (Aid aid : {None, Steer, Turn}) {
        SCOPED_TRACE(aid);
        Fresh(Preset::Simulator);
        AllAidsOff();
        car->setSteerHelper = aid == Steer;
        car->steerHelper = 0.5f;
        car->setTurnHelper = aid == Turn;
        car->turnHelper = 0.5f;
        DriveTo(80.0f);
        manager->GetAxis("Gas Active");
        manager->GetAxis("Right Active");
        int frames = 0;
        RunWatching(1.5f, [&] {
            KeepOnStraight();
            meanSlip[aid] += std::fabs(SlipAngle());
            ++frames;
        });
        meanSlip[aid] /= static_cast<float>(frames);
    }
    EXPECT_GT(meanSlip[None], 12.0f) << "without an aid the car slides wide";
    EXPECT_LT(meanSlip[Steer], 0.75f * meanSlip[None]) << meanSlip[Steer] << " against " << meanSlip[None];
    EXPECT_LT(meanSlip[Turn], 0.75f * meanSlip[None]) << meanSlip[Turn] << " against " << meanSlip[None];
}

// The traction aid softens the front tyres' side grip while the car yaws with the steering, so
// at full lock the car turns in less eagerly. It leaves the drive alone.
TEST_F(AidsAndForcesTest, TractionAidSoftensTheFrontTyresWhileTheCarYaws) {
    float meanYaw[2] = {};
    for (int on : {1, 0}) {
        SCOPED_TRACE(on);
        Fresh(Preset::Simulator);
        AllAidsOff();
        car->setTractionHelper = on;
        car->tractionHelper = 0.5f;
        DriveTo(80.0f);
        manager->GetAxis("Right Active");
        int frames = 0;
        RunWatching(1.5f, [&] {
            KeepOnStraight();
            meanYaw[on] += std::fabs(YawRate());
            ++frames;
        });
        meanYaw[on] /= static_cast<float>(frames);
    }
    EXPECT_GT(meanYaw[0], 0.5f);
    EXPECT_LT(meanYaw[1], 0.75f * meanYaw[0]) << meanYaw[1] << " rad/s against " << meanYaw[0];
}

// In a handbrake slide the drift aid's body drag takes speed off the car, most on the presets
// made for drifting.
TEST_F(AidsAndForcesTest, DriftAidDragSlowsAHandbrakeSlide) {
    for (Preset preset : {Preset::Drift, Preset::DriftVaro, Preset::Fun}) {
        float lost[2] = {};
        for (int on : {1, 0}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(preset) << (on ? " on" : " off"));
            AtSpeed(preset, 100.0f);
            car->setDriftHelper = on;
            car->setElectronicStability = car->setSteerHelper = car->setTurnHelper = false;
            const float before = car->carSpeed;
            manager->GetAxis("Right Active");
            manager->GetKey("Handbrake Active");
            Run(1.0f);
            lost[on] = before - car->carSpeed;
        }
        EXPECT_GT(lost[1], lost[0] + 3.0f) << "on " << lost[1] << ", off " << lost[0];
    }
}

// On Drift the aid stiffens the tyres sideways and softens them along the road while the rear
// slides and spins: the car's tyres differ from the preset's only during the slide.
TEST_F(AidsAndForcesTest, DriftAidStiffensTheDriftTyresSidewaysInAPowerSlide) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        AtSpeed(Preset::Drift, 90.0f);
        car->setDriftHelper = on;
        car->driftHelper = 1.0f;
        Run(0.5f);
        const float grip = car->tyreGrip;
        EXPECT_NEAR(Wheel(2)->sidewaysFriction.stiffness, 1.0f * grip, 0.02f) << "driving straight";
        manager->GetAxis("Gas Active");
        manager->GetAxis("Right Active");
        float side = 0.0f, forward = 10.0f;
        RunWatching(1.5f, [&] {
            KeepOnStraight();
            side = std::max(side, Wheel(2)->sidewaysFriction.stiffness / grip);
            forward = std::min(forward, Wheel(2)->forwardFriction.stiffness / grip);
        });
        if (on) {
            EXPECT_GT(side, 1.03f);
            EXPECT_LT(forward, 1.74f);
        } else {
            EXPECT_FLOAT_EQ(side, 1.0f);
            EXPECT_FLOAT_EQ(forward, 1.75f);
        }
    }
}

// Classic loosens its tyres while a slide lasts: the rear tyres lose their extra stiffness at
// once, then both axles and the stability control ease off. Simulator with the same drift aid
// has Classic's fixed values but not the loosening: held in the same slide it keeps its grip.
TEST_F(AidsAndForcesTest, ClassicLoosensALongSlideWhereTheSameFixedCarHoldsOn) {
    float rearSlip[2] = {};
    for (Preset preset : {Preset::Classic, Preset::Simulator}) {
        SCOPED_TRACE(static_cast<int>(preset));
        Fresh(preset);
        car->setDriftHelper = true;
        car->driftHelper = 0.25f;
        DriveTo(90.0f);
        manager->GetAxis("Gas Active");
        manager->GetAxis("Right Active");
        Run(3.0f);
        eng::WheelHit hit;
        ASSERT_TRUE(Wheel(2)->GetGroundHit(hit));
        rearSlip[preset == Preset::Classic ? 0 : 1] = std::fabs(hit.sidewaysSlip);
    }
    EXPECT_GT(rearSlip[0], rearSlip[1] + 0.2f) << "Classic " << rearSlip[0] << ", fixed " << rearSlip[1];
}

// One wheel of the measured pair spinning on a slippery patch: the differential cuts the drive
// of every driven wheel while the pair's first wheel outruns the second. Four-wheel drive
// measures its rear pair, so a spinning front wheel cuts nothing.
TEST_F(AidsAndForcesTest, TheDifferentialCutsTheDriveWhenTheFirstWheelOfItsPairSpins) {
    struct Case {
        Drive drive;
        int spinning;  // index in allWheelColliders
        bool cuts;
    };
    const Case cases[] = {{Drive::RearWheelDrive, 2, true},  {Drive::RearWheelDrive, 3, false},
                          {Drive::FourWheelDrive, 2, true},  {Drive::FourWheelDrive, 3, false},
                          {Drive::FourWheelDrive, 0, false}, {Drive::FrontWheelDrive, 0, true},
                          {Drive::FrontWheelDrive, 1, false}};
    for (const Case& c : cases) {
        float lowest[2] = {};
        for (int diff : {1, 0}) {
            SCOPED_TRACE(testing::Message()
                         << "drive " << static_cast<int>(c.drive) << " wheel " << c.spinning
                         << (diff ? " with" : " without") << " the differential");
            Fresh(Preset::Simulator, c.drive);
            car->useDifferential = diff;
            const int driven = c.drive == Drive::FrontWheelDrive ? 0 : 2;
            const float full =
                c.drive == Drive::RearWheelDrive ? car->engineTorque : car->engineTorque / 1.5f;
            manager->GetAxis("Gas Active");
            RunUntil([&] { return car->motorInput >= 1.0f; }, 1.0f);  // the throttle eases in
            lowest[diff] = 1.0f;
            RunWatching(0.5f, [&] {
                Wheel(c.spinning)->forwardFriction.stiffness = 0.05f;
                if (car->currentGear == 0 && !car->changingGear)
                    lowest[diff] = std::min(lowest[diff], Wheel(driven)->motorTorque / full);
            });
        }
        SCOPED_TRACE(testing::Message() << "drive " << static_cast<int>(c.drive) << " wheel " << c.spinning);
        EXPECT_NEAR(lowest[0], 1.0f, 0.01f) << "without the differential the drive is whole";
        if (c.cuts) {
            EXPECT_LT(lowest[1], 0.95f);
        } else {
            EXPECT_GT(lowest[1], 0.98f);
        }
    }
}

// A car whose differential is switched off drives on its whole engine torque.
TEST_F(AidsAndForcesTest, ACarWithoutItsDifferentialStillDrives) {
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    car->useDifferential = false;  // before its first step
    manager->GetAxis("Gas Active");
    RunSeconds(2.0f);
    EXPECT_GT(Wheel(2)->motorTorque,
              0.5f * car->engineTorque / car->gearTorqueCurve.Evaluate(car->currentGear));
    EXPECT_GT(car->carSpeed, 20.0f);
}

// Downforce presses the tyres harder by carSpeed x downForce x carSpeed / maxSpeed newtons.
TEST_F(AidsAndForcesTest, DownforceLoadsTheWheelsWithTheSquareOfTheSpeed) {
    for (float downForce : {50.0f, 0.0f}) {
        for (float speed : {60.0f, 120.0f}) {
            SCOPED_TRACE(testing::Message() << "downForce " << downForce << " at " << speed);
            Fresh([&](VehicleController& c) { c.downForce = downForce; });
            const float weight = WheelLoad();
            EXPECT_NEAR(weight, Body()->mass() * 9.81f, 50.0f);
            DriveTo(speed);
            Run(0.6f);  // the body settles onto its springs after the throttle is let go
            // Averaged over two of the body's bounces (10 rad/s on its springs).
            float load = 0.0f, expected = 0.0f;
            int frames = 0;
            RunWatching(1.2f, [&] {
                KeepOnStraight();
                load += WheelLoad();
                expected += car->carSpeed * downForce * car->carSpeed / car->maxSpeed;  // 4000 N at 120
                ++frames;
            });
            load /= static_cast<float>(frames);
            expected /= static_cast<float>(frames);
            EXPECT_NEAR(load - weight, expected, 0.05f * expected + 150.0f);
        }
    }
}

// The speed drag, velocity x r x speedDrag x carSpeed x 0.25 newtons, slows a coasting car;
// without it only the tyres' rolling losses and the rolling brake remain.
TEST_F(AidsAndForcesTest, SpeedDragSlowsACoastingCarAsItsFormulaSays) {
    float lost[2] = {}, predicted = 0.0f;
    for (int on : {1, 0}) {
        SCOPED_TRACE(on);
        Fresh([&](VehicleController& c) { c.speedDrag = on ? 2.0f : 0.0f; });
        DriveTo(120.0f);
        const float before = car->carSpeed;
        const float dt = vehicle_test::FRAME;
        RunWatching(1.0f, [&] {
            KeepOnStraight();
            if (!on) return;
            const float s = car->carSpeed, r = s / car->maxSpeed;
            const float force = 0.5f * s * r * car->speedDrag * s * 0.25f;
            predicted += 2.0f * force / Body()->mass() * dt;  // in the car's speed unit
        });
        lost[on] = before - car->carSpeed;
    }
    EXPECT_LT(lost[0], 1.5f);
    EXPECT_NEAR(lost[1] - lost[0], predicted, 0.15f * predicted) << "predicted " << predicted;
}

// In the air the car turns itself upright; the look-ahead of airStability damps the swing so it
// overshoots less than the plain righting torque.
TEST_F(AidsAndForcesTest, AnAirborneCarRightsItselfAndTheLookAheadDampsTheSwing) {
    float overshoot[2] = {};
    int k = 0;
    for (float look : {0.1f, 0.0f}) {
        SCOPED_TRACE(look);
        if (car) {
            engine->Destroy(&car->object());
            RunFrames(1);
        }
        SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 60.0f, -100.0f), 0.0f, 60.0f);
        car->airStability = look;
        float least = 60.0f;
        RunWatching(1.5f, [&] {
            ASSERT_FALSE(car->isGround);
            least = std::min(least, Roll(car->transform().eulerDegrees()));
        });
        overshoot[k++] = -least;
        EXPECT_LT(std::fabs(Roll(car->transform().eulerDegrees())), 20.0f) << "upright within 1.5 s";
    }
    EXPECT_LT(overshoot[0], 0.85f * overshoot[1]) << overshoot[0] << " degrees against " << overshoot[1];
}

}  // namespace
