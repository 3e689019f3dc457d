#include "content/characters/FigureClips.h"

#include <memory>
#include <string>
#include <vector>

#include "content/characters/HumanoidFigure.h"

namespace content {

namespace {

using eng::AnimationClip;
using eng::AnimationClipPtr;
using eng::Vec3;
using eng::WrapMode;

// Angles in degrees on the figure's bones: a positive pitch swings a hanging limb backward and
// leans the back forward; a positive roll turns a left arm in and a right arm out.
struct Gait {
    float period;      // s per full cycle (two steps)
    float speed;       // m/s of root travel
    float legSwing;    // thigh pitch either side of upright
    float kneeLift;    // extra knee bend in the swing
    float kneeBase;    // knee bend in the stance
    float armSwing;    // shoulder pitch either side
    float elbow;       // forearm bend, held
    float lean;        // back pitch
    float bob;         // hip rise at the passing positions, m
    float hipsHeight;  // m
    float thighBase;   // thigh pitch the swing is centred on (crouching)
};

void Key(AnimationClip& c, const std::string& bone, float t, Vec3 e) {
    c.Track(bone).Rotation(t, e);
}

// A two-step cycle: left leg forward at the start, right leg forward half way.
AnimationClipPtr Cycle(const std::string& name, const Gait& g) {
    auto c = std::make_shared<AnimationClip>(name, g.period);
    const float T = g.period;
    const float phases[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    // Thigh: -swing (forward), 0, +swing (back), 0; the knee folds while the leg swings through.
    const float thigh[5] = {-1.0f, 0.0f, 1.0f, 0.0f, -1.0f};
    const float knee[5] = {0.0f, 0.2f, 0.3f, 1.0f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        const float t = phases[i] * T;
        const int j = (i + 2) % 4;  // the other side is half a cycle on
        Key(*c, "LeftUpperLeg", t, {g.thighBase + g.legSwing * thigh[i], 0, 0});
        Key(*c, "RightUpperLeg", t, {g.thighBase + g.legSwing * thigh[j], 0, 0});
        Key(*c, "LeftLowerLeg", t, {g.kneeBase + g.kneeLift * knee[i], 0, 0});
        Key(*c, "RightLowerLeg", t, {g.kneeBase + g.kneeLift * knee[j], 0, 0});
        Key(*c, "LeftFoot", t, {-0.5f * (g.kneeBase + g.thighBase) - 10.0f * thigh[i], 0, 0});
        Key(*c, "RightFoot", t, {-0.5f * (g.kneeBase + g.thighBase) - 10.0f * thigh[j], 0, 0});
        // Arms swing against the legs.
        Key(*c, "LeftUpperArm", t, {g.armSwing * thigh[i], 0, -7.0f});
        Key(*c, "RightUpperArm", t, {g.armSwing * thigh[j], 0, 7.0f});
        Key(*c, "LeftLowerArm", t, {-g.elbow, 0, 0});
        Key(*c, "RightLowerArm", t, {-g.elbow, 0, 0});
        Key(*c, "Spine", t, {g.lean, 4.0f * thigh[i], 0});
        Key(*c, "Chest", t, {0.3f * g.lean, -6.0f * thigh[i], 0});
        Key(*c, "Head", t, {-0.6f * g.lean, 2.0f * thigh[i], 0});
        // The hips are lowest as a foot lands and highest as the legs pass.
        const bool passing = i == 1 || i == 3;
        c->Track("Hips").Position(t, {0.0f, g.hipsHeight + (passing ? g.bob : 0.0f), 0.0f});
        c->RootPosition(t, {0.0f, 0.0f, g.speed * t});
    }
    c->Smooth();
    c->wrapMode = WrapMode::Loop;
    return c;
}

// A held pose with a slow breath: every bone keyed at the start, middle and end.
AnimationClipPtr Pose(const std::string& name, float length, float hips,
                      const std::vector<std::pair<std::string, Vec3>>& bones, float breath) {
    auto c = std::make_shared<AnimationClip>(name, length);
    for (float t : {0.0f, length * 0.5f, length}) {
        const bool mid = t > 0.0f && t < length;
        for (const auto& [bone, e] : bones) {
            Vec3 angles = e;
            if (mid && (bone == "Chest" || bone == "LeftUpperArm" || bone == "RightUpperArm")) {
                angles.x -= breath;
            }
            Key(*c, bone, t, angles);
        }
        c->Track("Hips").Position(t, {0.0f, hips + (mid ? 0.004f * breath : 0.0f), 0.0f});
    }
    c->wrapMode = WrapMode::Loop;
    return c;
}

FigureClips Build() {
    FigureClips clips;
    clips.idle = Pose("idle", 3.0f, FIGURE_HIPS,
                      {{"LeftUpperArm", {2, 0, -6}},
                       {"RightUpperArm", {2, 0, 6}},
                       {"LeftLowerArm", {-8, 0, 0}},
                       {"RightLowerArm", {-8, 0, 0}},
                       {"Spine", {0, 0, 0}},
                       {"Chest", {0, 0, 0}},
                       {"Head", {0, 0, 0}},
                       {"LeftUpperLeg", {0, 0, 0}},
                       {"RightUpperLeg", {0, 0, 0}},
                       {"LeftLowerLeg", {0, 0, 0}},
                       {"RightLowerLeg", {0, 0, 0}},
                       {"LeftFoot", {0, 0, 0}},
                       {"RightFoot", {0, 0, 0}}},
                      2.0f);
    //                       period speed      swing knee base  arm  elbow lean bob    hips    thigh
    clips.walk = Cycle("walk", {1.0f, WALK_CLIP_SPEED, 24, 45, 4, 18, 12, 3, 0.025f, FIGURE_HIPS - 0.02f, 0});
    clips.trot = Cycle("trot", {0.72f, TROT_CLIP_SPEED, 34, 70, 8, 30, 45, 8, 0.04f, FIGURE_HIPS - 0.04f, 0});
    clips.run = Cycle("run", {0.56f, RUN_CLIP_SPEED, 46, 95, 12, 48, 80, 15, 0.06f, FIGURE_HIPS - 0.06f, 0});
    clips.crouchWalk =
        Cycle("crouch walk", {1.1f, CROUCH_WALK_CLIP_SPEED, 18, 30, 95, 12, 30, 28, 0.015f, 0.6f, -62});
    clips.crouch = Pose("crouch", 2.0f, 0.6f,
                        {{"LeftUpperLeg", {-72, 0, -4}},
                         {"RightUpperLeg", {-60, 0, 4}},
                         {"LeftLowerLeg", {112, 0, 0}},
                         {"RightLowerLeg", {100, 0, 0}},
                         {"LeftFoot", {-40, 0, 0}},
                         {"RightFoot", {-40, 0, 0}},
                         {"Spine", {28, 0, 0}},
                         {"Chest", {8, 0, 0}},
                         {"Head", {-30, 0, 0}},
                         {"LeftUpperArm", {-25, 0, -8}},
                         {"RightUpperArm", {-25, 0, 8}},
                         {"LeftLowerArm", {-40, 0, 0}},
                         {"RightLowerArm", {-40, 0, 0}}},
                        1.0f);

    // Jump: a crouch-and-spring into a tuck with the arms thrown up, held at the end.
    {
        auto c = std::make_shared<AnimationClip>("jump", 0.45f);
        const float t[3] = {0.0f, 0.12f, 0.45f};
        const float thigh[3] = {-20, -10, -45}, knee[3] = {35, 5, 70}, arm[3] = {20, -120, -150};
        const float hips[3] = {FIGURE_HIPS - 0.08f, FIGURE_HIPS, FIGURE_HIPS};
        for (int i = 0; i < 3; ++i) {
            Key(*c, "LeftUpperLeg", t[i], {thigh[i], 0, 0});
            Key(*c, "RightUpperLeg", t[i], {thigh[i] * 0.6f, 0, 0});
            Key(*c, "LeftLowerLeg", t[i], {knee[i], 0, 0});
            Key(*c, "RightLowerLeg", t[i], {knee[i] * 0.8f, 0, 0});
            Key(*c, "LeftUpperArm", t[i], {arm[i], 0, -15});
            Key(*c, "RightUpperArm", t[i], {arm[i], 0, 15});
            Key(*c, "LeftLowerArm", t[i], {-20, 0, 0});
            Key(*c, "RightLowerArm", t[i], {-20, 0, 0});
            Key(*c, "Spine", t[i], {i == 0 ? 15.0f : -5.0f, 0, 0});
            c->Track("Hips").Position(t[i], {0, hips[i], 0});
        }
        c->Smooth();
        c->wrapMode = WrapMode::ClampForever;
        clips.jump = c;
    }
    // Fall: arms out and waving, legs apart.
    {
        auto c = std::make_shared<AnimationClip>("fall", 0.8f);
        for (int i = 0; i <= 2; ++i) {
            const float t = 0.4f * static_cast<float>(i);
            const float wave = i == 1 ? 1.0f : -1.0f;
            Key(*c, "LeftUpperArm", t, {-20, 0, -75 - 12 * wave});
            Key(*c, "RightUpperArm", t, {-20, 0, 75 + 12 * wave});
            Key(*c, "LeftLowerArm", t, {-25, 0, 0});
            Key(*c, "RightLowerArm", t, {-25, 0, 0});
            Key(*c, "LeftUpperLeg", t, {-25 + 10 * wave, 0, -8});
            Key(*c, "RightUpperLeg", t, {10 - 10 * wave, 0, 8});
            Key(*c, "LeftLowerLeg", t, {40, 0, 0});
            Key(*c, "RightLowerLeg", t, {25, 0, 0});
            Key(*c, "Spine", t, {-8, 0, 0});
            Key(*c, "Head", t, {10, 0, 0});
            c->Track("Hips").Position(t, {0, FIGURE_HIPS, 0});
        }
        c->Smooth();
        clips.fall = c;
    }
    // Land: knees give, then the figure straightens.
    {
        auto c = std::make_shared<AnimationClip>("land", 0.4f);
        const float t[3] = {0.0f, 0.12f, 0.4f};
        const float thigh[3] = {-35, -50, 0}, knee[3] = {60, 90, 0}, hips[3] = {0.8f, 0.72f, FIGURE_HIPS};
        for (int i = 0; i < 3; ++i) {
            for (const char* side : {"Left", "Right"}) {
                Key(*c, std::string(side) + "UpperLeg", t[i], {thigh[i], 0, 0});
                Key(*c, std::string(side) + "LowerLeg", t[i], {knee[i], 0, 0});
                Key(*c, std::string(side) + "Foot", t[i], {-0.5f * (thigh[i] + knee[i]), 0, 0});
            }
            Key(*c, "Spine", t[i], {i == 2 ? 0.0f : 22.0f, 0, 0});
            Key(*c, "LeftUpperArm", t[i], {-20, 0, -20});
            Key(*c, "RightUpperArm", t[i], {-20, 0, 20});
            c->Track("Hips").Position(t[i], {0, hips[i], 0});
        }
        c->Smooth();
        c->wrapMode = WrapMode::Once;
        clips.land = c;
    }
    // Sitting at the wheel: thighs forward, shins down, a slight recline; the hands are placed
    // on the wheel by inverse kinematics.
    clips.sit = Pose("sit", 4.0f, FIGURE_HIPS,
                     {{"LeftUpperLeg", {-82, 0, -6}},
                      {"RightUpperLeg", {-80, 0, 6}},
                      {"LeftLowerLeg", {70, 0, 0}},
                      {"RightLowerLeg", {66, 0, 0}},
                      {"LeftFoot", {-10, 0, 0}},
                      {"RightFoot", {-10, 0, 0}},
                      {"Spine", {-12, 0, 0}},
                      {"Chest", {4, 0, 0}},
                      {"Head", {6, 0, 0}},
                      {"LeftUpperArm", {-55, 0, -10}},
                      {"RightUpperArm", {-55, 0, 10}},
                      {"LeftLowerArm", {-35, 0, 0}},
                      {"RightLowerArm", {-35, 0, 0}}},
                     0.8f);
    return clips;
}

}  // namespace

const FigureClips& WalkerClips() {
    static const FigureClips clips = Build();
    return clips;
}

}  // namespace content
