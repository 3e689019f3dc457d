// Faults the car's design had and how the car behaves instead.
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
    void Shift(VehicleController& car, int gear) { StartRoutine(car.ChangingGear(gear)); }
};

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
    RunSeconds(2.0f);
    EXPECT_FALSE(car->canControl) << "stopping must not start the engine again";

    manager->GeyKeyInquiry("Ignition");
    RunFrames(1);
    EXPECT_TRUE(car->engineStartSound->isPlaying());
    RunSeconds(0.8f);
    EXPECT_FALSE(car->canControl) << "the engine takes a second to start";
    RunSeconds(0.4f);
    EXPECT_TRUE(car->canControl);
}

TEST_F(VehicleFaultsTest, WithTheEngineOffTheWheelsLoseTheirDriveAndNoBurnoutStarts) {
    manager->GetAxis("Gas Active");
    RunSeconds(0.5f);
    ASSERT_GT(Wheel(2)->motorTorque, 100.0f);
    manager->GeyKeyInquiry("Ignition");
    RunSeconds(3.0f);
    EXPECT_LT(std::fabs(Wheel(2)->motorTorque), 1.0f);
    manager->GetAxis("Gas Inactive");
    RunSeconds(3.0f);
    manager->GetKey("Burnout Active");
    RunSeconds(0.5f);
    EXPECT_FALSE(car->spinNeutral);
}

TEST_F(VehicleFaultsTest, AGearChangeWhoseWidgetGoesAwayDoesNotLeaveTheCarShifting) {
    enum class Loss { Destroyed, Hidden };
    for (Loss loss : {Loss::Destroyed, Loss::Hidden}) {
        SCOPED_TRACE(loss == Loss::Destroyed ? "destroyed" : "hidden");
        car->currentGear = 0;
        ShifterWidget* widget = MakeWidget();
        widget->Shift(*car, 2);
        EXPECT_TRUE(car->changingGear);
        RunSeconds(0.1f);
        if (loss == Loss::Destroyed) {
            engine->Destroy(&widget->object());
        } else {
            widget->object().SetActive(false);
        }
        RunSeconds(0.4f);
        EXPECT_FALSE(car->changingGear);
        EXPECT_EQ(car->currentGear, 0) << "the interrupted change sets no gear";
        manager->GetAxis("Gas Active");
        RunSeconds(0.3f);
        EXPECT_GT(car->motorInput, 0.0f) << "throttle works again";
        manager->GetAxis("Gas Inactive");
        RunSeconds(0.3f);
    }
}

TEST_F(VehicleFaultsTest, WidgetGearChangesThatRunToTheEndSetTheGearAndTheLastOneWins) {
    ShifterWidget* widget = MakeWidget();
    widget->Shift(*car, 3);
    RunSeconds(0.1f);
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
    car->gearSound->Stop();
    car->StartGearChange(2);
    EXPECT_FALSE(car->gearSound->isPlaying());
    RunSeconds(0.5f);
    EXPECT_EQ(car->currentGear, 2) << "an empty clip list only makes the change silent";
}

TEST_F(VehicleFaultsTest, TheVisibleWheelsSpinAngleStaysWithinOneTurn) {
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
        turned += eng::math::Repeat(now - last, 360.0f);
        last = now;
    });
    EXPECT_TRUE(inRange);
    EXPECT_GT(turned, 3600.0f) << "the wheels did spin many times over";
}

}  // namespace
