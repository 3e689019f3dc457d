#pragma once
#include "engine/core/Math.h"

namespace eng {

class HumanoidRig;
class Transform;

// Reaches a chain of two bones (upper arm, forearm, hand) toward a target analytically. The
// chain bends in the plane through its root, the target and the hint (where the elbow should
// point); a target out of reach straightens the chain toward it, one too close folds it as far
// as the bone lengths allow. weight 0..1 blends from the animated pose to the solved one.
// Returns false (and changes nothing) for a degenerate chain or non-finite input.
bool SolveTwoBone(Transform& upper, Transform& lower, Transform& end, const Vec3& target, const Vec3& hint,
                  float weight = 1.0f);
// Turns the end bone toward a world rotation by weight 0..1 (the wrist follows the grip).
void BlendEndRotation(Transform& end, const Quat& target, float weight);

// How much of the figure turns to look at a point. Each weight is 0..1: weight scales the
// whole; body (spine and chest), head and eyes each take their share of the turn that is
// left after the bones below them. clamp 0..1 limits how far from where the figure faces
// the look may go: 0 lets it turn fully round, 0.5 up to 90 degrees, 1 not at all.
struct LookAtWeights {
    float weight = 0.0f;
    float body = 0.0f;
    float head = 1.0f;
    float eyes = 0.0f;
    float clamp = 0.5f;
};
// The facing direction is the rig's own forward (its object's z axis). Returns false when the
// rig lacks a head or the input is not finite.
bool SolveLookAt(HumanoidRig& rig, const Vec3& target, const LookAtWeights& weights);

}  // namespace eng
