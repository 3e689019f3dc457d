// The wheel components: visible wheel pose, skid marks, dust and the skid sound; the car's
// showroom setting and its telemetry.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/host/Telemetry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/SkidMarks.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::VehicleController;
using game::WheelAlignment;
using vehicle_test::CarTestBed;
using vehicle_test::STRAIGHT_HEADING;
using vehicle_test::STRAIGHT_START;

namespace {

// These tests look at what a moving car shows and sounds like: the wheel components turn the state
// of the physics wheels into visible poses, marks, dust and sound. There is no shared SetUp(),
// because the spec, the starting place and whether a skid mark builder or manager exists vary from
// test to test and are settled before the car is spawned. Driving goes through bus commands
// followed by seconds of running, and results are read from the wheel components, the mark builder
// or the car.
class WheelAlignmentTest : public CarTestBed {
  protected:
    // Gives the game's own wheel component, while Wheel() gives the physics wheel at the same
    // index. Even indices are on the left, odd ones on the right.
    WheelAlignment* Corner(int i) const { return car->allWheelColliders[static_cast<size_t>(i)].Get(); }
    // Called before SpawnCar() in the tests that want marks, so the builder already exists when
    // the wheel components start.
    eng::SkidMarks* AddSkidMarks() {
        engine->BeginBatch();
        auto* marks = engine->CreateObject("Skid Marks")->AddComponent<eng::SkidMarks>();
        engine->EndBatch();
        return marks;
    }
    // Starts a handbrake slide out of 70 on the straight.
    void Slide() {
        Body()->SetVelocity(car->transform().forward() * 35.0f);
        RunFrames(2);
        // Routines started in the two frames after the sudden speed change are stopped before the
        // gear is set by hand, so none of them can overwrite it later.
        car->StopAllRoutines();
        RunFrames(1);
        car->currentGear = 2;
        manager->GetAxis("Gas Active");
        manager->GetAxis("Left Active");
        manager->GetKey("Handbrake Active");
    }
};

// With a radius of 0.35, a size of 1.2 makes the wheel 0.42 high from ground to centre, so the
// centre rises by 0.07. The side factor scales the distance from the car's middle line, and the
// camber sign alternates so that left and right wheels mirror each other.
TEST_F(WheelAlignmentTest, SizeTrackAndCamberShapeTheVisibleWheel) {
    auto spec = DefaultSpec();
    spec.wheelRadii.assign(4, 0.35f);
    SpawnCar(spec, eng::Vec3(0.0f, 0.0f, -100.0f));
    RunSeconds(1.0f);
    eng::Vec3 before[4];
    for (int i = 0; i < 4; ++i) before[i] = Corner(i)->wheelTransform->transform().position();
    for (int i = 0; i < 4; ++i) {
        Corner(i)->wheelSize = 1.2f;
        Corner(i)->wheelCamber = 3.0f;
        Corner(i)->wheelSide = 1.1f;
    }
    RunFrames(1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        eng::Transform& t = Corner(i)->wheelTransform->transform();
        eng::Vec3 local = car->transform().InverseTransformPoint(t.position());
        // The old world position goes through the car's present pose, the same one used for the
        // new position. The car stands still during the one frame between them, so what remains is
        // the change made by the wheel settings.
        eng::Vec3 localBefore = car->transform().InverseTransformPoint(before[i]);
        EXPECT_NEAR(local.y - localBefore.y, 0.07f, 0.01f) << "a bigger wheel still stands on the ground";
        EXPECT_NEAR(local.x, 1.1f * localBefore.x, 0.01f);
        EXPECT_NEAR(t.localScale().x, 1.2f, 1e-6f);
        // Euler angles may come back as 357 instead of -3. Taking the difference from zero gives a
        // signed angle that can be compared on both sides.
        float roll = eng::math::DeltaAngle(0.0f, eng::EulerFromQuat(t.localRotation()).z);
        EXPECT_NEAR(roll, i % 2 == 0 ? 3.0f : -3.0f, 0.5f) << "camber leans the top of both wheels inwards";
    }
}

TEST_F(WheelAlignmentTest, ASlideLaysChainedSkidMarksThatBreakWhenGripReturns) {
    eng::SkidMarks* marks = AddSkidMarks();
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    RunSeconds(0.5f);
    EXPECT_EQ(marks->sectionCount(), 0);
    Slide();
    bool chained = false;
    // A chain may break and start again during the slide, so it is enough to see a valid section
    // index at some point. An index of -1 means there is no section to join to.
    RunWatching(1.5f, [&] { chained = chained || Corner(3)->lastSkidmark >= 0; });
    EXPECT_TRUE(chained);
    EXPECT_GT(marks->sectionCount(), 20);
    EXPECT_GT(Corner(3)->intensity, 0.0f);
    manager->ResetControls();
    RunSeconds(3.0f);
    EXPECT_EQ(Corner(3)->lastSkidmark, -1);
    // The count is taken after the chain has broken. If it stays the same for another second,
    // rolling adds no loose sections either.
    int laid = marks->sectionCount();
    RunSeconds(1.0f);
    EXPECT_EQ(marks->sectionCount(), laid) << "rolling straight leaves no marks";
}

// The same slide as in the marking test, but with no builder in the scene. The index must stay at
// -1 on all four corners, and the last check shows that the car did not create a builder for
// itself.
TEST_F(WheelAlignmentTest, WithoutASkidMarkBuilderASlideMarksNothing) {
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    RunSeconds(0.5f);
    Slide();
    bool marked = false;
    RunWatching(1.5f, [&] {
        for (int i = 0; i < 4; ++i) marked = marked || Corner(i)->lastSkidmark != -1;
    });
    EXPECT_FALSE(marked);
    EXPECT_EQ(engine->FindComponent<eng::SkidMarks>(), nullptr);
}

TEST_F(WheelAlignmentTest, ABurnoutRaisesDustMarksFaintlyAndSqueals) {
    eng::SkidMarks* marks = AddSkidMarks();
    SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 0.0f, -100.0f));
    RunSeconds(0.5f);
    manager->GetKey("Burnout Active");
    manager->GetAxis("Left Active");
    RunSeconds(1.0f);
    ASSERT_TRUE(car->spinNeutral);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(Corner(i)->currentParticle.Get(), nullptr) << i;
        EXPECT_EQ(Corner(i)->activeParticleTag, "Hard") << i;
    }
    // The burnout's intensity is a small fixed value, so it is compared exactly instead of by a
    // range as in the slide.
    EXPECT_FLOAT_EQ(Corner(2)->intensity, 0.02f);
    EXPECT_GT(marks->sectionCount(), 0);
    EXPECT_TRUE(car->skidSound->isPlaying());
    EXPECT_GT(car->skidSound->volume, 0.9f);
    EXPECT_FLOAT_EQ(car->skidSound->pitch, 1.0f);

    eng::SceneObject* dust = Corner(2)->currentParticle.Get();
    // This reference does not keep the effect alive: it turns null once the object is destroyed.
    // It is taken before the reset because the wheel drops its own reference as soon as the effect
    // stops, while the object lives on to fade.
    eng::Ref<eng::SceneObject> dustRef(dust);
    manager->ResetControls();
    RunSeconds(0.5f);
    EXPECT_EQ(Corner(2)->currentParticle.Get(), nullptr);
    EXPECT_EQ(Corner(2)->activeParticleTag, "");
    EXPECT_NE(dustRef.Get(), nullptr) << "a stopped effect fades for two seconds";
    RunSeconds(2.0f);
    EXPECT_EQ(dustRef.Get(), nullptr);
}

