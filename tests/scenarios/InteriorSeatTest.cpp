#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/cars/CarInterior.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "game/cameras/InteriorCamera.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

constexpr int SEAT_LAYER_BIT = 1 << content::SEAT_HIDDEN_LAYER;

class InteriorSeat : public GameFixture {
  protected:
    // The driving scene with car n bought and selected, its tuning already seeded, through
    // the opening and switched to the interior rig with the camera key.
    game::MainManager* Seated(int n) {
        Launch(":memory:", "Start");
        eng::Store& s = store();
        s.SetInt("ShouldLoadDefaults", 1);
        s.SetInt("Interactions", 1);
        s.SetInt("Vehicle", n);
        s.SetInt("Lock Vehicle " + std::to_string(n), 1);
        s.SetInt("Tuning Defaults Vehicle " + std::to_string(n), 1);
        EXPECT_TRUE(engine->scenes().LoadScene("Main"));
        RunSeconds(2.5);
        auto* m = engine->FindComponent<game::MainManager>();
        if (!m) return nullptr;
        eng::Input& input = engine->Module<eng::Input>();
        for (int i = 0; i < 12 && m->whichCamera != static_cast<int>(game::MainManager::CameraType::Interior);
             ++i) {
            input.SetKey("u", true);
            RunFrames(1);
            input.SetKey("u", false);
            RunFrames(1);
        }
        RunFrames(5);
        return m;
    }
    void Tap(const char* key) {
        eng::Input& input = engine->Module<eng::Input>();
        input.SetKey(key, true);
        RunFrames(1);
        input.SetKey(key, false);
        RunFrames(1);
    }
    eng::SceneObject* InteriorRig(game::MainManager& m) {
        eng::Camera* c = m.interiorCamera.Get();
        return c ? &c->object() : nullptr;
    }
};

}  // namespace

TEST_F(InteriorSeat, TheInteriorRigSitsInTheDriversHeadAndSeesTheCabinNotTheDriver) {
    for (int n : {2, 19, 30}) {
        SCOPED_TRACE("car " + std::to_string(n));
        game::MainManager* m = Seated(n);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->whichCamera, 3);
        eng::SceneObject* rig = InteriorRig(*m);
        ASSERT_NE(rig, nullptr);
        EXPECT_NE(rig->GetComponent<game::InteriorCamera>(), nullptr);
        EXPECT_TRUE(rig->IsActiveInTree());
        ASSERT_NE(m->interior.Get(), nullptr);
        EXPECT_EQ(rig->transform().parent(), &m->interior.Get()->transform());
        EXPECT_EQ(eng::Camera::main(*engine), m->interiorCamera.Get()) << "the one camera drawing";

        // The eye in the car's frame: on the driver's side, inside the cabin, under the roof.
        eng::SceneObject* car = m->target.Get();
        ASSERT_NE(car, nullptr);
        const eng::Vec3 eye = car->transform().InverseTransformPoint(rig->transform().position());
        eng::SceneObject* body = car->Find("ConfigurableJoints/Chassis/Vehicle/Car/Body");
        ASSERT_NE(body, nullptr);
        const eng::BoundingBox shell = body->GetComponent<eng::MeshRenderer>()->mesh->bounds();
        EXPECT_LT(eye.x, -0.1f);
        EXPECT_GT(eye.y, shell.center.y);
        EXPECT_LT(eye.y, shell.center.y + shell.extents.y - 0.1f);
        EXPECT_LT(std::fabs(eye.z), shell.extents.z - 0.5f);

        // The seat camera leaves out the driver figure and the outer windscreen; other rigs do not.
        eng::Camera* seat = m->interiorCamera.Get();
        EXPECT_EQ(seat->cullingMask & SEAT_LAYER_BIT, 0u);
        EXPECT_NE(m->cameras[0].Get()->cullingMask & SEAT_LAYER_BIT, 0u);
        eng::SceneObject* driver = car->Find("ConfigurableJoints/Chassis/Vehicle/Car/Character");
        ASSERT_NE(driver, nullptr);
        const auto figure = driver->GetComponentsInChildren<eng::MeshRenderer>(true);
        EXPECT_FALSE(figure.empty());
        for (eng::MeshRenderer* r : figure)
            EXPECT_EQ(r->layer, content::SEAT_HIDDEN_LAYER) << r->object().name;
        for (const char* part : {"Cabin", "Cabin/Dials", "Cabin/Dials/Speed Needle", "Cabin/Dials/Rev Needle",
                                 "Steering Column/Steering Wheel"}) {
            eng::SceneObject* o = car->Find(std::string("ConfigurableJoints/Chassis/Vehicle/Car/") + part);
            ASSERT_NE(o, nullptr) << part;
            auto* r = o->GetComponent<eng::MeshRenderer>();
            ASSERT_NE(r, nullptr) << part;
            EXPECT_EQ(r->layer, 0) << part;
        }
    }
}

