// Outcome tests on the physics test ground: the car is driven through the control bus and
// judged by what it does.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/TestGround.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::VehicleController;
using vehicle_test::CarTestBed;
using vehicle_test::FRAME;
using vehicle_test::STRAIGHT_HEADING;
using vehicle_test::STRAIGHT_START;

namespace {

// One gear change as the sampling loop sees it: the gear index still in force and carSpeed on the
// first frame where changingGear reads true.
struct Shift {
    int from;
    float speed;
};

// Adds to the shared car bed the means to set a rolling start, to log gear changes and to read the
// sideways slip of one wheel. The tests press controls through the manager and then sample the car
// frame by frame.
class VehicleDrivingTest : public CarTestBed {
  protected:
    // Records every gear change as it starts: the gear it leaves and the speed at that moment.
    std::vector<Shift> WatchShifts(float seconds, const std::function<bool()>& stop = {}) {
        std::vector<Shift> shifts;
        // Starting from the present state keeps a change that is already under way from being
        // logged as a new one.
        bool was = car->changingGear;
        int frames = static_cast<int>(seconds / FRAME);
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            // Only the step from false to true counts, so a change lasting many frames gives one
            // entry. currentGear still names the old gear here because the new one is set when the
            // change ends.
            if (car->changingGear && !was) shifts.push_back({car->currentGear, car->carSpeed});
            was = car->changingGear;
            // An empty function tests as false, so without a stop condition the full time is run.
            // The check comes after the logging, so a shift that starts on the last frame is still
            // returned.
            if (stop && stop()) break;
        }
        return shifts;
    }
    // Puts the car into motion along its heading at the given speed (car's speed unit) in a gear.
    void Launch(float speed, int gear) {
        // The car's speed unit is twice the metres per second the body works in: a launch at 160
        // gives the body 80 m/s.
        Body()->SetVelocity(car->transform().forward() * (speed / 2.0f));
        RunFrames(2);            // the speed is measured before the gear is set
        car->StopAllRoutines();  // drops a shift the sudden speed started...
        RunFrames(1);            // ...which clears changingGear when it is let go
        // An ASSERT returns from the function it stands in, which is why Launch must return void.
        // A failure here leaves Launch but not the test that called it.
        ASSERT_FALSE(car->changingGear);
        // The gear is written last, once no shift routine is left that could overwrite it.
        car->currentGear = gear;
    }
    // Reads wheel 3 alone. With no ground contact it gives 0, so a wheel in the air counts as not
    // sliding.
    float RearSlip() const {
        eng::WheelHit hit;
        return Wheel(3)->GetGroundHit(hit) ? hit.sidewaysSlip : 0.0f;
    }
};

TEST_F(VehicleDrivingTest, ShiftsUpJustAboveEachBandWithTheDefaults) {
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    RunSeconds(0.5f);
    // Full throttle and boost, so the car reaches its top gear inside the straight.
    manager->GetAxis("Gas Active");
    manager->GetKey("Boost Active");
    // The boost reserve lasts ten seconds; the straight is kept endless for the slower rest.
    std::vector<Shift> shifts = WatchShifts(25.0f, [&] {
        KeepOnStraight();
        return car->currentGear == 5;
    });
    // Entry i is the speed at which gear i should be left. Leaving gear 0 must be seen above 30
    // and below 31.5; the 1.5 allows for the speed gained between the threshold and the frame that
    // samples it.
    const float bands[] = {30.0f, 60.0f, 90.0f, 120.0f, 150.0f};
    // This must be an ASSERT, because the loop below indexes five entries and would read past the
    // end of a shorter list.
    ASSERT_EQ(shifts.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(shifts[i].from, static_cast<int>(i));
        EXPECT_GT(shifts[i].speed, bands[i]) << "shift " << i;
        EXPECT_LT(shifts[i].speed, bands[i] + 1.5f) << "shift " << i;
    }
}

