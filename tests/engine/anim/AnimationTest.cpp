/*
 * Checks the animation code from the bottom up: curves, clips with root travel, the layered clip
 * player, the animator's state machine and blend tree, and mesh skinning. The engine tests share a
 * fixture with a figure and two child objects whose names the clip tracks address. They advance
 * time in fixed frames of 0.02 s and mostly read the result as the yaw of a bone. Clips that hold
 * a constant yaw turn that reading into a direct measure of the blend weights.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Curve.h"
#include "engine/anim/SkinnedMesh.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"

using namespace eng;

namespace {

// A clip that holds one bone at a fixed yaw.
AnimationClipPtr Hold(const std::string& name, const std::string& bone, float yaw, float length = 1.0f) {
    auto clip = std::make_shared<AnimationClip>(name, length);
    // Equal keys at both ends give the same pose at any clip time, so a bone's yaw depends on the
    // weights and not on when it is sampled.
    clip->Track(bone).Rotation(0.0f, {0.0f, yaw, 0.0f});
    clip->Track(bone).Rotation(length, {0.0f, yaw, 0.0f});
    return clip;
}

// Brings the angle into the signed range, so that a pose of -30 read back as 330 compares as -30.
float Yaw(const SceneObject& o) {
    float y = EulerFromQuat(o.transform().localRotation()).y;
    return y > 180.0f ? y - 360.0f : y;
}

class AnimationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Logging is silenced until the engine has been torn down, so messages from its
        // destruction stay quiet too.
        Log::SetEcho(false);
        engine = std::make_unique<Engine>();
        engine->time.physicsStep = 0.02f;
        figure = engine->CreateObject("Figure");
        bone = engine->CreateObject("Bone", figure);
        other = engine->CreateObject("Other", figure);
    }
    void TearDown() override {
        engine.reset();
        Log::SetEcho(true);
    }
    // The default step makes five frames 0.1 s; the frame counts in the tests are worked out from
    // that.
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) engine->Frame(dt);
    }
    std::unique_ptr<Engine> engine;
    SceneObject* figure = nullptr;
    SceneObject* bone = nullptr;
    SceneObject* other = nullptr;
};

TEST(CurveTest, HermiteThroughKeysWithTheirSlopes) {
    // A key is its time, its value and then its two slopes.
    Curve flat{{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 10.0f, 0.0f, 0.0f}};
    EXPECT_FLOAT_EQ(flat.Evaluate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(flat.Evaluate(1.0f), 10.0f);
    EXPECT_NEAR(flat.Evaluate(0.5f), 5.0f, 1e-5f);  // symmetric ease
    // With flat slopes the curve is 10 * (3t² - 2t³), which gives 1.5625 at a quarter of the way,
    // well under the 2.5 of a straight line.
    EXPECT_NEAR(flat.Evaluate(0.25f), 10.0f * (3 * 0.0625f - 2 * 0.015625f), 1e-5f);
    EXPECT_FLOAT_EQ(flat.Evaluate(-3.0f), 0.0f);  // held before the first key
    EXPECT_FLOAT_EQ(flat.Evaluate(7.0f), 10.0f);  // and after the last

    // Slopes of 10 per second on a line of slope 10: the curve is the line itself.
    Curve line{{0.0f, 0.0f, 10.0f, 10.0f}, {2.0f, 20.0f, 10.0f, 10.0f}};
    // The span is 2 s on purpose: slopes per second have to be scaled by the length of the
    // segment, and a span of 1 s would not show whether they are.
    for (float t : {0.3f, 0.9f, 1.7f}) EXPECT_NEAR(line.Evaluate(t), 10.0f * t, 1e-4f);

    // The head-bob wave: five flat keys, a sine-like wave of period 2.
    Curve bob{{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}, {1.5f, -1, 0, 0}, {2, 0, 0, 0}};
    EXPECT_FLOAT_EQ(bob.length(), 2.0f);
    EXPECT_FLOAT_EQ(bob.Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(bob.Evaluate(1.5f), -1.0f);
    EXPECT_NEAR(bob.Evaluate(0.25f), 0.5f, 1e-5f);
    EXPECT_NEAR(bob.Evaluate(1.25f), -0.5f, 1e-5f);
    // A curve without keys evaluates to 0.
    EXPECT_EQ(Curve().Evaluate(1.0f), 0.0f);
}

// Keys go in out of time order, and the checks by index rely on them being sorted on insertion.
TEST(CurveTest, KeysSortAndSmoothTangentsFollowNeighbours) {
    Curve c;
    c.AddKey(2.0f, 4.0f);
    c.AddKey(0.0f, 0.0f);
    c.AddKey(1.0f, 1.0f);
    c.AddKey(std::nanf(""), 3.0f);  // ignored
    // An assertion rather than an expectation, because the lines below index into the keys.
    ASSERT_EQ(c.keys().size(), 3u);
    EXPECT_FLOAT_EQ(c.keys()[0].time, 0.0f);
    c.SmoothTangents();
    EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 2.0f);  // (4 - 0) / (2 - 0)
    // An end key has one neighbour, so its slope is that of the only segment it touches: (1 - 0) /
    // (1 - 0).
    EXPECT_FLOAT_EQ(c.keys()[0].outTangent, 1.0f);
}

TEST(AnimationClipTest, RootTravelAcrossLoops) {
    AnimationClip walk("walk", 1.0f);
    walk.RootPosition(0.0f, {0, 0, 0});
    walk.RootPosition(1.0f, {0, 0, 1.5f});
    // Two smoothed keys make the travel a straight 1.5 m per second, so partial spans can be
    // worked out by multiplication.
    walk.rootZ.SmoothTangents();
    // The arguments are a start time and a duration, not a start and an end. A span of exactly one
    // loop must give the whole 1.5 m and not wrap round to nothing.
    EXPECT_NEAR(walk.RootDelta(0.0f, 1.0f, WrapMode::Loop).z, 1.5f, 1e-5f);
    // Two seconds from the middle of a loop cross its end twice and still add up to 2 * 1.5 = 3 m.
    EXPECT_NEAR(walk.RootDelta(0.5f, 2.0f, WrapMode::Loop).z, 3.0f, 1e-5f);
    EXPECT_NEAR(walk.RootDelta(0.25f, 0.5f, WrapMode::Loop).z, 0.75f, 1e-5f);
    // Clamped, only the half second left in the clip moves the root: 0.5 * 1.5 = 0.75 m.
    EXPECT_NEAR(walk.RootDelta(0.5f, 2.0f, WrapMode::ClampForever).z, 0.75f, 1e-5f);
    // A duration that is not a number yields no movement, so it can't spoil a position.
    EXPECT_EQ(walk.RootDelta(0.0f, std::nanf(""), WrapMode::Loop), Vec3(0.0f));
}

TEST_F(AnimationTest, CrossFadeMovesWeightsOverTheFadeTime) {
    auto* player = figure->AddComponent<AnimationPlayer>();
    player->AddClip(Hold("idle", "Bone", 0.0f), "idle");
    player->AddClip(Hold("walk", "Bone", 90.0f), "walk");
    ASSERT_TRUE(player->Play("idle"));
    Frames(1);
    EXPECT_NEAR(Yaw(*bone), 0.0f, 1e-3f);

    // The fade lasts ten frames. After five the weights are equal and the yaw is 0.5 * 0 + 0.5 *
    // 90 = 45.
    ASSERT_TRUE(player->CrossFade("walk", 0.2f));
    Frames(5);  // half of the fade
    EXPECT_NEAR(player->GetState("walk")->weight, 0.5f, 1e-4f);
    EXPECT_NEAR(player->GetState("idle")->weight, 0.5f, 1e-4f);
    EXPECT_NEAR(Yaw(*bone), 45.0f, 0.1f);
    Frames(5);
    EXPECT_FLOAT_EQ(player->GetState("walk")->weight, 1.0f);
    // One more frame passes before the check that idle has stopped, so the test doesn't demand the
    // stop in the very frame the fade ends.
    Frames(1);
    EXPECT_FALSE(player->IsPlaying("idle"));  // faded out states stop
    EXPECT_NEAR(Yaw(*bone), 90.0f, 0.1f);

    // The default fade is 0.3 s; an unknown name changes nothing.
    player->CrossFade("idle");
    Frames(5);
    // Five frames are 0.1 s of the 0.3 s default, a weight of one third.
    EXPECT_NEAR(player->GetState("idle")->weight, 0.1f / 0.3f, 1e-4f);
    EXPECT_FALSE(player->CrossFade("swim"));
    EXPECT_FALSE(player->Play("swim"));
}

TEST_F(AnimationTest, HigherLayerOverridesByItsWeightOnlyOnItsBones) {
    auto* player = figure->AddComponent<AnimationPlayer>();
    // A single key is enough for a constant pose, since a curve holds its value outside its keys.
    auto base = std::make_shared<AnimationClip>("base", 1.0f);
    base->Track("Bone").Rotation(0.0f, {0, 20, 0});
    base->Track("Other").Rotation(0.0f, {0, -30, 0});
    player->AddClip(base, "base");
    AnimationState* wave = player->AddClip(Hold("wave", "Bone", 80.0f), "wave");
    // On its own layer the wave covers the base by its weight instead of sharing weights with it.
    wave->layer = 1;
    player->Play("base");
    player->CrossFade("wave", 0.4f);
    Frames(5);  // wave at 0.25
    // The upper layer pulls from the base pose towards its own: 20 + 0.25 * (80 - 20) = 35.
    EXPECT_NEAR(Yaw(*bone), 20.0f + 0.25f * 60.0f, 0.1f);
    EXPECT_NEAR(Yaw(*other), -30.0f, 0.1f);  // untouched by the upper layer
    EXPECT_TRUE(player->IsPlaying("base"));  // a fade on layer 1 leaves layer 0 alone
    // That makes 25 frames, or 0.5 s, past the 0.4 s fade, so the wave has full weight on its
    // bone.
    Frames(20);
    EXPECT_NEAR(Yaw(*bone), 80.0f, 0.1f);
    EXPECT_NEAR(Yaw(*other), -30.0f, 0.1f);
}

TEST_F(AnimationTest, WrapModesAndSpeed) {
    auto* player = figure->AddComponent<AnimationPlayer>();
    auto turn = std::make_shared<AnimationClip>("turn", 1.0f);
    turn->Track("Bone").Rotation(0.0f, {0, 0, 0});
    turn->Track("Bone").Rotation(1.0f, {0, 90, 0});
    AnimationState* s = player->AddClip(turn, "turn");
    s->wrapMode = WrapMode::ClampForever;
    s->speed = 2.0f;
    player->Play("turn");
    Frames(50);  // 2 clip lengths at double speed
    EXPECT_TRUE(player->IsPlaying("turn"));
    EXPECT_NEAR(Yaw(*bone), 90.0f, 0.1f);  // held on the last frame
    s->wrapMode = WrapMode::Once;
    player->Play("turn");
    // Thirty frames at double speed are 1.2 s of clip time, past the 1 s end, where Once stops the
    // state and ClampForever kept it playing.
    Frames(30);
    EXPECT_FALSE(player->IsPlaying("turn"));
}

TEST_F(AnimationTest, AnimationRunsAfterFrameUpdatesAndBeforeLateUpdates) {
    struct Probe : Component {
        SceneObject* bone = nullptr;
        // The start value of -1 is neither the rest yaw nor the posed one, so a callback that
        // never ran would fail the checks.
        float frameYaw = -1.0f, lateYaw = -1.0f;
        void OnFrame() override { frameYaw = EulerFromQuat(bone->transform().localRotation()).y; }
        void OnLateFrame() override { lateYaw = EulerFromQuat(bone->transform().localRotation()).y; }
    };
    auto* player = figure->AddComponent<AnimationPlayer>();
    player->AddClip(Hold("pose", "Bone", 40.0f), "pose");
    auto* probe = figure->AddComponent<Probe>();
    probe->bone = bone;
    // A frame without any clip playing comes first, leaving the bone at yaw 0.
    Frames(1);
    player->Play("pose");
    // Within this single frame the probe must see the old pose in OnFrame and the new one in
    // OnLateFrame. Code that adjusts bones after animation depends on this order.
    Frames(1);
    EXPECT_NEAR(probe->frameYaw, 0.0f, 1e-3f);
    EXPECT_NEAR(probe->lateYaw, 40.0f, 1e-3f);
}

TEST_F(AnimationTest, AnimatorParametersDampedAndTransitions) {
    auto* animator = figure->AddComponent<Animator>();
    animator->AddState({"Grounded", Hold("g", "Bone", 0.0f, 0.5f), {}, "", "", 1.0f, true});
    animator->AddState({"Airborne", Hold("a", "Bone", 60.0f), {}, "", "", 1.0f, true});
    animator->AddTransition(
        {"Grounded", "Airborne", {{AnimatorCondition::Kind::IsFalse, "OnGround", 0}}, 0.1f});
    animator->AddTransition(
        {"Airborne", "Grounded", {{AnimatorCondition::Kind::IsTrue, "OnGround", 0}}, 0.1f});
    // Set before the first frame, so the IsFalse transition has no cause to leave Grounded.
    animator->SetBool("OnGround", true);
    Frames(10);  // 0.2 s of a 0.5 s state
    AnimatorStateInfo info = animator->GetCurrentStateInfo(0);
    EXPECT_TRUE(info.IsName("Grounded"));
    EXPECT_NEAR(info.normalizedTime, 0.4f, 1e-4f);

    animator->SetBool("OnGround", false);
    // The target counts as the current state from the start of the transition, while the 0.1 s
    // blend is still running.
    Frames(1);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Airborne"));
    EXPECT_TRUE(animator->isInTransition());
    Frames(10);
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_NEAR(Yaw(*bone), 60.0f, 0.1f);

    // A damped set closes on its target smoothly and without overshoot.
    float last = 0.0f;
    // No frames are needed, because the damped set is given its own time step. Sixty steps make
    // 1.2 s, twelve times the damping time of 0.1 s.
    for (int i = 0; i < 60; ++i) {
        animator->SetFloat("Forward", 1.0f, 0.1f, 0.02f);
        const float now = animator->GetFloat("Forward");
        EXPECT_GE(now, last);
        EXPECT_LE(now, 1.0f);
        last = now;
    }
    EXPECT_NEAR(last, 1.0f, 1e-3f);
    // One step back down must land strictly between the old value and the new target, so damping
    // works in both directions without a jump.
    animator->SetFloat("Forward", 0.3f, 0.1f, 0.02f);
    EXPECT_LT(animator->GetFloat("Forward"), 1.0f);
    EXPECT_GT(animator->GetFloat("Forward"), 0.3f);
    animator->SetFloat("Turn", std::nanf(""));
    EXPECT_EQ(animator->GetFloat("Turn"), 0.0f);
}

TEST_F(AnimationTest, BlendTreeWeightsOnTwoParameters) {
    auto* animator = figure->AddComponent<Animator>();
    AnimatorStateDef move{"Move", nullptr, {}, "Turn", "Forward", 1.0f, true};
    // Each clip sits at a point whose x is Turn and whose y is Forward. The state has no clip of
    // its own and plays this blend instead.
    move.blend = {{Hold("idle", "Bone", 0.0f), {0, 0}},
                  {Hold("walk", "Bone", 40.0f), {0, 0.5f}},
                  {Hold("run", "Bone", 80.0f), {0, 1}},
                  {Hold("left", "Bone", -90.0f), {-1, 0.5f}}};
    animator->AddState(move);
    struct Case {
        Vec2 at;
        std::vector<float> weights;
    };
    // At Forward 0.75 the point lies midway between walk at 0.5 and run at 1, so each gets half
    // and the others nothing.
    const Case cases[] = {
        {{0, 0}, {1, 0, 0, 0}},     {{0, 0.5f}, {0, 1, 0, 0}},
        {{0, 1}, {0, 0, 1, 0}},     {{0, 0.75f}, {0, 0.5f, 0.5f, 0}},
        {{-1, 0.5f}, {0, 0, 0, 1}}, {{0, 3}, {0, 0, 1, 0}},  // beyond the last clip: the last clip
    };
    for (const Case& c : cases) {
        animator->SetFloat("Turn", c.at.x);
        animator->SetFloat("Forward", c.at.y);
        // The weights follow from the parameters at once, so the cases need no frames.
        std::vector<float> w = animator->BlendWeights(move);
        float sum = 0.0f;
        for (size_t i = 0; i < w.size(); ++i) {
            EXPECT_NEAR(w[i], c.weights[i], 1e-4f) << "at " << c.at.x << ", " << c.at.y << " clip " << i;
            sum += w[i];
        }
        // The sum also catches an empty result, which would pass through the loop above unchecked.
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    // The last case left Forward at 3, so both parameters are set again. Half walk and half run
    // give 0.5 * 40 + 0.5 * 80 = 60.
    animator->SetFloat("Turn", 0.0f);
    animator->SetFloat("Forward", 0.75f);
    Frames(1);
    EXPECT_NEAR(Yaw(*bone), 60.0f, 0.1f);
}

TEST_F(AnimationTest, RootMotionMovesTheObjectOrGoesToTheHook) {
    auto walk = std::make_shared<AnimationClip>("walk", 1.0f);
    walk->RootPosition(0.0f, {0, 0, 0});
    walk->RootPosition(1.0f, {0, 0, 2.0f});
    walk->Smooth();
    auto* animator = figure->AddComponent<Animator>();
    animator->AddState({"Walk", walk, {}, "", "", 1.0f, true});
    // The clip travels along its own z. Turning the figure shows that the travel follows the
    // object's heading and not the world axes.
    figure->transform().SetRotation(AngleAxis(90.0f, kUp));  // facing +x
    Frames(50);                                              // one second: one loop
    EXPECT_NEAR(figure->transform().position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(figure->transform().position().z, 0.0f, 1e-3f);

    animator->speed = 0.5f;
    Vec3 seen(0.0f);
    int calls = 0;
    // The hook refers to locals of this test, so no frame may run with it once they are gone; it
    // is cleared below.
    animator->onAnimatorMove = [&] {
        seen += animator->deltaPosition();
        ++calls;
    };
    const Vec3 before = figure->transform().position();
    Frames(50);
    EXPECT_EQ(calls, 50);
    EXPECT_EQ(figure->transform().position(), before);  // the hook replaces the move
    // Half speed for one second covers half of the 2 m loop. The delta arrives already turned into
    // world space, hence x.
    EXPECT_NEAR(seen.x, 1.0f, 1e-3f);

    // Without the hook the move would go back to the object, so the unchanged position now rests
    // on applyRootMotion alone.
    animator->onAnimatorMove = nullptr;
    animator->applyRootMotion = false;
    Frames(10);
    EXPECT_EQ(figure->transform().position(), before);
}

TEST_F(AnimationTest, SkinnedMeshFollowsItsBones) {
    SceneObject* body = engine->CreateObject("Body", figure);
    MeshBuilder b;
    b.BeginSubMesh();
    b.AddBox(Vec3(0.0f, 0.5f, 0.0f), Vec3(0.2f, 1.0f, 0.2f));
    MeshPtr mesh = b.Build();
    auto* renderer = body->AddComponent<MeshRenderer>(mesh, nullptr);
    auto* skin = body->AddComponent<SkinnedMesh>();
    skin->bindMesh = mesh;
    skin->bones = {bone};
    // Binding needs one influence per vertex. The default one has to follow the first bone in
    // full, as the shift of a whole metre below requires.
    skin->influences.assign(mesh->positions.size(), BoneInfluence{});
    ASSERT_TRUE(skin->Bind());
    EXPECT_EQ(renderer->mesh, skin->skinnedMesh());
    // The bone moves after binding, so the vertices must shift by its travel since then.
    bone->transform().SetLocalPosition({0.0f, 0.0f, 1.0f});
    Frames(1);
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
        // Comparing with the bind mesh also shows that skinning writes to a separate mesh and
        // leaves the source untouched.
        EXPECT_NEAR(skin->skinnedMesh()->positions[i].z, mesh->positions[i].z + 1.0f, 1e-5f);
    }
    skin->influences.pop_back();
    EXPECT_FALSE(skin->Bind());  // a mismatch is refused, not read past the end
}

}  // namespace
