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

class HandlingPresetApplyTest : public CarTestBed {
  protected:
    void SetUp() override {
        CarTestBed::SetUp();
        SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 0.0f, -100.0f));
        RunSeconds(0.5f);
    }
    void Select(Preset p) {
        car->controllerType = p;
        RunFrames(1);
    }
    void ExpectApplied(const HandlingPreset& p) {
        EXPECT_FLOAT_EQ(car->steeringAngleStart, p.steeringAngleStart);
        EXPECT_FLOAT_EQ(car->steeringLock, p.steeringLock);
        EXPECT_FLOAT_EQ(car->steeringSensitivity, p.steeringSensitivity);
        EXPECT_FLOAT_EQ(car->minSteerSpeed, p.minSteerSpeed);
        EXPECT_FLOAT_EQ(car->maxSteerSpeed, p.maxSteerSpeed);
        EXPECT_EQ(car->driftCamera, p.driftCamera);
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
        ASSERT_EQ(car->forwardFrictionCurve.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const eng::FrictionCurve& f = car->forwardFrictionCurve[static_cast<size_t>(i)];
            EXPECT_FLOAT_EQ(f.extremumSlip, p.forwardExtremumSlip);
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

TEST_F(HandlingPresetApplyTest, ThePresetTablesHoldTheirDesignedValues) {
    struct Case {
        Preset preset;
        float lock, angularDrag, stiffness, stability, sideExtremum;
        bool driftCamera, turnAid;
    };
    const Case cases[] = {
        {Preset::Simulator, 10, 0.75f, 1.75f, 0.5f, 0.25f, false, false},
        {Preset::Drift, 10, 0.75f, 1.0f, 0.5f, 0.25f, true, true},
        {Preset::DriftVaro, 20, 0.75f, 1.5f, 0.5f, 0.35f, true, false},
        {Preset::Arcade, 10, 0.75f, 1.75f, 0.07f, 0.2f, false, false},
        {Preset::Driver, 7, 0.75f, 1.75f, 0.02f, 0.25f, false, true},
        {Preset::Default, 10, 1.5f, 2.0f, 0.5f, 0.25f, false, false},
    };
    for (const Case& c : cases) {
        const HandlingPreset& p = *game::FindHandlingPreset(static_cast<int>(c.preset));
        SCOPED_TRACE(static_cast<int>(c.preset));
        EXPECT_FLOAT_EQ(p.steeringLock, c.lock);
        EXPECT_FLOAT_EQ(p.angularDrag, c.angularDrag);
        EXPECT_FLOAT_EQ(p.wheelStiffness, c.stiffness);
        EXPECT_FLOAT_EQ(p.electronicStability, c.stability);
        EXPECT_FLOAT_EQ(p.sidewaysExtremumSlip, c.sideExtremum);
        EXPECT_EQ(p.driftCamera, c.driftCamera);
        EXPECT_EQ(p.setTurnHelper, c.turnAid);
    }
}

TEST_F(HandlingPresetApplyTest, ReselectingThePresetInForceKeepsLiveTunedAids) {
    ASSERT_TRUE(car->setControllerType);
    car->steerHelper = 0.9f;
    car->setTractionHelper = true;
    car->driftAngle = 0.3f;
    Select(Preset::Simulator);
    RunFrames(5);
    EXPECT_FLOAT_EQ(car->steerHelper, 0.9f);
    EXPECT_TRUE(car->setTractionHelper);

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
    car->electronicStability = 0.05f;
    Select(Preset::Arcade);
    EXPECT_FLOAT_EQ(car->wheelStiffness, 1.75f);
    EXPECT_FLOAT_EQ(car->electronicStability, 0.07f);
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(Wheel(i)->sidewaysFriction.stiffness, 1.75f);
}

TEST_F(HandlingPresetApplyTest, RearTyresGetExtraGripUnlessTheHandbrakeIsHeld) {
    Select(Preset::Simulator);
    EXPECT_FLOAT_EQ(Wheel(0)->sidewaysFriction.stiffness, 1.75f);
    EXPECT_FLOAT_EQ(Wheel(2)->sidewaysFriction.stiffness, 2.0f);
    manager->GetKey("Handbrake Active");
    RunFrames(2);
    EXPECT_FLOAT_EQ(Wheel(2)->sidewaysFriction.stiffness, 1.75f);
    EXPECT_FLOAT_EQ(Wheel(3)->sidewaysFriction.stiffness, 1.75f);
}

TEST_F(HandlingPresetApplyTest, AnUnknownPresetNumberAppliesNothing) {
    Select(Preset::Drift);
    car->controllerType = static_cast<Preset>(11);
    RunFrames(3);
    EXPECT_FALSE(car->setControllerType);
    EXPECT_FLOAT_EQ(car->steeringAngleStart, 30.0f);
    EXPECT_FLOAT_EQ(car->wheelStiffness, 1.0f);
}

TEST_F(HandlingPresetApplyTest, ACarWithoutWheelsNeverAppliesItsPreset) {
    engine->BeginBatch();
    auto* bare = engine->CreateObject("Bare")->AddComponent<VehicleController>();
    engine->EndBatch();
    RunFrames(3);
    EXPECT_FALSE(bare->setControllerType);
    EXPECT_FLOAT_EQ(bare->wheelStiffness, 2.0f);
    EXPECT_FLOAT_EQ(bare->steeringAngleStart, 40.0f);
}

}  // namespace