TEST_F(VehicleDrivingTest, ShiftsDownAtThreeQuartersOfEachBandWhileBraking) {
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    RunSeconds(0.5f);
    // 160 lies above the first downshift speed of 112.5, so the car holds gear 5 until the brake
    // has slowed it.
    Launch(160.0f, 5);
    manager->GetKey("Brake Active");
    // Waiting for gear 0 with no change under way lets the last downshift finish before the run is
    // judged.
    std::vector<Shift> shifts =
        WatchShifts(12.0f, [&] { return car->currentGear == 0 && !car->changingGear; });
    // Each value is three quarters of an upshift speed, from the top down: 0.75 * 150 = 112.5 for
    // leaving gear 5, and 0.75 * 30 = 22.5 for leaving gear 1. The gap to the upshift speeds keeps
    // the box from hunting between two gears.
    const float bands[] = {112.5f, 90.0f, 67.5f, 45.0f, 22.5f};
    ASSERT_EQ(shifts.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(shifts[i].from, 5 - static_cast<int>(i));
        // While slowing, the sampled speed is at or just under the threshold, so the tolerance
        // lies below the band here and not above it as for upshifts.
        EXPECT_LE(shifts[i].speed, bands[i]) << "shift " << i;
        EXPECT_GT(shifts[i].speed, bands[i] - 1.5f) << "shift " << i;
    }
}

TEST_F(VehicleDrivingTest, NeverDrivesFasterThanItsTopSpeed) {
    for (float top : {40.0f, 80.0f}) {
        SCOPED_TRACE(testing::Message() << "top speed " << top);
        auto spec = DefaultSpec();
        spec.maxSpeed = top;
        // There is no car on the first pass. Later passes remove the old one and run a frame
        // before the next is spawned, so that two cars do not share the start position.
        if (car) {
            engine->Destroy(&car->object());
            RunFrames(1);
        }
        SpawnCar(spec, STRAIGHT_START, STRAIGHT_HEADING);
        RunSeconds(0.5f);
        manager->GetAxis("Gas Active");
        manager->GetKey("Boost Active");
        // The peak over the whole run is kept, not the final speed, so even a one-frame overshoot
        // fails the test. For a top speed of 40 the peak must be above 36 and at most 40.
        float fastest = 0.0f;
        RunWatching(14.0f, [&] { fastest = std::max(fastest, car->carSpeed); });
        // The manager outlives the car, so controls left pressed here would already act on the
        // next car while it settles.
        manager->GetAxis("Gas Inactive");
        manager->GetKey("Boost Inactive");
        EXPECT_GT(fastest, 0.9f * top) << "the car must get near its top speed for this to mean anything";
        EXPECT_LE(fastest, top);
    }
}

TEST_F(VehicleDrivingTest, ReverseEngagesOnlyWhenAlmostStopped) {
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    RunSeconds(0.5f);
    Launch(30.0f, 0);  // 15 m/s forward
    manager->GetAxis("Reverse Active");
    bool engagedEarly = false, drove = false, engaged = false;
    RunWatching(8.0f, [&] {
        // lastVelocity is signed, positive when rolling forward and negative when backing up.
        // Reverse that engages while it is still 1.0 or more counts as too early.
        if (car->isReverse && car->lastVelocity >= 1.0f) engagedEarly = true;
        // Rolling forward, the reverse control gives no drive torque.
        if (!car->isReverse && car->lastVelocity > 1.0f && Wheel(2)->motorTorque != 0.0f) drove = true;
        // The flag latches, so it records that reverse engaged at some time during the run,
        // whatever the state is on the last frame.
        engaged = engaged || car->isReverse;
    });
    EXPECT_FALSE(engagedEarly);
    EXPECT_FALSE(drove);
    EXPECT_TRUE(engaged);
    EXPECT_LT(car->lastVelocity, -3.0f) << "the car reverses once it has stopped";
}