// Seen from outside, the driver's hands hold the rim with the fingers reaching forward over it,
// the backs of the hands up, whatever the column's pitch in that car.
TEST_F(InteriorSeat, TheDriversHandsHoldTheRimWithTheFingersOverIt) {
    for (int n : {2, 19, 30}) {
        SCOPED_TRACE("car " + std::to_string(n));
        game::MainManager* m = Seated(n);
        ASSERT_NE(m, nullptr);
        eng::SceneObject* car = m->target.Get();
        ASSERT_NE(car, nullptr);
        const std::string at = "ConfigurableJoints/Chassis/Vehicle/Car/";
        eng::SceneObject* driver = car->Find(at + "Character/Driver");
        eng::SceneObject* wheel = car->Find(at + "Steering Column/Steering Wheel");
        ASSERT_NE(driver, nullptr);
        ASSERT_NE(wheel, nullptr);
        auto* animator = driver->GetComponent<eng::Animator>();
        ASSERT_NE(animator, nullptr);
        const eng::Transform& frame = car->transform();
        for (eng::HumanBone bone : {eng::HumanBone::LeftHand, eng::HumanBone::RightHand}) {
            SCOPED_TRACE(bone == eng::HumanBone::LeftHand ? "left hand" : "right hand");
            eng::Transform* hand = animator->GetBoneTransform(bone);
            ASSERT_NE(hand, nullptr);
            // At a quarter to three, the wrist a hand's length at most behind the rim (the arms
            // fall a little short of it), so the hand reaches over the rim.
            const eng::Vec3 onWheel = wheel->transform().InverseTransformPoint(hand->position());
            EXPECT_NEAR(std::hypot(onWheel.x, onWheel.y), 0.17f, 0.04f);
            EXPECT_LT(std::fabs(onWheel.y), 0.06f);
            EXPECT_GT(onWheel.z, -0.1f);
            EXPECT_LT(onWheel.z, 0.02f);
            // The fingers run along the hand's -y: forward and up in the car's frame.
            const eng::Vec3 fingers = frame.InverseTransformDirection(hand->TransformDirection({0, -1, 0}));
            EXPECT_GT(fingers.z, 0.8f);
            EXPECT_GT(fingers.y, 0.25f);
        }
    }
}

TEST_F(InteriorSeat, NeedlesFollowTheCarAndTheSeatSurvivesGettingOutAndIn) {
    game::MainManager* m = Seated(15);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->whichCamera, 3);
    eng::SceneObject* car = m->target.Get();
    eng::SceneObject* needle = car->Find("ConfigurableJoints/Chassis/Vehicle/Car/Cabin/Dials/Speed Needle");
    ASSERT_NE(needle, nullptr);
    const float still = needle->transform().localEulerDegrees().z;
    m->GetAxis("Gas Active");
    RunSeconds(3.0);
    m->GetAxis("Gas Inactive");
    game::VehicleController* vehicle = m->vehicle.Get();
    ASSERT_GT(vehicle->carSpeed, 20.0f);
    const float moving = needle->transform().localEulerDegrees().z;
    // The needle turns clockwise from the zero mark by the share of the top speed.
    const float expected = 270.0f * std::min(vehicle->carSpeed / vehicle->maxSpeed, 1.0f);
    EXPECT_NEAR(eng::math::DeltaAngle(moving, still), expected, 3.0f);

    eng::SceneObject* rig = InteriorRig(*m);
    eng::Transform* seatPoint = rig->transform().parent();
    m->EnterExitVehicle("Exit Vehicle");
    RunSeconds(2.5);
    EXPECT_FALSE(rig->IsActiveInTree()) << "on foot the seat camera is off";
    m->EnterExitVehicle("Enter Vehicle");
    RunSeconds(2.5);
    EXPECT_TRUE(rig->IsActiveInTree()) << "back in, with the interior camera chosen";
    EXPECT_EQ(rig->transform().parent(), seatPoint);
    EXPECT_EQ(rig->transform().localPosition(), eng::Vec3(0.0f));
}

