// The car's controls: the bus in the four control schemes and the keyboard.
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "game/controls/SteeringWheel.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::VehicleController;
using vehicle_test::CarTestBed;
using vehicle_test::FRAME;

namespace {

// Each test sets up what the car should read, either the fields of the shared manager that act as
// the control bus or raw key and tilt state, and then checks the input fields the mapping leaves
// on the car. The scheme tests call the mapping directly through MapOnce(), so no physics or gear
// logic runs between setting a value and reading the result. The keyboard tests run whole frames
// instead, because press, hold and release differ only across frames. SetUp() spawns a fresh car
// for each test, so flags changed in one test do not leak into the next.
class VehicleInputTest : public CarTestBed {
  protected:
    void SetUp() override {
        CarTestBed::SetUp();
        SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 0.0f, -100.0f));
        RunSeconds(0.5f);  // Simulator applied: steering follows at 10/s standing, 1/s at top speed
    }
    // One pass of the control mapping with the given bus state, from a centred steering.
    void MapOnce() {
        // Steering eases from its current value, so a leftover from the previous case would shift
        // the result. Zero makes one call equal to one easing step from the centre.
        car->steerInput = 0.0f;
        car->Controls();
    }
    eng::Input& input() { return engine->Module<eng::Input>(); }
};

// The bus value is clamped to the range -1 to 1, so 2.0 gives 1.0. During a gear change positive
// throttle is replaced by 0 while reverse passes through: 1.0 becomes 0, but -0.7 stays -0.7.
// Scheme 2 is not in the table because it makes its own throttle.
TEST_F(VehicleInputTest, ThrottleFollowsTheBusAndIsHeldOffDuringAGearChange) {
    struct Case {
        int scheme;
        float vertical;
        bool changing;
        float motor;
    };
    const Case cases[] = {
        {0, 0.5f, false, 0.5f}, {0, 1.0f, true, 0.0f}, {0, -0.7f, true, -0.7f},  {0, 2.0f, false, 1.0f},
        {1, 0.8f, false, 0.8f}, {1, 0.8f, true, 0.0f}, {3, -1.0f, false, -1.0f}, {3, 1.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " vertical " << c.vertical);
        manager->ControllerChoise = c.scheme;
        manager->vertical = c.vertical;
        car->changingGear = c.changing;
        MapOnce();
        EXPECT_FLOAT_EQ(car->motorInput, c.motor);
    }
    car->changingGear = false;
}

// One step from zero shows the rate directly. In schemes 0 and 2 the rate falls in a straight line
// with speed: at 90, half of 180, it is 10 - 9 * 0.5 = 5.5 per second. Schemes 1 and 3 ignore
// speed, which is why scheme 3 at 120 still expects 20.
TEST_F(VehicleInputTest, SteeringEasesAtTheSchemesRate) {
    struct Case {
        int scheme;
        float carSpeed;
        float firstFrame;  // steering after one frame from the centre toward full right
    };
    const float dt = engine->time.frameTime;
    // The expected steps are multiples of FRAME while the mapping uses the engine's frame time. If
    // the two differed, the cases below would fail for a reason unrelated to the steering rates,
    // so the test stops here.
    ASSERT_NEAR(dt, FRAME, 1e-6f);
    const Case cases[] = {
        {0, 0.0f, 10.0f * FRAME},   // speed-dependent: 10 per second standing
        {0, 180.0f, 1.0f * FRAME},  // ... 1 per second at top speed
        {0, 90.0f, 5.5f * FRAME},   {2, 0.0f, 10.0f * FRAME},
        {1, 0.0f, 20.0f * FRAME},  // fixed 20 per second
        {3, 120.0f, 20.0f * FRAME},
    };
    engine->BeginBatch();
    auto* wheel = engine->CreateObject("Steering Wheel")->AddComponent<game::SteeringWheel>();
    engine->EndBatch();
    wheel->wheelAngle = 150.0f;  // full right at the default 150 degree limit
    manager->steeringWheel = wheel;
    input().SetAcceleration(eng::Vec3(1.0f / 3.0f, -0.9f, 0.0f));  // tilt target 1
    input().BeginFrame();
    // Wheel, tilt and axis all ask for full right now. Whichever source a scheme reads, the target
    // is 1, and a difference in the first step can come only from the rate.
    manager->horizontal = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " speed " << c.carSpeed);
        manager->ControllerChoise = c.scheme;
        // No frame runs between this line and the mapping, so the hand-set speed is still in place
        // when the rate is chosen.
        car->carSpeed = c.carSpeed;
        MapOnce();
        EXPECT_NEAR(car->steerInput, c.firstFrame, 1e-5f);
    }
}

