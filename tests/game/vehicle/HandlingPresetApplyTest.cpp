// Applying the handling presets to a car on the test ground.
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/HandlingPreset.h"
#include "game/vehicle/VehicleController.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::HandlingPreset;
using game::VehicleController;
using vehicle_test::CarTestBed;
using Preset = VehicleController::ControllerType;

namespace {

// Tests set the car's controllerType and run frames. The car applies a preset when that value
// changes, and the checks then read the car, the manager, the rigid body and the wheels.
class HandlingPresetApplyTest : public CarTestBed {
  protected:
    void SetUp() override {
        // The base set-up must come first, since it creates the engine and the manager that the
        // car needs.
        CarTestBed::SetUp();
        SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 0.0f, -100.0f));
        // Gives the car time to settle and to apply its starting preset, Simulator, so that later
        // selections are measured from a known state.
        RunSeconds(0.5f);
    }
    // Only writes the field, as live tuning would; the preset takes effect during the frame that
    // follows.
    void Select(Preset p) {
        car->controllerType = p;
        RunFrames(1);
    }
    // Compares with the preset passed in, so it proves that values were copied, not that the table
    // itself is right.
    void ExpectApplied(const HandlingPreset& p) {
        EXPECT_FLOAT_EQ(car->steeringAngleStart, p.steeringAngleStart);
        EXPECT_FLOAT_EQ(car->steeringLock, p.steeringLock);
        EXPECT_FLOAT_EQ(car->steeringSensitivity, p.steeringSensitivity);
        EXPECT_FLOAT_EQ(car->minSteerSpeed, p.minSteerSpeed);
        EXPECT_FLOAT_EQ(car->maxSteerSpeed, p.maxSteerSpeed);
        EXPECT_EQ(car->driftCamera, p.driftCamera);
        // The drift camera choice also reaches the manager's camera flag, so a preset change
        // alters state outside the car.
        EXPECT_EQ(manager->kamera, p.driftCamera);
        EXPECT_FLOAT_EQ(Body()->angularDrag, p.angularDrag);
        EXPECT_EQ(car->setDriftHelper, p.setDriftHelper);
        EXPECT_FLOAT_EQ(car->driftHelper, p.driftHelper);
        EXPECT_EQ(car->setAntiLockBrake, p.setAntiLockBrake);
        EXPECT_FLOAT_EQ(car->antiLockBrake, p.antiLockBrake);
        EXPECT_EQ(car->setElectronicStability, p.setElectronicStability);
        EXPECT_FLOAT_EQ(car->electronicStability, p.electronicStability);
        EXPECT_EQ(car->setSteerHelper, p.setSteerHelper);
        EXPECT_FLOAT_EQ(car->steerHelper, p.steerHelper);
        EXPECT_EQ(car->setTractionHelper, p.setTractionHelper);
        EXPECT_FLOAT_EQ(car->tractionHelper, p.tractionHelper);
        EXPECT_EQ(car->setTurnHelper, p.setTurnHelper);
        EXPECT_FLOAT_EQ(car->turnHelper, p.turnHelper);
        // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
        // carries on.
        ASSERT_EQ(car->forwardFrictionCurve.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const eng::FrictionCurve& f = car->forwardFrictionCurve[static_cast<size_t>(i)];
            EXPECT_FLOAT_EQ(f.extremumSlip, p.forwardExtremumSlip);
            // The extremum value of 1 and the asymptote slips of 0.8 forward and 0.5 sideways are
            // the same for every preset, so they are literals here and not fields of the preset.
            EXPECT_FLOAT_EQ(f.extremumValue, 1.0f);
            EXPECT_FLOAT_EQ(f.asymptoteSlip, 0.8f);
            EXPECT_FLOAT_EQ(f.asymptoteValue, p.forwardAsymptoteValue);
            EXPECT_FLOAT_EQ(f.stiffness, p.forwardStiffness);
            const eng::FrictionCurve& s = Wheel(i)->sidewaysFriction;
            EXPECT_FLOAT_EQ(s.extremumSlip, p.sidewaysExtremumSlip);
            EXPECT_FLOAT_EQ(s.asymptoteSlip, 0.5f);
            EXPECT_FLOAT_EQ(Wheel(i)->forwardFriction.extremumSlip, p.forwardExtremumSlip);
        }
    }
};

TEST_F(HandlingPresetApplyTest, EveryPresetWritesItsValuesIntoTheCarAndItsWheels) {
    // The car starts in Simulator, so that preset comes last. Each selection is then a real
    // change; selecting the preset already in force would apply nothing.
    const Preset order[] = {Preset::Drift,  Preset::DriftVaro, Preset::Arcade,  Preset::Fun,
                            Preset::Driver, Preset::Classic,   Preset::Default, Preset::Simulator};
    for (Preset p : order) {
        SCOPED_TRACE(testing::Message() << "preset " << static_cast<int>(p));
        Select(p);
        EXPECT_TRUE(car->setControllerType);
        EXPECT_EQ(car->prevControllerType, p);
        ExpectApplied(*game::FindHandlingPreset(static_cast<int>(p)));
    }
}

