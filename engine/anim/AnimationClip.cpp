/*
 * Stores a clip's keyed motion as one curve per axis and samples it at a given time. Bones have
 * their own tracks, found by name, while the root's travel is kept apart so that RootDelta can
 * return movement over a time step, including steps that cross the loop's end.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace eng {

void BoneTrack::Rotation(float t, const Vec3& e) {
    rotX.AddKey(t, e.x);
    rotY.AddKey(t, e.y);
    rotZ.AddKey(t, e.z);
    hasRotation = true;
}

void BoneTrack::Position(float t, const Vec3& p) {
    posX.AddKey(t, p.x);
    posY.AddKey(t, p.y);
    posZ.AddKey(t, p.z);
    hasPosition = true;
}

// Blends each angle as a plain number before building the quaternion, so an axis runs through the
// values between its keys and not the shorter way round.
Quat BoneTrack::SampleRotation(float t) const {
    return QuatFromEuler({rotX.Evaluate(t), rotY.Evaluate(t), rotZ.Evaluate(t)});
}

Vec3 BoneTrack::SamplePosition(float t) const {
    return {posX.Evaluate(t), posY.Evaluate(t), posZ.Evaluate(t)};
}

// A zero, negative or NaN length becomes 1, because RootDelta divides by it.
AnimationClip::AnimationClip(std::string n, float len)
    : name(std::move(n)), length(len > 0.0f ? len : 1.0f) {}

// Creates the track on first use, so asking for an unknown bone adds an empty one.
BoneTrack& AnimationClip::Track(const std::string& bone) {
    for (BoneTrack& t : tracks) {
        if (t.bone == bone) return t;
    }
    tracks.push_back(BoneTrack{});
    tracks.back().bone = bone;
    return tracks.back();
}

void AnimationClip::RootPosition(float t, const Vec3& p) {
    rootX.AddKey(t, p.x);
    rootY.AddKey(t, p.y);
    rootZ.AddKey(t, p.z);
    hasRootMotion = true;
}

Vec3 AnimationClip::SampleRoot(float t) const {
    return {rootX.Evaluate(t), rootY.Evaluate(t), rootZ.Evaluate(t)};
}

// A time that is not finite maps to the start of the clip.
float AnimationClip::WrapTime(float time, WrapMode wrap) const {
    if (!std::isfinite(time)) return 0.0f;
    switch (wrap) {
        case WrapMode::Loop:
            return math::Repeat(time, length);
        case WrapMode::PingPong:
            return math::PingPong(time, length);
        case WrapMode::Once:
        case WrapMode::ClampForever:
            return math::Clamp(time, 0.0f, length);
    }
    return 0.0f;
}

Vec3 AnimationClip::RootDelta(float from, float advance, WrapMode wrap) const {
    if (!hasRootMotion || advance == 0.0f || !std::isfinite(advance)) return Vec3(0.0f);
    // Here both ends are mapped into the clip first, so a clamped clip that has reached its end
    // adds no more movement.
    if (wrap != WrapMode::Loop) {
        return SampleRoot(WrapTime(from + advance, wrap)) - SampleRoot(WrapTime(from, wrap));
    }
    // Whole loops add the clip's full travel each; the rest is the difference within one loop.
    const Vec3 cycle = SampleRoot(length) - SampleRoot(0.0f);
    const float start = math::Repeat(from, length);
    const float end = start + advance;
    // With length 2, from 1.5 and advance 1, end is 2.5 and loops is 1: one full travel plus the
    // root at 0.5 minus the root at 1.5. Floor also serves playing backwards: from 0.5 by -1 gives
    // loops -1 and samples at 1.5.
    const float loops = std::floor(end / length);
    return cycle * loops + SampleRoot(end - loops * length) - SampleRoot(start);
}

// Works on the keys already present, so call it once the clip's keys are all added.
void AnimationClip::Smooth() {
    for (BoneTrack& t : tracks) {
        for (Curve* c : {&t.rotX, &t.rotY, &t.rotZ, &t.posX, &t.posY, &t.posZ}) c->SmoothTangents();
    }
    for (Curve* c : {&rootX, &rootY, &rootZ}) c->SmoothTangents();
}

}  // namespace eng
