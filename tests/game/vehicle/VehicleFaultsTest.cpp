// Faults the car's design had and how the car behaves instead.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/cars/CarCatalogue.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::VehicleController;
using vehicle_test::CarTestBed;
using vehicle_test::STRAIGHT_HEADING;
using vehicle_test::STRAIGHT_START;

namespace {

// Stands in for an on-screen gear shifter: it owns the gear-change routine it starts.
class ShifterWidget : public eng::Component {
  public:
    // The routine runs on the widget, not on the car, so destroying or hiding the widget cuts the
    // gear change short part-way.
    void Shift(VehicleController& car, int gear) { StartRoutine(car.ChangingGear(gear)); }
};

// Each test starts with a settled, standing car whose engine runs and whose gears change only on
// request.
class VehicleFaultsTest : public CarTestBed {
  protected:
    void SetUp() override {
        CarTestBed::SetUp();
        SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 0.0f, -100.0f));
        car->automaticGear = false;  // standing still, the automatic box would shift straight back
        RunSeconds(0.5f);
    }
    ShifterWidget* MakeWidget() {
        engine->BeginBatch();
        auto* w = engine->CreateObject("Gear Shifter")->AddComponent<ShifterWidget>();
        engine->EndBatch();
        return w;
    }
};

TEST_F(VehicleFaultsTest, OneIgnitionPressStopsARunningEngineAndTheNextStartsIt) {
    ASSERT_TRUE(car->canControl);
    manager->GeyKeyInquiry("Ignition");
    RunFrames(1);
    EXPECT_FALSE(manager->ignition) << "the press is consumed";
    EXPECT_FALSE(car->canControl);
    // Twice the second that a start takes, so a start wrongly set off by the same press would show
    // up here.
    RunSeconds(2.0f);
    EXPECT_FALSE(car->canControl) << "stopping must not start the engine again";

    manager->GeyKeyInquiry("Ignition");
    RunFrames(1);
    EXPECT_TRUE(car->engineStartSound->isPlaying());
    // The two waits bracket the one-second start: at about 0.8 s the engine must still be off, and
    // at about 1.2 s it must be on.
    RunSeconds(0.8f);
    EXPECT_FALSE(car->canControl) << "the engine takes a second to start";
    RunSeconds(0.4f);
    EXPECT_TRUE(car->canControl);
}

TEST_F(VehicleFaultsTest, WithTheEngineOffTheWheelsLoseTheirDriveAndNoBurnoutStarts) {
    manager->GetAxis("Gas Active");
    RunSeconds(0.5f);
    // Makes sure there is drive to lose; without it the check for near-zero torque would pass on a
    // car that never pulled.
    ASSERT_GT(Wheel(2)->motorTorque, 100.0f);
    manager->GeyKeyInquiry("Ignition");
    RunSeconds(3.0f);
    EXPECT_LT(std::fabs(Wheel(2)->motorTorque), 1.0f);
    manager->GetAxis("Gas Inactive");
    // The throttle is released and the car given time to slow, so the burnout key is tried with no
    // other control held.
    RunSeconds(3.0f);
    manager->GetKey("Burnout Active");
    RunSeconds(0.5f);
    EXPECT_FALSE(car->spinNeutral);
}

TEST_F(VehicleFaultsTest, AGearChangeWhoseWidgetGoesAwayDoesNotLeaveTheCarShifting) {
    enum class Loss { Destroyed, Hidden };
    for (Loss loss : {Loss::Destroyed, Loss::Hidden}) {
        SCOPED_TRACE(loss == Loss::Destroyed ? "destroyed" : "hidden");
        // Starting from gear 0 makes an interrupted change to gear 2 easy to tell from a finished
        // one.
        car->currentGear = 0;
        ShifterWidget* widget = MakeWidget();
        widget->Shift(*car, 2);
        // changingGear is set as soon as the routine is started, before any frame has run.
        EXPECT_TRUE(car->changingGear);
        RunSeconds(0.1f);
        if (loss == Loss::Destroyed) {
            engine->Destroy(&widget->object());
        } else {
            widget->object().SetActive(false);
        }
        // With the 0.1 s before the loss this is longer than a full gear change, so the change
        // would have ended by now had it survived. The flag must be cleared by the routine's end,
        // not by its last step.
        RunSeconds(0.4f);
        EXPECT_FALSE(car->changingGear);
        EXPECT_EQ(car->currentGear, 0) << "the interrupted change sets no gear";
        manager->GetAxis("Gas Active");
        RunSeconds(0.3f);
        EXPECT_GT(car->motorInput, 0.0f) << "throttle works again";
        // Releases the throttle for the next pass, which uses the same car and manager.
        manager->GetAxis("Gas Inactive");
        RunSeconds(0.3f);
    }
}