TEST_F(WheelAlignmentTest, OnSoftGroundTheDustIsTheSoftKind) {
    eng::SceneObject* pad = engine->CreateObject("Grass Pad");
    pad->SetTag("Grass");
    pad->transform().SetPosition(eng::Vec3(100.0f, 0.025f, -100.0f));
    // The box is 0.05 high and centred at 0.025, so it lies on the ground with its top at 0.05.
    // The car is spawned a little higher and settles onto the pad, which puts all four wheels on
    // the tagged surface.
    pad->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(12.0f, 0.05f, 12.0f));
    SpawnCar(DefaultSpec(), eng::Vec3(100.0f, 0.1f, -100.0f));
    RunSeconds(0.5f);
    manager->GetKey("Burnout Active");
    RunSeconds(0.5f);
    ASSERT_EQ(car->wheelTag, "Grass");
    EXPECT_EQ(Corner(0)->activeParticleTag, "Soft");
    EXPECT_EQ(car->skidSound->clip, car->skidClips[1]);
}

TEST_F(WheelAlignmentTest, InTheShowroomTheCarRestsWithItsLightsOnAndFollowsTheSuspensionSetting) {
    // The manager has to go before the car is spawned, so that the car starts up without one and
    // takes the showroom path.
    RemoveManager();
    SpawnCar(DefaultSpec(), eng::Vec3(0.0f, 0.0f, -100.0f));
    RunSeconds(1.0f);
    EXPECT_EQ(car->mainManager.Get(), nullptr);
    EXPECT_TRUE(car->headLights->IsActiveSelf());
    EXPECT_FALSE(car->brakeLights->IsActiveSelf());
    EXPECT_FALSE(car->reverseLights->IsActiveSelf());
    EXPECT_FALSE(car->indicatorLights->IsActiveSelf());
    EXPECT_TRUE(car->smokeExhaustGas->IsActiveSelf());
    EXPECT_FALSE(car->heavyExhaustGas->IsActiveSelf());
    EXPECT_FALSE(car->fireExhaustGas->IsActiveSelf());
    EXPECT_LT(car->carSpeed, 0.5f);
    EXPECT_TRUE(car->isGround);

    for (float profile : {-1.0f, 1.0f}) {
        car->suspensionProfile = profile;
        // LoadSuspension() is not called here: the car must pick up the changed profile by itself
        // within these frames. For the two ends the spring becomes 56.25 and 171.61 times the
        // wheel's mass.
        RunFrames(3);
        float frequency = profile < 0.0f ? 7.5f : 13.1f;
        float m = Wheel(0)->sprungMass();
        EXPECT_NEAR(Wheel(0)->suspensionSpring.spring, frequency * frequency * m, 1.0f) << profile;
    }
}