TEST_F(VehicleDrivingTest, WithoutAutoReverseTheControlMustBeLetGoAtAStandstill) {
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    // With autoReverse off, slowing to a stop is not enough: canGoReverse has to become true
    // first, and that takes a release of the control at a standstill.
    car->autoReverse = false;
    RunSeconds(0.5f);
    Launch(30.0f, 0);
    manager->GetAxis("Reverse Active");
    // Held from a forward roll, reverse stays locked out: the push slows the car, the wheels
    // get no reverse torque.
    bool engaged = false, reverseTorque = false;
    // The flags are updated before the stop condition is returned, so the frame that ends the wait
    // is checked too. The wait ends while the car still creeps forward at just under 0.5, with the
    // control held throughout.
    RunUntil(
        [&] {
            engaged = engaged || car->isReverse;
            reverseTorque = reverseTorque || Wheel(2)->motorTorque < 0.0f;
            return car->lastVelocity < 0.5f;
        },
        8.0f);
    EXPECT_FALSE(engaged);
    EXPECT_FALSE(reverseTorque);
    EXPECT_FALSE(car->canGoReverse);

    // This is the release that unlocks reverse. The half second lets the car come to rest with the
    // control up before canGoReverse is read.
    manager->GetAxis("Reverse Inactive");
    RunSeconds(0.5f);
    EXPECT_TRUE(car->canGoReverse) << "let go at a standstill";
    manager->GetAxis("Reverse Active");
    RunSeconds(1.0f);
    EXPECT_TRUE(car->isReverse);
    // Reverse drive shows as negative motorTorque, and the motion it causes as negative
    // lastVelocity.
    EXPECT_LT(Wheel(2)->motorTorque, 0.0f);
    EXPECT_LT(car->lastVelocity, -1.0f);
}

TEST_F(VehicleDrivingTest, ReverseDriveTorqueStopsAtTheReverseTopSpeed) {
    // A fast car, so that the first gear band does not cut the drive before reverse top speed.
    auto spec = DefaultSpec();
    spec.maxSpeed = 300.0f;
    SpawnCar(spec, STRAIGHT_START + eng::Vec3(300.0f, 0.0f, 300.0f), STRAIGHT_HEADING);
    RunSeconds(0.5f);
    manager->GetAxis("Reverse Active");
    bool overLimitWithTorque = false;
    float fastest = 0.0f;
    RunWatching(10.0f, [&] {
        // Frames before reverse has engaged are left out, because the torque rules below hold for
        // reverse drive only.
        if (!car->isReverse) return;
        fastest = std::max(fastest, car->carSpeed);
        // At or above the limit the torque must be exactly zero. carSpeed stays positive while
        // backing up, so it compares directly with maxReverseSpeed.
        if (car->carSpeed >= car->maxReverseSpeed && Wheel(2)->motorTorque != 0.0f)
            overLimitWithTorque = true;
        // Below the limit zero torque is allowed as well as negative, since drive may not have
        // built up yet. A positive value would push the car forward.
        if (car->carSpeed < car->maxReverseSpeed) {
            EXPECT_LE(Wheel(2)->motorTorque, 0.0f);
        }
    });
    EXPECT_GT(fastest, car->maxReverseSpeed) << "the body push keeps following the throttle";
    EXPECT_FALSE(overLimitWithTorque);
}

TEST_F(VehicleDrivingTest, BurnoutSpinsTheCarOnTheSpot) {
    SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 0.0f, -100.0f));
    RunSeconds(0.5f);
    const eng::Vec3 start = Position();
    manager->GetKey("Burnout Active");
    manager->GetAxis("Right Active");
    // lastHeading is taken before the 0.2 second lead-in, so the turn made during it is added with
    // the first watched frame.
    float turned = 0.0f, lastHeading = Heading(), farthest = 0.0f;
    bool alwaysSpinning = true;
    // The burnout gets this time to start, because spinNeutral must then hold on every watched
    // frame.
    RunSeconds(0.2f);
    RunWatching(5.0f, [&] {
        // DeltaAngle takes the short way round, so a step from 359 to 1 degree adds 2 and not
        // -358. Summing the steps lets the total pass 180, which comparing start and end headings
        // could not show.
        turned += eng::math::DeltaAngle(lastHeading, Heading());
        lastHeading = Heading();
        farthest = std::max(farthest, eng::Magnitude(Position() - start));
        alwaysSpinning = alwaysSpinning && car->spinNeutral;
    });
    EXPECT_TRUE(alwaysSpinning);
    EXPECT_GT(turned, 180.0f) << "a right turn at about 60 degrees per second";
    EXPECT_LT(farthest, 8.0f) << "around a pivot a few metres ahead, not driving off";
    EXPECT_LE(car->carSpeed, 5.0f);

    manager->GetKey("Burnout Inactive");
    manager->GetAxis("Right Inactive");
    // The spin runs down after release, so currentSpinSpeed is only required to be within 5 of
    // zero after two seconds, while spinNeutral must be false.
    RunSeconds(2.0f);
    EXPECT_FALSE(car->spinNeutral);
    EXPECT_LT(std::fabs(car->currentSpinSpeed), 5.0f);
}