TEST_F(VehicleFaultsTest, WidgetGearChangesThatRunToTheEndSetTheGearAndTheLastOneWins) {
    ShifterWidget* widget = MakeWidget();
    widget->Shift(*car, 3);
    RunSeconds(0.1f);
    // The second change starts 0.1 s after the first and both keep running. At 0.3 s the first has
    // set gear 3 while the second is only 0.2 s old; by 0.5 s the second has set gear 1.
    widget->Shift(*car, 1);
    RunSeconds(0.2f);
    EXPECT_EQ(car->currentGear, 3) << "the first change finishes first";
    RunSeconds(0.2f);
    EXPECT_EQ(car->currentGear, 1);
    EXPECT_FALSE(car->changingGear);

    // A gear number outside the box is brought back into it.
    widget->Shift(*car, 9);
    RunSeconds(0.4f);
    EXPECT_EQ(car->currentGear, car->TotalGearsIndex());
}

TEST_F(VehicleFaultsTest, GearChangesPlayAClipOnlyWhenThereIsOne) {
    ASSERT_FALSE(car->gearClips.empty());
    car->StartGearChange(1);
    EXPECT_TRUE(car->gearSound->isPlaying());
    RunSeconds(0.5f);
    EXPECT_EQ(car->currentGear, 1);

    car->gearClips.clear();
    // Silences the clip of the first change, so that isPlaying below can only report a sound
    // started by the second.
    car->gearSound->Stop();
    car->StartGearChange(2);
    EXPECT_FALSE(car->gearSound->isPlaying());
    RunSeconds(0.5f);
    EXPECT_EQ(car->currentGear, 2) << "an empty clip list only makes the change silent";
}

TEST_F(VehicleFaultsTest, TheVisibleWheelsSpinAngleStaysWithinOneTurn) {
    // Replaces the standing car with one on the straight. The new car does not carry over the
    // manual gearbox setting made in SetUp.
    engine->Destroy(&car->object());
    RunFrames(1);
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    RunSeconds(0.5f);
    manager->GetAxis("Gas Active");
    float turned = 0.0f, last = car->allWheelColliders[2]->rotationValue;
    bool inRange = true;
    RunWatching(10.0f, [&] {
        for (const auto& w : car->allWheelColliders) {
            float r = w->rotationValue;
            inRange = inRange && r >= 0.0f && r < 360.0f;
        }
        float now = car->allWheelColliders[2]->rotationValue;
        // Repeat brings the step back into one turn: from 350 to 10 degrees is -340, which becomes
        // 20. This holds as long as the wheel turns forward by less than a full turn per frame.
        turned += eng::math::Repeat(now - last, 360.0f);
        last = now;
    });
    EXPECT_TRUE(inRange);
    // 3600 degrees are ten turns, so the angle has wrapped several times and the range check was
    // really put to the test.
    EXPECT_GT(turned, 3600.0f) << "the wheels did spin many times over";
}

}  // namespace