TEST_F(WheelAlignmentTest, TelemetryLinesCarryTheCarsState) {
    // The process id keeps test runs that happen at the same time from writing to the same file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("sideslip-car-telemetry-" + std::to_string(getpid()) + ".jsonl"))
                           .string();
    auto& telemetry = engine->Module<eng::Telemetry>();
    std::string error;
    ASSERT_TRUE(telemetry.Open(path, error)) << error;
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    car->object().SetTag("Player");
    manager->GetAxis("Gas Active");
    RunSeconds(3.0f);
    // Forces a line for the present moment. No frame runs afterwards, so the last line in the file
    // can be compared with the car's live fields.
    telemetry.WriteLine();
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    std::filesystem::remove(path);
    nlohmann::json j = nlohmann::json::parse(last);
    for (const char* key : {"carSpeed", "currentGear", "motorInput", "steerInput", "isGround", "spinNeutral",
                            "rearSidewaysSlip", "driftAngle"}) {
        EXPECT_TRUE(j.contains(key)) << key;
    }
    EXPECT_NEAR(j["carSpeed"].get<float>(), car->carSpeed, 1e-3f);
    EXPECT_GT(j["carSpeed"].get<float>(), 20.0f);
    EXPECT_EQ(j["currentGear"].get<int>(), car->currentGear);
    EXPECT_FLOAT_EQ(j["motorInput"].get<float>(), 1.0f);
    EXPECT_EQ(j["rearSidewaysSlip"].size(), 2u);
}

}  // namespace