// The tell-tales between the dials follow the lamps outside: an indicator's arrow blinks with
// that side's lamps, both arrows with the hazard lights, the headlight lamp with the headlights,
// and all go dark with the engine off.
TEST_F(InteriorSeat, TellTalesFollowTheCarsLamps) {
    game::MainManager* m = Seated(15);
    ASSERT_NE(m, nullptr);
    game::VehicleController* v = m->vehicle.Get();
    eng::SceneObject* car = m->target.Get();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(car, nullptr);
    ASSERT_GE(v->indicatorLightsArray.size(), 4u);
    const std::string dials = "ConfigurableJoints/Chassis/Vehicle/Car/Cabin/Dials/";
    eng::SceneObject* left = car->Find(dials + "Left Indicator Tell-Tale");
    eng::SceneObject* right = car->Find(dials + "Right Indicator Tell-Tale");
    eng::SceneObject* beam = car->Find(dials + "Head Light Tell-Tale");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(beam, nullptr);
    ASSERT_NE(v->headLights.Get(), nullptr);
    for (eng::SceneObject* t : {left, right, beam}) {
        EXPECT_FALSE(t->IsActiveSelf()) << t->name << " with every lamp off";
        ASSERT_NE(t->GetComponent<eng::MeshRenderer>(), nullptr);
    }

    const struct {
        const char* key;
        bool left, right;
    } cases[] = {{"q", true, false}, {"e", false, true}, {"z", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("indicator key ") + c.key);
        Tap(c.key);
        int leftOn = 0, leftOff = 0, rightOn = 0, rightOff = 0;
        for (int frame = 0; frame < 90; ++frame) {  // one and a half seconds: over two blinks
            RunFrames(1);
            EXPECT_EQ(left->IsActiveSelf(), v->indicatorLightsArray[0]->IsActiveSelf());
            EXPECT_EQ(right->IsActiveSelf(), v->indicatorLightsArray[2]->IsActiveSelf());
            (left->IsActiveSelf() ? leftOn : leftOff) += 1;
            (right->IsActiveSelf() ? rightOn : rightOff) += 1;
        }
        // Lit on some frames only with that side's key, and dark on others all the same.
        EXPECT_EQ(leftOn > 0, c.left) << leftOn << " frames lit";
        EXPECT_EQ(rightOn > 0, c.right) << rightOn << " frames lit";
        EXPECT_GT(leftOff, 0);
        EXPECT_GT(rightOff, 0);
        Tap(c.key);
        RunFrames(1);
        EXPECT_FALSE(left->IsActiveSelf());
        EXPECT_FALSE(right->IsActiveSelf());
    }

    Tap("l");
    RunFrames(1);
    EXPECT_TRUE(v->headLights->IsActiveSelf());
    EXPECT_TRUE(beam->IsActiveSelf());
    // Engine off: the lamps go out, and so does the cluster.
    v->canControl = false;
    RunFrames(2);
    EXPECT_FALSE(v->headLights->IsActiveSelf());
    EXPECT_FALSE(beam->IsActiveSelf());
    v->canControl = true;
    RunFrames(2);
    EXPECT_TRUE(beam->IsActiveSelf());
    Tap("l");
    RunFrames(1);
    EXPECT_FALSE(beam->IsActiveSelf());
}