// Compares the tables with literal rows and never touches the car. The test above reads its
// expected values from those same tables, so a wrongly edited number would only show up here.
TEST_F(HandlingPresetApplyTest, ThePresetTablesHoldTheirDesignedValues) {
    // Steering and body; the six aids as switch and strength; forward extremum slip, forward
    // asymptote value, forward stiffness, sideways extremum slip.
    struct Row {
        Preset preset;
        float start, lock, sensitivity, minSteer, maxSteer;
        bool camera;
        float angularDrag, stiffness;
        bool drift;
        // A strength is stored even when its switch is off: Simulator has the drift aid off but
        // keeps 0.25.
        float driftStrength;
        bool abs;
        float absStrength;
        bool stability;
        float stabilityStrength;
        bool steer;
        float steerStrength;
        bool traction;
        float tractionStrength;
        bool turn;
        float turnStrength;
        // The forward stiffness is separate from the wheel stiffness further up: Drift has 1.75
        // here and 1.0 there. A new field must be placed at the same position in the struct and in
        // every row, as the rows are filled by order.
        float fwdSlip, fwdAsymptote, fwdStiffness, sideSlip;
    };
    // clang-format off
    const Row rows[] = {
        {Preset::Simulator, 40, 10, 100, 1, 10, false, 0.75f, 1.75f,
         false, 0.25f, true, 0.5f, true, 0.5f, true, 0.5f, false, 0.1f, false, 0.5f, 0.4f, 0.75f, 1.75f, 0.25f},
        {Preset::Drift, 30, 10, 100, 10, 20, true, 0.75f, 1.0f,
         true, 0.25f, false, 0.5f, false, 0.5f, false, 0.25f, false, 0.1f, true, 0.25f, 0.4f, 0.5f, 1.75f, 0.25f},
        {Preset::DriftVaro, 30, 20, 100, 10, 20, true, 0.75f, 1.5f,
         true, 0.1f, false, 0.5f, false, 0.5f, false, 0.25f, false, 0.1f, false, 0.25f, 0.25f, 0.75f, 1.5f, 0.35f},
        {Preset::Arcade, 30, 10, 100, 5, 10, false, 0.75f, 1.75f,
         true, 0.25f, true, 0.5f, false, 0.07f, true, 0.75f, false, 0.1f, false, 0.75f, 0.4f, 0.5f, 1.75f, 0.2f},
        {Preset::Fun, 30, 10, 100, 5, 10, false, 0.75f, 1.75f,
         true, 0.75f, false, 0.5f, false, 0.5f, false, 0.25f, false, 0.1f, true, 0.25f, 0.4f, 0.5f, 1.75f, 0.25f},
        {Preset::Driver, 30, 7, 100, 10, 20, false, 0.75f, 1.75f,
         false, 0.25f, true, 0.5f, true, 0.02f, false, 0.25f, false, 0.1f, true, 0.25f, 0.4f, 0.75f, 1.5f, 0.25f},
        {Preset::Classic, 40, 10, 100, 1, 10, false, 0.75f, 1.75f,
         true, 0.25f, true, 0.5f, true, 0.5f, true, 0.5f, false, 0.1f, false, 0.5f, 0.4f, 0.75f, 1.75f, 0.25f},
        {Preset::Default, 40, 10, 100, 1, 10, false, 1.5f, 2.0f,
         false, 0.25f, false, 0.5f, false, 0.5f, true, 0.6f, false, 0.1f, false, 0.6f, 0.4f, 0.75f, 1.75f, 0.25f},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "preset " << static_cast<int>(r.preset));
        // Dereferenced without a check, so each preset in the rows must have a number the lookup
        // knows.
        const HandlingPreset& p = *game::FindHandlingPreset(static_cast<int>(r.preset));
        EXPECT_FLOAT_EQ(p.steeringAngleStart, r.start);
        EXPECT_FLOAT_EQ(p.steeringLock, r.lock);
        EXPECT_FLOAT_EQ(p.steeringSensitivity, r.sensitivity);
        EXPECT_FLOAT_EQ(p.minSteerSpeed, r.minSteer);
        EXPECT_FLOAT_EQ(p.maxSteerSpeed, r.maxSteer);
        EXPECT_EQ(p.driftCamera, r.camera);
        EXPECT_FLOAT_EQ(p.angularDrag, r.angularDrag);
        EXPECT_FLOAT_EQ(p.wheelStiffness, r.stiffness);
        EXPECT_EQ(p.setDriftHelper, r.drift);
        EXPECT_FLOAT_EQ(p.driftHelper, r.driftStrength);
        EXPECT_EQ(p.setAntiLockBrake, r.abs);
        EXPECT_FLOAT_EQ(p.antiLockBrake, r.absStrength);
        EXPECT_EQ(p.setElectronicStability, r.stability);
        EXPECT_FLOAT_EQ(p.electronicStability, r.stabilityStrength);
        EXPECT_EQ(p.setSteerHelper, r.steer);
        EXPECT_FLOAT_EQ(p.steerHelper, r.steerStrength);
        EXPECT_EQ(p.setTractionHelper, r.traction);
        EXPECT_FLOAT_EQ(p.tractionHelper, r.tractionStrength);
        EXPECT_EQ(p.setTurnHelper, r.turn);
        EXPECT_FLOAT_EQ(p.turnHelper, r.turnStrength);
        EXPECT_FLOAT_EQ(p.forwardExtremumSlip, r.fwdSlip);
        EXPECT_FLOAT_EQ(p.forwardAsymptoteValue, r.fwdAsymptote);
        EXPECT_FLOAT_EQ(p.forwardStiffness, r.fwdStiffness);
        EXPECT_FLOAT_EQ(p.sidewaysExtremumSlip, r.sideSlip);
    }
}