// The wheel's target is angle times multiplier over the 150 degree limit, clamped to full
// steering: -40 * 3 / 150 = -0.8, while 60 * 3 / 150 = 1.2 is cut to 1. Tilt counts three times:
// 0.1 gives 0.3, and 0.34 gives 1.02, just past the clamp.
TEST_F(VehicleInputTest, WheelAndTiltSaturateAtFullSteering) {
    engine->BeginBatch();
    auto* wheel = engine->CreateObject("Steering Wheel")->AddComponent<game::SteeringWheel>();
    engine->EndBatch();
    manager->steeringWheel = wheel;
    struct Case {
        int scheme;
        float wheelAngle, multiplier, tiltX;
        float steer;
    };
    const Case cases[] = {
        {1, 75.0f, 1.0f, 0.0f, 0.5f},  {1, 200.0f, 1.0f, 0.0f, 1.0f}, {1, -40.0f, 3.0f, 0.0f, -0.8f},
        {1, 60.0f, 3.0f, 0.0f, 1.0f},  {3, 0.0f, 1.0f, 0.1f, 0.3f},   {3, 0.0f, 1.0f, 0.34f, 1.0f},
        {3, 0.0f, 1.0f, -0.5f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scheme " << c.scheme << " wheel " << c.wheelAngle << " tilt " << c.tiltX);
        manager->ControllerChoise = c.scheme;
        wheel->wheelAngle = c.wheelAngle;
        wheel->valueMultiplier = c.multiplier;
        input().SetAcceleration(eng::Vec3(c.tiltX, -0.9f, 0.0f));
        input().BeginFrame();
        car->steerInput = 0.0f;
        // A single call covers only part of the way, so the target itself is compared after the
        // steering has settled. The loop calls the mapping without running frames, which keeps the
        // car standing still.
        for (int i = 0; i < 60; ++i) car->Controls();  // a second of easing
        EXPECT_NEAR(car->steerInput, c.steer, 1e-3f);
    }
}

// Scheme 2 needs no throttle from the bus: it gives 1 by default and -1 while reverse is set. A
// gear change or a neutral spin holds the forward throttle at 0. The second half checks the brake,
// which needs some speed to engage but none to stay on.
TEST_F(VehicleInputTest, AutomaticSchemeDrivesItselfAndBrakesOnlyFromSpeed) {
    manager->ControllerChoise = 2;
    MapOnce();
    EXPECT_FLOAT_EQ(car->motorInput, 1.0f);
    manager->reverse = true;
    MapOnce();
    EXPECT_FLOAT_EQ(car->motorInput, -1.0f);
    car->changingGear = true;
    MapOnce();
    EXPECT_FLOAT_EQ(car->motorInput, -1.0f) << "reverse still passes during a gear change";
    manager->reverse = false;
    MapOnce();
    EXPECT_FLOAT_EQ(car->motorInput, 0.0f);
    car->changingGear = false;
    car->spinNeutral = true;
    MapOnce();
    EXPECT_FLOAT_EQ(car->motorInput, 0.0f);
    car->spinNeutral = false;

    struct Step {
        bool brake;
        float forward;  // m/s
        bool brakeKey;
    };
    // The rows form one sequence, since each starts from the brake state the row before it left.
    // At 0 m/s the brake is on in the third row only because it engaged at 10 m/s. After the
    // release, 4.9 m/s is too slow to engage it again. Reordering the rows changes what they
    // expect.
    const Step steps[] = {
        {true, 3.0f, false},   // too slow to engage
        {true, 10.0f, true},   // engages
        {true, 0.0f, true},    // stays on down to a standstill
        {false, 0.0f, false},  // released
        {true, 4.9f, false},
    };
    car->brakeKey = false;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "brake " << s.brake << " at " << s.forward << " m/s");
        manager->brake = s.brake;
        // The car is really standing still; the brake decision follows this stored forward
        // velocity, so writing it is enough to imitate motion.
        car->lastVelocity = s.forward;
        MapOnce();
        EXPECT_EQ(car->brakeKey, s.brakeKey);
    }
}

// Related flags get opposite values, such as shift up on and shift down off, or left indicator on
// and right off. A mapping that swapped such a pair would fail.
TEST_F(VehicleInputTest, EverySchemeCopiesTheBusFlags) {
    for (int scheme = 0; scheme < 4; ++scheme) {
        SCOPED_TRACE(scheme);
        manager->ControllerChoise = scheme;
        manager->handbrake = manager->shiftUp = manager->burnout = manager->boost = manager->reset = true;
        manager->shiftDown = manager->ignition = manager->lights = false;
        manager->leftindicator = manager->middleindicator = true;
        manager->rightindicator = false;
        MapOnce();
        EXPECT_TRUE(car->handbrakeKey && car->shiftUpKey && car->burnoutKey && car->boostKey &&
                    car->resetKey);
        EXPECT_FALSE(car->ShiftDownKey || car->startEngineKey || car->headLightsKey);
        EXPECT_TRUE(car->leftIndicatorKey && car->middleIndicatorKey);
        EXPECT_FALSE(car->rightIndicatorKey);
    }
}