namespace {

using Preset = VehicleController::ControllerType;

// The list is kept by hand, so a preset added to the enum is tested only once it is added here
// too.
constexpr Preset ALL_PRESETS[] = {Preset::Simulator, Preset::Drift,  Preset::DriftVaro, Preset::Arcade,
                                  Preset::Fun,       Preset::Driver, Preset::Classic,   Preset::Default};

class StandstillAndShiftTest : public CarTestBed {
  protected:
    // Replaces the current car, if there is one, so that a single test can go through many specs.
    // The manager and its pressed controls stay as they are.
    void Respawn(const content::CarSpec& spec, const eng::Vec3& at, float heading = 0.0f) {
        if (car) {
            engine->Destroy(&car->object());
            RunFrames(1);
        }
        SpawnCar(spec, at, heading);
    }
};

TEST_F(StandstillAndShiftTest, AParkedCarWithTheSteeringHeldStaysWhereItIs) {
    for (Preset p : ALL_PRESETS) {
        for (const char* side : {"Left Active", "Right Active"}) {
            SCOPED_TRACE(testing::Message() << "preset " << static_cast<int>(p) << ", " << side);
            content::CarSpec spec = DefaultSpec();
            spec.controllerType = static_cast<int>(p);
            Respawn(spec, eng::Vec3(100.0f, 0.0f, -100.0f));
            // Both sides are released before the car settles, since the previous pass left one of
            // them held.
            manager->GetAxis("Left Inactive");
            manager->GetAxis("Right Inactive");
            RunSeconds(1.0f);
            const eng::Vec3 parked = Position();
            manager->GetAxis(side);
            float fastest = 0.0f;
            RunWatching(10.0f, [&] { fastest = std::max(fastest, car->carSpeed); });
            // Shows that the steering input did reach the car; otherwise standing still would
            // prove nothing.
            EXPECT_GT(std::fabs(car->steerInput), 0.99f) << "the steering is held at full lock";
            EXPECT_LT(eng::Magnitude(Position() - parked), 0.1f);
            EXPECT_LT(fastest, 0.2f);
        }
    }
}

// Full throttle along the straight until the top gear: every upshift a car nears must come.
// Hanging means: below the top gear, no change under way, and within half a per cent of the
// band's top.
TEST_F(StandstillAndShiftTest, AtFullThrottleNoCarHangsJustBelowAnUpshift) {
    struct Run {
        std::string label;
        content::CarSpec spec;
    };
    std::vector<Run> runs;
    for (Preset p : ALL_PRESETS) {
        content::CarSpec spec = DefaultSpec();
        spec.controllerType = static_cast<int>(p);
        runs.push_back({"default car, preset " + std::to_string(static_cast<int>(p)), spec});
    }
    for (const content::CarCatalogueEntry& e : content::LoadCarCatalogue()) {
        // Entries that did not load as valid are skipped, so the test drives only cars with a
        // usable spec.
        if (e.valid) runs.push_back({e.spec.name, e.spec});
    }
    for (const Run& run : runs) {
        SCOPED_TRACE(run.label);
        Respawn(run.spec, STRAIGHT_START, STRAIGHT_HEADING);
        RunSeconds(0.5f);
        manager->GetAxis("Gas Active");
        float stuck = 0.0f, longest = 0.0f;
        int stuckGear = -1;
        const int top = car->TotalGearsIndex();
        RunUntil(
            [&] {
                KeepOnStraight();
                const int g = car->currentGear;
                bool hanging = false;
                if (g < top && !car->changingGear) {
                    // gearSpeed[g + 1] is the top of gear g's band. The check g < top keeps the
                    // index inside the list.
                    const float band = car->gearSpeed[static_cast<size_t>(g + 1)];
                    // The margin is at least 0.5: for a band of 30 half a per cent is 0.15, so
                    // hanging begins above 29.5, while for 150 it is 0.75 and begins above 149.25.
                    hanging = car->carSpeed > band - std::max(0.005f * band, 0.5f);
                }
                // Any frame outside the margin, or with a change under way, sets the count back to
                // zero, so only an unbroken wait is measured.
                stuck = hanging ? stuck + vehicle_test::FRAME : 0.0f;
                if (stuck > longest) {
                    longest = stuck;
                    stuckGear = g;
                }
                // Ends early on success in top gear or on a clear failure. A car whose speed
                // levels off well below a band does not count as hanging and simply uses up the 60
                // seconds.
                return g == top || longest > 2.0f;
            },
            60.0f);
        manager->GetAxis("Gas Inactive");
        EXPECT_LE(longest, 2.0f) << "hung in gear index " << stuckGear << " at " << car->carSpeed;
    }
}

}  // namespace