TEST_F(VehicleDrivingTest, HandbrakeAndThrottleStartABurnoutExceptInTheAutomaticScheme) {
    for (int scheme : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "scheme " << scheme);
        if (car) {
            engine->Destroy(&car->object());
            RunFrames(1);
        }
        SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 0.0f, -100.0f));
        manager->ControllerChoise = scheme;
        RunSeconds(0.5f);
        manager->GetKey("Handbrake Active");
        manager->GetAxis("Gas Active");
        // Latched over half a second, so the burnout may begin on any frame. In scheme 2 it must
        // not appear on a single one.
        bool spun = false;
        RunWatching(0.5f, [&] { spun = spun || car->spinNeutral; });
        EXPECT_EQ(spun, scheme != 2);
        // Handbrake and throttle are still held at this point, so in scheme 2 this key is the one
        // thing that has changed since no burnout was seen.
        manager->GetKey("Burnout Active");
        RunSeconds(0.2f);
        EXPECT_TRUE(car->spinNeutral || car->isMoving) << "the burnout control works in every scheme";
        // Clears handbrake, throttle and burnout together, so the next scheme does not start with
        // them held.
        manager->ResetControls();
        RunSeconds(0.5f);
    }
}

TEST_F(VehicleDrivingTest, DriftHoldsAHandbrakeSlideWhileSimulatorRecoversGrip) {
    // longestSlide is the longest unbroken stretch of sliding in seconds, lastSlide the time of
    // the last sliding frame, or -1 if there was none, and finalSlip the signed slip at the end.
    struct Result {
        float longestSlide = 0.0f;
        float lastSlide = -1.0f;
        float finalSlip = 0.0f;
    };
    // Drives the same manoeuvre on a fresh car for each preset, so a difference between two
    // results comes from the preset alone.
    auto drive = [&](VehicleController::ControllerType preset) {
        auto spec = DefaultSpec();
        spec.controllerType = static_cast<int>(preset);
        if (car) {
            engine->Destroy(&car->object());
            RunFrames(1);
        }
        manager->ResetControls();
        SpawnCar(spec, STRAIGHT_START, STRAIGHT_HEADING);
        RunSeconds(0.5f);
        // 70 lies between the default downshift speed of 45 and upshift speed of 90 for gear 2, so
        // the launch itself calls for no gear change.
        Launch(70.0f, 2);
        manager->GetAxis("Gas Active");
        RunSeconds(1.0f);
        // Turn in with the handbrake, let go of it, then let go of the steering too.
        manager->GetAxis("Left Active");
        manager->GetKey("Handbrake Active");
        Result r;
        float t = 0.0f, run = 0.0f;
        RunWatching(5.0f, [&] {
            // The clock starts with the turn-in: the handbrake goes up after 0.5 s and the
            // steering is let go after 1 s. Testing the manager's own flags makes each release
            // happen once.
            t += FRAME;
            if (t > 0.5f && manager->handbrake) manager->GetKey("Handbrake Inactive");
            if (t > 1.0f && manager->left) manager->GetAxis("Left Inactive");
            // The slip is signed by direction, so its size is compared. One frame at or below 0.25
            // ends the stretch: slides of 0.6 s and 0.4 s with such a frame between them give a
            // longestSlide of 0.6 s.
            if (std::fabs(RearSlip()) > 0.25f) {
                run += FRAME;
                r.longestSlide = std::max(r.longestSlide, run);
                r.lastSlide = t;
            } else {
                run = 0.0f;
            }
        });
        r.finalSlip = RearSlip();
        return r;
    };
    Result drift = drive(VehicleController::ControllerType::Drift);
    // Two seconds is well beyond the half second of handbrake, so the slide has to hold itself
    // after the release.
    EXPECT_GE(drift.longestSlide, 2.0f);
    Result simulator = drive(VehicleController::ControllerType::Simulator);
    EXPECT_LT(simulator.longestSlide, 1.0f);
    EXPECT_LT(simulator.lastSlide, 2.0f) << "grip is back within a second of letting go";
    EXPECT_LT(std::fabs(simulator.finalSlip), 0.1f);
}

