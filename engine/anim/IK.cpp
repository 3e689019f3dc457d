#include "engine/anim/IK.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/HumanoidRig.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace eng {

namespace {

// Any unit vector at right angles to v (unit).
Vec3 AnyPerpendicular(const Vec3& v) {
    Vec3 p = glm::cross(v, std::fabs(v.y) < 0.9f ? kUp : kRight);
    return glm::normalize(p);
}

// Turns the bone in world space so that its child at `from` comes to lie along `to`.
void TurnToward(Transform& bone, const Vec3& from, const Vec3& to, float weight) {
    if (glm::dot(from, from) < 1e-12f || glm::dot(to, to) < 1e-12f) return;
    Quat turn = FromToRotation(from, to);
    if (weight < 1.0f) turn = glm::slerp(Quat(1, 0, 0, 0), turn, std::max(weight, 0.0f));
    bone.SetRotation(glm::normalize(turn * bone.rotation()));
}

}  // namespace

bool SolveTwoBone(Transform& upper, Transform& lower, Transform& end, const Vec3& target, const Vec3& hint,
                  float weight) {
    weight = math::Clamp01(math::Finite(weight));
    if (weight <= 0.0f || !IsFinite(target) || !IsFinite(hint)) return false;
    const Vec3 root = upper.position();
    const Vec3 mid = lower.position();
    const Vec3 tip = end.position();
    const float a = glm::length(mid - root);
    const float b = glm::length(tip - mid);
    if (a < 1e-6f || b < 1e-6f) return false;

    Vec3 toTarget = target - root;
    float d = glm::length(toTarget);
    const Vec3 dir = d > 1e-6f ? toTarget / d : Normalized(tip - root);
    if (glm::dot(dir, dir) < 0.5f) return false;
    // Within the reach of the two bones; just short of straight keeps the bend plane defined.
    d = math::Clamp(d, std::fabs(a - b) + 1e-5f, (a + b) * 0.99999f);

    // Elbow side: the hint, else the present elbow, else any side.
    Vec3 bend = ProjectOnPlane(hint - root, dir);
    if (glm::dot(bend, bend) < 1e-10f) bend = ProjectOnPlane(mid - root, dir);
    bend = glm::dot(bend, bend) < 1e-10f ? AnyPerpendicular(dir) : glm::normalize(bend);

    const float along = (a * a - b * b + d * d) / (2.0f * d);
    const float out = std::sqrt(std::max(a * a - along * along, 0.0f));
    const Vec3 midGoal = root + dir * along + bend * out;
    const Vec3 tipGoal = root + dir * d;

    TurnToward(upper, mid - root, midGoal - root, weight);
    const Vec3 midNow = lower.position();
    TurnToward(lower, end.position() - midNow, glm::mix(end.position(), tipGoal, weight) - midNow, 1.0f);
    return true;
}

void BlendEndRotation(Transform& end, const Quat& target, float weight) {
    weight = math::Clamp01(math::Finite(weight));
    if (weight <= 0.0f) return;
    end.SetRotation(glm::normalize(glm::slerp(end.rotation(), glm::normalize(target), weight)));
}

bool SolveLookAt(HumanoidRig& rig, const Vec3& target, const LookAtWeights& w) {
    Transform* head = rig.Bone(HumanBone::Head);
    if (!head || !IsFinite(target)) return false;
    const float overall = math::Clamp01(math::Finite(w.weight));
    if (overall <= 0.0f) return true;
    const Vec3 facing = rig.transform().forward();
    const float maxAngle = (1.0f - math::Clamp01(math::Finite(w.clamp))) * 180.0f;

    // Where a bone should look: toward the target, but no further from the facing than allowed.
    auto goal = [&](const Vec3& from) {
        Vec3 want = Normalized(target - from);
        if (glm::dot(want, want) < 0.5f) return Vec3(0.0f);
        const float angle = Angle(facing, want);
        if (angle > maxAngle && angle > 1e-4f) {
            if (maxAngle <= 0.0f) return facing;
            Vec3 axis = glm::cross(facing, want);
            if (glm::dot(axis, axis) < 1e-10f) axis = AnyPerpendicular(facing);
            want = glm::normalize(glm::angleAxis(maxAngle * math::DEG2RAD, glm::normalize(axis)) * facing);
        }
        return want;
    };
    auto turn = [&](Transform* bone, float share) {
        if (!bone || share <= 0.0f) return;
        const Vec3 want = goal(bone->position());
        if (glm::dot(want, want) < 0.5f) return;
        TurnToward(*bone, bone->forward(), want, share);
    };
    // The body's share is spread over spine and chest so the back bends rather than kinks: the
    // spine takes half, the chest what brings the two together to the body's share.
    const float body = overall * math::Clamp01(w.body);
    Transform* chest = rig.Bone(HumanBone::Chest);
    if (chest && body < 1.0f) {
        turn(rig.Bone(HumanBone::Spine), body * 0.5f);
        turn(chest, 1.0f - (1.0f - body) / (1.0f - body * 0.5f));
    } else {
        turn(rig.Bone(HumanBone::Spine), body);
    }
    turn(head, overall * math::Clamp01(w.head));
    for (HumanBone eye : {HumanBone::LeftEye, HumanBone::RightEye})
        turn(rig.Bone(eye), overall * math::Clamp01(w.eyes));
    return true;
}

}  // namespace eng