// A preset is written once, on a change, and not on every frame. Otherwise values tuned while
// driving would be overwritten at once.
TEST_F(HandlingPresetApplyTest, ReselectingThePresetInForceKeepsLiveTunedAids) {
    ASSERT_TRUE(car->setControllerType);
    car->steerHelper = 0.9f;
    car->setTractionHelper = true;
    car->driftAngle = 0.3f;
    // The same preset is already in force, so this is no change, and the tuned 0.9 must last
    // through this frame and the five after it.
    Select(Preset::Simulator);
    RunFrames(5);
    EXPECT_FLOAT_EQ(car->steerHelper, 0.9f);
    EXPECT_TRUE(car->setTractionHelper);

    // A real change discards the tuning: the steer strength goes from 0.9 to Drift's 0.25, the
    // traction aid is off again and the drift angle built up so far is cleared.
    Select(Preset::Drift);
    EXPECT_FLOAT_EQ(car->steerHelper, 0.25f);
    EXPECT_FALSE(car->setTractionHelper);
    EXPECT_FLOAT_EQ(car->driftAngle, 0.0f);
    Select(Preset::Simulator);
    EXPECT_FLOAT_EQ(car->steerHelper, 0.5f) << "a change re-applies the preset's values";
}

TEST_F(HandlingPresetApplyTest, LeavingClassicRestoresTheNextPresetsFixedValuesAtOnce) {
    Select(Preset::Classic);
    // As if a long slide had moved them.
    car->wheelStiffness = 1.1f;
    // The stability strength and the wheel stiffness can drift away from their table values under
    // Classic. They are moved by hand here to avoid driving a slide.
    car->electronicStability = 0.05f;
    // One frame must be enough to reach Arcade's 1.75 and 0.07 from the moved 1.1 and 0.05, with
    // no gradual return.
    Select(Preset::Arcade);
    EXPECT_FLOAT_EQ(car->wheelStiffness, 1.75f);
    EXPECT_FLOAT_EQ(car->electronicStability, 0.07f);
    // Only the front pair is checked, because the rear tyres carry extra grip on top of the
    // preset's stiffness.
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(Wheel(i)->sidewaysFriction.stiffness, 1.75f);
}

TEST_F(HandlingPresetApplyTest, RearTyresGetExtraGripUnlessTheHandbrakeIsHeld) {
    Select(Preset::Simulator);
    EXPECT_FLOAT_EQ(Wheel(0)->sidewaysFriction.stiffness, 1.75f);
    EXPECT_FLOAT_EQ(Wheel(2)->sidewaysFriction.stiffness, 2.0f);
    manager->GetKey("Handbrake Active");
    // A frame lasts about 0.0167 s and a physics step 0.02 s, so a single frame may contain no
    // step; two frames together contain at least one.
    RunFrames(2);
    EXPECT_FLOAT_EQ(Wheel(2)->sidewaysFriction.stiffness, 1.75f);
    EXPECT_FLOAT_EQ(Wheel(3)->sidewaysFriction.stiffness, 1.75f);
}

TEST_F(HandlingPresetApplyTest, AnUnknownPresetNumberAppliesNothing) {
    Select(Preset::Drift);
    // This number lies outside the range of 0 to 7, so the lookup finds no preset for it.
    car->controllerType = static_cast<Preset>(11);
    RunFrames(3);
    // The flag reports that the selected preset is not in force, while the values written by
    // Drift, 30 and 1.0, stay as they were.
    EXPECT_FALSE(car->setControllerType);
    EXPECT_FLOAT_EQ(car->steeringAngleStart, 30.0f);
    EXPECT_FLOAT_EQ(car->wheelStiffness, 1.0f);
}

TEST_F(HandlingPresetApplyTest, ACarWithoutWheelsNeverAppliesItsPreset) {
    engine->BeginBatch();
    // The component stands alone on its object, without wheels, body or catalogue entry.
    auto* bare = engine->CreateObject("Bare")->AddComponent<VehicleController>();
    engine->EndBatch();
    RunFrames(3);
    EXPECT_FALSE(bare->setControllerType);
    // These are the component's own starting values. Simulator, for example, would have brought
    // the stiffness to 1.75.
    EXPECT_FLOAT_EQ(bare->wheelStiffness, 2.0f);
    EXPECT_FLOAT_EQ(bare->steeringAngleStart, 40.0f);
}

}  // namespace