TEST_F(VehicleDrivingTest, AnOverturnedCarAtRestIsRightedAfterJustOverFourSeconds) {
    SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 1.6f, -100.0f), 30.0f, 180.0f);  // on its roof
    // Euler angles run from 0 to 360 here, so leaning 30 degrees the other way reads as 330 and is
    // not tilted, while 180 is. Either roll or pitch is enough.
    auto tilted = [&] {
        eng::Vec3 e = car->transform().eulerDegrees();
        return (e.z > 60.0f && e.z < 300.0f) || (e.x > 60.0f && e.x < 300.0f);
    };
    float t = 0.0f, rightedAt = -1.0f, heightBefore = 0.0f, heightAfter = 0.0f;
    int righted = 0;
    RunWatching(6.0f, [&] {
        t += FRAME;
        // Stays true until the first righting and false from then on, so a later roll cannot
        // change the recorded time or height.
        bool wasTilted = righted == 0 && rightedAt < 0.0f;
        if (wasTilted && !tilted()) {
            rightedAt = t;
            heightAfter = Position().y;
            ++righted;
        }
        // Holds the height of the last frame before the righting. With heightAfter from the very
        // next frame, the difference is the lift itself and hardly any of the fall that follows.
        if (rightedAt < 0.0f) heightBefore = Position().y;
    });
    ASSERT_GT(rightedAt, 0.0f) << "never righted";
    EXPECT_GT(rightedAt, 4.0f);
    EXPECT_LT(rightedAt, 4.5f);
    EXPECT_NEAR(heightAfter - heightBefore, 3.0f, 0.1f);
    EXPECT_NEAR(Heading(), 30.0f, 5.0f) << "the heading is kept";
    EXPECT_FALSE(tilted());
}

TEST_F(VehicleDrivingTest, ACarSlidingOverturnedIsNeverRighted) {
    SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 1.6f, -100.0f), 0.0f, 180.0f);
    RunSeconds(1.0f);
    bool righted = false;
    Body()->SetVelocity(eng::Vec3(0.0f, 0.0f, 4.0f));
    RunFrames(2);  // a physics step has measured the speed
    // The clock may have advanced while the car lay still in the first second, so it is compared
    // with this reading and not with zero.
    const float timer = car->resetTimer;
    RunWatching(6.0f, [&] {
        // The speed is renewed on every frame because friction on the roof would otherwise stop
        // the car and let the clock run. The vertical part is kept so that gravity still acts.
        Body()->SetVelocity(eng::Vec3(0.0f, Body()->velocity().y, 4.0f));  // carSpeed 8
        eng::Vec3 e = car->transform().eulerDegrees();
        if (!(e.z > 60.0f && e.z < 300.0f)) righted = true;
    });
    EXPECT_FALSE(righted);
    EXPECT_FLOAT_EQ(car->resetTimer, timer) << "the overturned clock stands still while the car moves";
}