TEST_F(VehicleInputTest, AnUnknownSchemeLeavesEveryControlAsItWas) {
    manager->ControllerChoise = 4;
    manager->vertical = 1.0f;
    manager->horizontal = 1.0f;
    manager->handbrake = true;
    // The starting values differ from what the bus asks for and are not plain defaults, so both a
    // copied bus value and a reset to zero would show.
    car->motorInput = 0.3f;
    car->steerInput = -0.4f;
    car->brakeKey = true;
    car->handbrakeKey = false;
    // Called directly because MapOnce() would zero the steering first and hide whether the mapping
    // left it alone.
    car->Controls();
    EXPECT_FLOAT_EQ(car->motorInput, 0.3f);
    EXPECT_FLOAT_EQ(car->steerInput, -0.4f);
    EXPECT_TRUE(car->brakeKey);
    EXPECT_FALSE(car->handbrakeKey);
}

TEST_F(VehicleInputTest, KeyboardKeysActAsHeldLatchedOneShotOrToggled) {
    manager->mobileController = false;
    // Runs one frame after the key changes, so the car sees the press before a later call releases
    // it. Setting a key down and up without a frame between them could hide the press.
    auto press = [&](const char* key, bool down) {
        input().SetKey(key, down);
        RunFrames(1);
    };
    press("left shift", true);
    press("space", true);
    press("left alt", true);
    EXPECT_TRUE(car->brakeKey && car->handbrakeKey && car->burnoutKey);
    press("left shift", false);
    press("space", false);
    press("left alt", false);
    EXPECT_FALSE(car->brakeKey || car->handbrakeKey || car->burnoutKey);

    // Latched: set on the press, kept while held even if cleared meanwhile, cleared on release.
    // Boost needs throttle, or the car lets go of it at once.
    input().SetKey("w", true);
    RunFrames(30);
    press("f", true);
    EXPECT_TRUE(car->boostKey);
    RunFrames(3);
    EXPECT_TRUE(car->boostKey);
    // With f still down, a flag cleared from outside stays off: holding the key does not set it
    // again.
    car->boostKey = false;
    RunFrames(2);
    EXPECT_FALSE(car->boostKey);
    press("f", false);
    EXPECT_FALSE(car->boostKey);
    input().SetKey("w", false);

    // One-shot: only in the frame of the press. (T also stops the running engine.)
    press("r", true);
    EXPECT_TRUE(car->resetKey);
    // The key is still down in this frame, so a false flag shows that holding it does not repeat
    // the reset.
    RunFrames(1);
    EXPECT_FALSE(car->resetKey);
    press("r", false);

    // Toggled on every press.
    for (const char* key : {"l", "q", "e", "z"}) {
        // A press and its release together flip the flag once. If the release toggled as well, the
        // flags would be back off when checked below.
        press(key, true);
        press(key, false);
    }
    EXPECT_TRUE(car->headLightsKey && car->leftIndicatorKey && car->rightIndicatorKey &&
                car->middleIndicatorKey);
    press("l", true);
    press("l", false);
    EXPECT_FALSE(car->headLightsKey);
}

TEST_F(VehicleInputTest, KeyboardShiftKeysGiveOneManualShiftPerPress) {
    manager->mobileController = false;
    // With the automatic box off, the gear can follow the shift keys alone.
    car->automaticGear = false;
    input().SetKey("p", true);
    RunSeconds(1.0f);  // held for a second: one shift
    EXPECT_EQ(car->currentGear, 1);
    input().SetKey("p", false);
    // The release needs a frame of its own. Without it, p would look held throughout and the
    // second shift would not count as a new press.
    RunFrames(2);
    input().SetKey("p", true);
    RunSeconds(0.5f);
    input().SetKey("p", false);
    EXPECT_EQ(car->currentGear, 2);
    input().SetKey("o", true);
    RunSeconds(0.5f);
    input().SetKey("o", false);
    EXPECT_EQ(car->currentGear, 1);
}

TEST_F(VehicleInputTest, OnFootTheThrottleAndSteeringAreIdleButKeysStillAct) {
    manager->mobileController = false;
    manager->isHuman = true;
    input().SetKey("w", true);
    input().SetKey("d", true);
    input().SetKey("space", true);
    RunSeconds(0.5f);
    EXPECT_FLOAT_EQ(car->motorInput, 0.0f);
    EXPECT_FLOAT_EQ(car->steerInput, 0.0f);
    EXPECT_TRUE(car->handbrakeKey);
    // w and d were held the whole time, so leaving the on-foot state is enough for throttle and
    // steering to build up again; no new press is needed.
    manager->isHuman = false;
    RunSeconds(0.5f);
    EXPECT_GT(car->motorInput, 0.5f);
    EXPECT_GT(car->steerInput, 0.5f);
}

}  // namespace
