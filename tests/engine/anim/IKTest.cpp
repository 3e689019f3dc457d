/*
 * Checks arm reaching and head aiming on a small jointed figure that is built anew for each test.
 * The fixture creates the bones through the engine and then adds the rig. The arm tests hand three
 * bone transforms straight to SolveTwoBone, the look test hands the whole rig to SolveLookAt, and
 * one test goes through an Animator callback and whole engine frames instead. The solvers write
 * into the bone transforms, so results are read back as world positions and directions, and the
 * pose left by one solve is where the next begins unless it is reset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/anim/IK.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace eng;

namespace {

// A torso with a head and a left arm: shoulder 1.4 m up, upper arm 0.30 m, forearm 0.28 m,
// hanging straight down; the figure faces +z.
class IKTest : public ::testing::Test {
  protected:
    // Positions are local to the parent, so heights add up: 1.0 + 0.1 + 0.2 + 0.1 puts the
    // shoulder at 1.4 m, and 0.35 in place of the last 0.1 puts the head at 1.65 m. The rig goes
    // on last, when the bones it finds by name exist.
    void SetUp() override {
        Log::SetEcho(false);
        engine = std::make_unique<Engine>();
        figure = engine->CreateObject("Figure");
        SceneObject* hips = Bone("Hips", figure, {0, 1.0f, 0});
        SceneObject* spine = Bone("Spine", hips, {0, 0.1f, 0});
        SceneObject* chest = Bone("Chest", spine, {0, 0.2f, 0});
        head = Bone("Head", chest, {0, 0.35f, 0});
        upper = Bone("LeftUpperArm", chest, {-0.2f, 0.1f, 0});
        lower = Bone("LeftLowerArm", upper, {0, -0.30f, 0});
        hand = Bone("LeftHand", lower, {0, -0.28f, 0});
        SceneObject* rUpper = Bone("RightUpperArm", chest, {0.2f, 0.1f, 0});
        SceneObject* rLower = Bone("RightLowerArm", rUpper, {0, -0.30f, 0});
        Bone("RightHand", rLower, {0, -0.28f, 0});
        rig = figure->AddComponent<HumanoidRig>();
    }
    void TearDown() override {
        // The engine goes while the log is still quiet; after this the raw bone pointers dangle.
        engine.reset();
        Log::SetEcho(true);
    }
    SceneObject* Bone(const char* name, SceneObject* parent, Vec3 at) {
        SceneObject* o = engine->CreateObject(name, parent);
        o->transform().SetLocalPosition(at);
        return o;
    }
    Vec3 Shoulder() const { return upper->transform().position(); }
    std::unique_ptr<Engine> engine;
    SceneObject* figure = nullptr;
    SceneObject *head = nullptr, *upper = nullptr, *lower = nullptr, *hand = nullptr;
    HumanoidRig* rig = nullptr;
};

TEST_F(IKTest, RigFindsItsBonesByName) {
    EXPECT_TRUE(rig->isValid());
    EXPECT_EQ(rig->Bone(HumanBone::Head), &head->transform());
    // The fixture makes no eye bones, and an absent bone comes back as null.
    EXPECT_EQ(rig->Bone(HumanBone::LeftEye), nullptr);
    EXPECT_STREQ(HumanBoneName(HumanBone::RightLowerArm), "RightLowerArm");
}

TEST_F(IKTest, TwoBoneReachesReachableTargetsWithinAMillimetre) {
    const Vec3 s = Shoulder();
    // Distances from the shoulder are about 0.42, 0.42, 0.56, 0.12 and 0.50 m, all between the
    // arm's shortest reach, 0.30 - 0.28 = 0.02 m, and its longest, 0.30 + 0.28 = 0.58 m.
    const Vec3 targets[] = {s + Vec3(0, -0.3f, 0.3f), s + Vec3(0.2f, 0.1f, 0.35f),
                            s + Vec3(-0.1f, -0.55f, 0.0f), s + Vec3(0.05f, 0.05f, 0.1f),
                            s + Vec3(0.4f, 0.0f, 0.3f)};
    for (const Vec3& target : targets) {
        ASSERT_TRUE(SolveTwoBone(upper->transform(), lower->transform(), hand->transform(), target,
                                 s + Vec3(-0.5f, -0.2f, -0.2f)));
        EXPECT_LT(glm::length(hand->transform().position() - target), 1e-3f)
            << target.x << " " << target.y << " " << target.z;
        // Bones keep their lengths.
        EXPECT_NEAR(glm::length(lower->transform().position() - s), 0.30f, 1e-4f);
        EXPECT_NEAR(glm::length(hand->transform().position() - lower->transform().position()), 0.28f, 1e-4f);
    }
}

TEST_F(IKTest, ElbowBendsTowardTheHint) {
    const Vec3 s = Shoulder();
    const Vec3 target = s + Vec3(0, 0, 0.4f);
    // With the target 0.4 m ahead, the law of cosines puts the elbow about 0.21 m along the line
    // to it and 0.21 m off that line. The hint picks the side, and multiplying by side lets one
    // bound serve both.
    for (float side : {-1.0f, 1.0f}) {
        SolveTwoBone(upper->transform(), lower->transform(), hand->transform(), target,
                     s + Vec3(0, side, 0.2f));
        EXPECT_GT((lower->transform().position().y - s.y) * side, 0.05f);
    }
}

TEST_F(IKTest, UnreachableTargetsStraightenTheArmWithoutNaN) {
    const Vec3 s = Shoulder();
    struct Case {
        Vec3 target;
        float expectedReach;
    };
    const Case cases[] = {
        {s + Vec3(0, 0, 5.0f), 0.58f},      // far ahead: arm straight toward it
        {s + Vec3(3.0f, -3.0f, 0), 0.58f},  // far down and across
        {s, 0.02f},                         // on the shoulder: folded as far as it goes
        {s + Vec3(0, 0.001f, 0), 0.02f},
    };
    for (const Case& c : cases) {
        SolveTwoBone(upper->transform(), lower->transform(), hand->transform(), c.target, s + Vec3(0, -1, 0));
        const Vec3 h = hand->transform().position();
        ASSERT_TRUE(IsFinite(h)) << c.target.x;
        ASSERT_TRUE(IsFinite(lower->transform().position()));
        EXPECT_NEAR(glm::length(h - s), c.expectedReach, 1e-3f);
        // Direction is checked for the stretched cases alone: a target on the shoulder has no
        // direction to normalize.
        if (c.expectedReach > 0.5f) {
            EXPECT_GT(glm::dot(Normalized(h - s), Normalized(c.target - s)), 0.9999f);
        }
    }
    const Vec3 before = hand->transform().position();
    // A NaN target is refused without moving the hand, hence the exact comparison with its earlier
    // position.
    EXPECT_FALSE(SolveTwoBone(upper->transform(), lower->transform(), hand->transform(),
                              Vec3(std::nanf(""), 0, 0), s));
    EXPECT_EQ(hand->transform().position(), before);
}

TEST_F(IKTest, AnimatorHandGoalAndWristRotationOnlyWhileAsked) {
    auto* animator = figure->AddComponent<Animator>();
    auto sit = std::make_shared<AnimationClip>("sit", 1.0f);
    sit->Track("LeftUpperArm").Rotation(0.0f, {0, 0, 0});
    animator->AddState({"Sit", sit, {}, "", "", 1.0f, true});
    const Vec3 grip = Shoulder() + Vec3(0.15f, -0.2f, 0.4f);
    const Quat wrist = AngleAxis(30.0f, kForward);
    bool ask = true;
    // The callback runs during engine.Frame and reads ask, grip and wrist by reference, so
    // flipping ask changes the next frame without registering it again. The grip lies 0.47 m from
    // the shoulder, within the arm's 0.58 m.
    animator->onAnimatorIK = [&](int) {
        if (!ask) return;
        animator->SetIKPositionWeight(IKGoal::LeftHand, 1.0f);
        animator->SetIKRotationWeight(IKGoal::LeftHand, 1.0f);
        animator->SetIKPosition(IKGoal::LeftHand, grip);
        animator->SetIKRotation(IKGoal::LeftHand, wrist);
    };
    engine->Frame(0.02f);
    EXPECT_LT(glm::length(hand->transform().position() - grip), 1e-3f);
    EXPECT_LT(Angle(hand->transform().rotation(), wrist), 0.05f);
    ask = false;
    engine->Frame(0.02f);  // the clip's pose again: the arm hangs
    EXPECT_GT(glm::length(hand->transform().position() - grip), 0.2f);
}

TEST_F(IKTest, LookAtWeightsAndClamp) {
    const Vec3 eye = head->transform().position();
    // Measured from the head's present position, since a turn of the spine or chest can shift it.
    auto lookAngle = [&](const Vec3& target) {
        return Angle(head->transform().forward(), target - head->transform().position());
    };
    // Solving turns the bones in place, so without this a case would begin from the last one's
    // pose. The identity rotation is the rest pose here, as the fixture sets positions only.
    auto reset = [&] {
        for (HumanBone b : {HumanBone::Spine, HumanBone::Chest, HumanBone::Head})
            rig->Bone(b)->SetLocalRotation(Quat(1, 0, 0, 0));
    };

    // Full head weight, no limit: the head looks straight at the target.
    const Vec3 aside = eye + Vec3(1.0f, 0.3f, 1.0f);
    // The first value scales the whole effect, the second is the body's share, the third the
    // head's, and the last is the clamp.
    ASSERT_TRUE(SolveLookAt(*rig, aside, {1.0f, 0.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_LT(lookAngle(aside), 0.1f);
    EXPECT_LT(Angle(rig->Bone(HumanBone::Spine)->forward(), kForward), 1e-3f);  // body weight 0

    // Clamp 0.5 allows 90 degrees from where the figure faces; a target 135 degrees round is cut.
    reset();
    const Vec3 behind = eye + Vec3(1.0f, 0.0f, -1.0f);
    SolveLookAt(*rig, behind, {1.0f, 0.0f, 1.0f, 0.0f, 0.5f});
    EXPECT_NEAR(Angle(head->transform().forward(), kForward), 90.0f, 0.1f);
    reset();
    // A clamp of 1.0 leaves no room to turn, so the same target now leaves the head facing
    // forward.
    SolveLookAt(*rig, behind, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_LT(Angle(head->transform().forward(), kForward), 0.1f);

    // Half the overall weight: half the turn; a body share turns the back toward it too.
    reset();
    const Vec3 right = eye + Vec3(1.0f, 0.0f, 0.0f);
    SolveLookAt(*rig, right, {0.5f, 0.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(Angle(head->transform().forward(), kForward), 45.0f, 1.0f);
    reset();
    // The target is 90 degrees to the side, just what clamp 0.5 allows. The chest takes its 0.3
    // share, and the head adds its own on top without reaching the full 90.
    SolveLookAt(*rig, right, {1.0f, 0.3f, 0.6f, 1.0f, 0.5f});
    const float chestTurn = Angle(rig->Bone(HumanBone::Chest)->forward(), kForward);
    EXPECT_NEAR(chestTurn, 27.0f, 3.0f);  // 0.3 of 90 degrees
    EXPECT_GT(Angle(head->transform().forward(), kForward), chestTurn);
    EXPECT_LT(Angle(head->transform().forward(), kForward), 90.0f);

    reset();
    // An overall weight of zero wins over full body and head shares.
    SolveLookAt(*rig, right, {0.0f, 1.0f, 1.0f, 1.0f, 0.0f});
    EXPECT_LT(Angle(head->transform().forward(), kForward), 1e-3f);
    EXPECT_FALSE(SolveLookAt(*rig, Vec3(std::nanf(""), 0, 0), {1, 0, 1, 0, 0}));
}

}  // namespace