TEST_F(VehicleDrivingTest, ACarThatFallsOutOfTheWorldReappearsUprightAtRestAboveItsSpawn) {
    const eng::Vec3 spawn(10.0f, 0.0f, -120.0f);
    SpawnCar(DefaultSpec(), spawn, 70.0f);
    RunSeconds(0.5f);
    // The car is put far below the ground, tilted on two axes, falling and spinning, so every part
    // of the reset has something to undo.
    car->transform().SetPositionAndRotation(eng::Vec3(60.0f, -301.0f, 40.0f),
                                            eng::QuatFromEuler(eng::Vec3(35.0f, 120.0f, 80.0f)));
    Body()->SetVelocity(eng::Vec3(3.0f, -40.0f, 2.0f));
    Body()->SetAngularVelocity(eng::Vec3(0.5f, 0.8f, -0.6f));
    RunFrames(1);
    // The car must be back within one frame, 3 units above its spawn: here at (10, 3, -120).
    EXPECT_NEAR(eng::Magnitude(Position() - (spawn + eng::Vec3(0.0f, 3.0f, 0.0f))), 0.0f, 1e-3f);
    eng::Vec3 e = car->transform().eulerDegrees();
    // An angle just under zero reads as almost 360, so the difference from 0 is tested and not the
    // raw value.
    EXPECT_NEAR(eng::math::DeltaAngle(0.0f, e.x), 0.0f, 1e-3f);
    EXPECT_NEAR(eng::math::DeltaAngle(0.0f, e.z), 0.0f, 1e-3f);
    // The kept heading is the 120 degrees it had while falling, not the 70 it was spawned with.
    EXPECT_NEAR(e.y, 120.0f, 1e-2f) << "the heading is kept";
    EXPECT_EQ(Body()->velocity(), eng::Vec3(0.0f));
    EXPECT_EQ(Body()->angularVelocity(), eng::Vec3(0.0f)) << "at rest means not spinning either";
}

TEST_F(VehicleDrivingTest, TheResetControlRightsTheCarAndIsConsumed) {
    SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 1.6f, -100.0f), 0.0f, 180.0f);
    // Short of the four seconds after which an overturned car is righted by itself, so the
    // righting below can only come from the control.
    RunSeconds(1.5f);
    float y = Position().y;
    manager->GeyKeyInquiry("Reset");
    RunFrames(1);
    EXPECT_FALSE(manager->reset);
    eng::Vec3 e = car->transform().eulerDegrees();
    EXPECT_NEAR(eng::math::DeltaAngle(0.0f, e.z), 0.0f, 1e-3f);
    EXPECT_NEAR(Position().y - y, 3.0f, 0.1f);
}

TEST_F(VehicleDrivingTest, GroundUnderTheWheelsIsNamedAndAWheelInTheAirMeansNotGrounded) {
    // Pads 5 cm high, so every wheel clearly stands on one kind of ground.
    auto pad = [&](const char* name, const char* tag, const eng::Vec3& at) {
        eng::SceneObject* o = engine->CreateObject(name);
        o->SetTag(tag);
        o->transform().SetPosition(at + eng::Vec3(0.0f, 0.025f, 0.0f));
        o->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(12.0f, 0.05f, 12.0f));
    };
    pad("Grass Pad", "Grass", eng::Vec3(100.0f, 0.0f, -100.0f));
    pad("Dirt Pad", "Dirt", eng::Vec3(130.0f, 0.0f, -100.0f));
    struct Case {
        eng::Vec3 at;
        const char* tag;
    };
    // Each tag is what wheelTag should report for the car's place. The last place has the car's
    // centre on the pad's edge at x = 106, with two wheels on each surface, and the tie goes to
    // "Untagged".
    const Case cases[] = {
        {{100.0f, 0.1f, -100.0f}, "Grass"},
        {{0.0f, 0.0f, -100.0f}, "Untagged"},
        {{130.0f, 0.1f, -100.0f}, "None"},      // neither "Untagged" nor "Grass"
        {{106.0f, 0.1f, -100.0f}, "Untagged"},  // left wheels on grass, right on asphalt: a tie
    };
    SpawnCar(DefaultSpec(), cases[0].at);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // The same car is moved from place to place, and the second that follows lets it settle so
        // that the wheels report the new ground.
        car->transform().SetPosition(c.at);
        RunSeconds(1.0f);
        EXPECT_TRUE(car->isGround);
        EXPECT_EQ(car->wheelTag, c.tag);
    }
    car->transform().SetPosition(eng::Vec3(0.0f, 3.0f, -100.0f));
    // A fall from 3 m takes about 0.8 s under normal gravity, so after three frames the car is
    // surely in the air, and after two more seconds it is down.
    RunFrames(3);
    EXPECT_FALSE(car->isGround);
    RunSeconds(2.0f);
    EXPECT_TRUE(car->isGround);
}

}  // namespace
