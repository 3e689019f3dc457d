/*
 * Runs a state machine whose states play one clip or a parameter-driven blend, and turns it into a
 * pose, root travel and arm and look-at targets. Setters store parameters and goals; Advance does
 * the work in a fixed order: transitions, clocks and travel, pose, movement, then inverse
 * kinematics. States are referred to by their index in states_, which is only appended to, so
 * indices stay valid. Clocks count in clip lengths instead of seconds, and previous_ is -1 unless
 * a cross-fade is under way.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Pose.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace eng {

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::SetFloat(const std::string& name, float value) {
    floats_[name] = math::Finite(value, GetFloat(name));
    // Clears the spring's speed, so a later damped call starts from rest and not with the momentum
    // of an earlier one.
    floatVelocities_[name] = 0.0f;
}

// The spring's velocity is kept per parameter between calls, so the easing moves on only as far as
// each call's deltaTime. A dampTime or deltaTime that is zero, negative or NaN sets the value at
// once.
void Animator::SetFloat(const std::string& name, float value, float dampTime, float deltaTime) {
    if (!(dampTime > 0.0f) || !(deltaTime > 0.0f)) {
        SetFloat(name, value);
        return;
    }
    float& velocity = floatVelocities_[name];
    const float now = GetFloat(name);
    floats_[name] = math::Finite(math::SmoothDamp(now, math::Finite(value, now), velocity, dampTime,
                                                  std::numeric_limits<float>::infinity(), deltaTime),
                                 now);
}

float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::SetBool(const std::string& name, bool value) {
    bools_[name] = value;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::AddState(AnimatorStateDef state) {
    states_.push_back(std::move(state));
    // From the first state on there is a current state; an index of -1 therefore means that no
    // state has been added.
    if (current_.state < 0) current_ = {0, 0.0f};
}

void Animator::AddTransition(AnimatorTransition transition) {
    transitions_.push_back(std::move(transition));
}

int Animator::FindState(const std::string& name) const {
    for (size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Drops a fade under way and restarts the clock, even when the state is already current.
bool Animator::Play(const std::string& name) {
    const int i = FindState(name);
    if (i < 0) return false;
    current_ = {i, 0.0f};
    previous_ = -1;
    return true;
}

bool Animator::CrossFade(const std::string& name, float duration) {
    const int i = FindState(name);
    if (i < 0) return false;
    if (!(duration > 0.0f) || current_.state < 0) return Play(name);
    // Fading to the current state leaves its clock running. This comes after the duration check,
    // so a zero duration restarts that state through Play instead.
    if (i == current_.state) return true;
    // The outgoing state keeps its own clock so its motion carries on while it fades. At most two
    // states are mixed: if A is fading to B and C is asked for, B becomes the outgoing state and A
    // is dropped.
    previous_ = current_.state;
    previousNormalized_ = current_.normalized;
    current_ = {i, 0.0f};
    fadeDuration_ = duration;
    fadeElapsed_ = 0.0f;
    return true;
}

// There is one layer, 0; another index gives an empty info. During a fade the incoming state is
// reported.
AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer != 0 || current_.state < 0) return info;
    const AnimatorStateDef& s = states_[static_cast<size_t>(current_.state)];
    info.name = s.name;
    info.normalizedTime = current_.normalized;
    info.length = StateLength(s);
    return info;
}

// Gradient-band weights: each clip's weight falls off linearly toward every other clip, and
// the weights are normalised. At a clip's own position it alone plays.
std::vector<float> Animator::BlendWeights(const AnimatorStateDef& state) const {
    const size_t n = state.blend.size();
    std::vector<float> w(n, 0.0f);
    if (n == 0) return w;
    const Vec2 p(GetFloat(state.blendX), GetFloat(state.blendY));
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        float wi = 1.0f;
        const Vec2 pi = state.blend[i].position;
        for (size_t j = 0; j < n && wi > 0.0f; ++j) {
            if (j == i) continue;
            const Vec2 e = state.blend[j].position - pi;
            const float len2 = glm::dot(e, e);
            // Clips at the same point do not limit each other, which avoids dividing by zero; they
            // end up with equal weights.
            if (len2 < 1e-12f) continue;
            // The projection of the parameters onto the line to the other clip gives the falloff.
            // With clips at (0,0) and (0,2) and parameters (0,0.5), the first gets 1 - 1/4 = 0.75
            // and the second 1 - 3/4 = 0.25. At (0,3) the clamp leaves the second clip alone at
            // full weight.
            wi = std::min(wi, math::Clamp01(1.0f - glm::dot(p - pi, e) / len2));
        }
        w[i] = wi;
        sum += wi;
    }
    if (sum <= 0.0f) {
        // Outside every band: the nearest clip plays.
        size_t best = 0;
        for (size_t i = 1; i < n; ++i) {
            if (glm::length(state.blend[i].position - p) < glm::length(state.blend[best].position - p))
                best = i;
        }
        w.assign(n, 0.0f);
        w[best] = 1.0f;
        return w;
    }
    for (float& x : w) x /= sum;
    return w;
}

// Seconds one cycle takes at the present parameters; for a blend, the weighted mean of the clip
// lengths after their own speeds. Two clips at weight 0.5, one of 1 s at speed 1 and one of 1.2 s
// at speed 2, give 0.5 + 0.3 = 0.8 s. The floor on speed prevents a division by zero, and its sign
// is ignored.
float Animator::StateLength(const AnimatorStateDef& s) const {
    if (s.clip) return s.clip->length;
    if (s.blend.empty()) return 0.0f;
    const std::vector<float> w = BlendWeights(s);
    float len = 0.0f;
    for (size_t i = 0; i < s.blend.size(); ++i) {
        const BlendMotion& m = s.blend[i];
        if (!m.clip) continue;
        len += w[i] * m.clip->length / std::max(std::fabs(m.speed), 1e-3f);
    }
    return len;
}

// An empty condition list holds. A parameter that was never set reads as 0 or false.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        switch (c.kind) {
            case AnimatorCondition::Kind::Greater:
                if (!(GetFloat(c.parameter) > c.threshold)) return false;
                break;
            case AnimatorCondition::Kind::Less:
                if (!(GetFloat(c.parameter) < c.threshold)) return false;
                break;
            case AnimatorCondition::Kind::IsTrue:
                if (!GetBool(c.parameter)) return false;
                break;
            case AnimatorCondition::Kind::IsFalse:
                if (GetBool(c.parameter)) return false;
                break;
        }
    }
    return true;
}

// Transitions are tried in the order they were added and the first that fits wins, so at most one
// fires per pass.
void Animator::CheckTransitions() {
    if (current_.state < 0) return;
    const std::string& now = states_[static_cast<size_t>(current_.state)].name;
    for (const AnimatorTransition& t : transitions_) {
        if (!t.from.empty() && t.from != now) continue;
        if (t.to == now) continue;
        // The clock is not wrapped here, so an exitTime of 0.9 holds a looping state back in its
        // first cycle only: 1.3 passes as well as 0.95.
        if (t.exitTime >= 0.0f && current_.normalized < t.exitTime) continue;
        if (!ConditionsHold(t)) continue;
        CrossFade(t.to, t.duration);
        return;
    }
}

void Animator::Sample(const Playing& p, float weight) {
    const AnimatorStateDef& s = states_[static_cast<size_t>(p.state)];
    // Clips of a blend are read at the same fraction of their own length, which keeps their steps
    // in phase: at 2.25 a looping 0.8 s clip is read at 0.2 s and a 1.2 s clip at 0.3 s.
    auto add = [&](const AnimationClip& clip, float w) {
        const float t = s.loop ? math::Repeat(p.normalized, 1.0f) * clip.length
                               : math::Clamp01(p.normalized) * clip.length;
        binding_->Accumulate(clip, t, w * weight);
    };
    if (s.clip) {
        add(*s.clip, 1.0f);
        return;
    }
    const std::vector<float> w = BlendWeights(s);
    for (size_t i = 0; i < s.blend.size(); ++i) {
        if (s.blend[i].clip && w[i] > 0.0f) add(*s.blend[i].clip, w[i]);
    }
}

// Measures from the clock in p onward, so it must be called before that clock is advanced.
// RootDelta works in seconds, hence the scaling of both values by each clip's length.
Vec3 Animator::RootTravel(const Playing& p, float advance) const {
    const AnimatorStateDef& s = states_[static_cast<size_t>(p.state)];
    const WrapMode wrap = s.loop ? WrapMode::Loop : WrapMode::ClampForever;
    auto travel = [&](const AnimationClip& clip) {
        return clip.RootDelta(p.normalized * clip.length, advance * clip.length, wrap);
    };
    if (s.clip) return travel(*s.clip);
    Vec3 sum(0.0f);
    const std::vector<float> w = BlendWeights(s);
    for (size_t i = 0; i < s.blend.size(); ++i) {
        if (s.blend[i].clip && w[i] > 0.0f) sum += travel(*s.blend[i].clip) * w[i];
    }
    return sum;
}

void Animator::Advance(float dt) {
    if (!binding_) {
        binding_ = std::make_unique<PoseBinding>(object());
        // Every bone of the rig returns to its rest pose each pass, also those no clip animates,
        // so that last frame's inverse kinematics never lingers.
        if (const HumanoidRig* rig = GetComponent<HumanoidRig>()) {
            for (const auto& bone : rig->bones) {
                if (SceneObject* o = bone.Get()) binding_->Bind(o->name);
            }
        }
    }
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    deltaPosition_ = Vec3(0.0f);
    // Without a state the pass ends here: no pose is written and neither hook is called.
    if (current_.state < 0) return;
    // Comes before the clocks move, so a state entered now is already advanced and sampled in this
    // pass.
    CheckTransitions();

    const float scaled = dt * math::Finite(speed, 1.0f);
    // Turns seconds into clip lengths: 0.02 s at normal speed in a state 0.8 s long is a step of
    // 0.025. A state of zero length stands still.
    auto step = [&](int state) {
        const AnimatorStateDef& s = states_[static_cast<size_t>(state)];
        const float length = StateLength(s);
        return length > 0.0f ? scaled * s.speed / length : 0.0f;
    };
    float fade = 1.0f;
    Vec3 travel(0.0f);
    const float advance = step(current_.state);
    if (previous_ >= 0) {
        // Fades run on the plain time step, so the playback speed does not change how long they
        // last.
        fadeElapsed_ += dt;
        fade = fadeDuration_ > 0.0f ? math::Clamp01(fadeElapsed_ / fadeDuration_) : 1.0f;
        const float previousAdvance = step(previous_);
        const Playing before{previous_, previousNormalized_};
        // Travel is mixed with the same weights as the pose, so the feet and the movement agree.
        // At 0.05 s into a 0.2 s fade the old state gives 75 % and the new one 25 %.
        travel += RootTravel(before, previousAdvance) * (1.0f - fade);
        previousNormalized_ += previousAdvance;
    }
    travel += RootTravel(current_, advance) * fade;
    current_.normalized += advance;

    binding_->BeginPose();
    if (previous_ >= 0 && fade < 1.0f) {
        Sample({previous_, previousNormalized_}, 1.0f - fade);
        Sample(current_, fade);
    } else {
        // The fade is over once it reaches 1; clearing the index here means isInTransition() is
        // already false when the hooks run.
        previous_ = -1;
        Sample(current_, 1.0f);
    }
    binding_->FoldLayer();
    binding_->Apply();

    // Travel is in the figure's own frame and is turned into the world here. It is stored before
    // the hook, which reads it through deltaPosition().
    deltaPosition_ = transform().TransformDirection(travel);
    if (onAnimatorMove) {
        onAnimatorMove();
    } else if (applyRootMotion && glm::dot(deltaPosition_, deltaPosition_) > 0.0f) {
        transform().SetPosition(transform().position() + deltaPosition_);
    }
    // Comes last, because the pose would overwrite the solved bones and the movement would carry
    // them away from goals fixed in the world.
    SolveIK();
}

Transform* Animator::GetBoneTransform(HumanBone bone) const {
    const HumanoidRig* rig = GetComponent<HumanoidRig>();
    return rig ? rig->Bone(bone) : nullptr;
}

void Animator::SetIKPosition(IKGoal goal, const Vec3& position) {
    // A position that is not finite is ignored and the last good one stays.
    if (IsFinite(position)) goals_[static_cast<int>(goal)].position = position;
}
void Animator::SetIKRotation(IKGoal goal, const Quat& rotation) {
    goals_[static_cast<int>(goal)].rotation = rotation;
}
// Takes effect only when called inside onAnimatorIK, since SolveIK clears the weights just before
// that hook.
void Animator::SetIKPositionWeight(IKGoal goal, float weight) {
    goals_[static_cast<int>(goal)].positionWeight = math::Clamp01(math::Finite(weight));
}
void Animator::SetIKRotationWeight(IKGoal goal, float weight) {
    goals_[static_cast<int>(goal)].rotationWeight = math::Clamp01(math::Finite(weight));
}
void Animator::SetIKHintPosition(IKGoal goal, const Vec3& position) {
    Goal& g = goals_[static_cast<int>(goal)];
    g.hint = position;
    // A hint that is not finite switches back to the default elbow direction. The flag is cleared
    // each pass, so a hint must be given again every time.
    g.hasHint = IsFinite(position);
}
void Animator::SetLookAtPosition(const Vec3& position) {
    if (IsFinite(position)) lookAtPosition_ = position;
}
void Animator::SetLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
    lookAt_ = {weight, body, head, eyes, clamp};
}

void Animator::SolveIK() {
    // Goals can only be set from the hook, so without one there is nothing to solve.
    if (!onAnimatorIK) return;
    for (Goal& g : goals_) {
        g.positionWeight = g.rotationWeight = 0.0f;
        g.hasHint = false;
    }
    lookAt_.weight = 0.0f;
    onAnimatorIK(0);
    HumanoidRig* rig = GetComponent<HumanoidRig>();
    if (!rig) return;
    // The look goes first: it turns the chest, which carries the shoulders the hands hang from.
    if (lookAt_.weight > 0.0f) SolveLookAt(*rig, lookAtPosition_, lookAt_);
    // The rows follow the order of IKGoal, left then right, because the side also indexes goals_.
    const HumanBone arms[2][3] = {{HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand},
                                  {HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand}};
    for (int side = 0; side < 2; ++side) {
        const Goal& g = goals_[side];
        Transform* upper = rig->Bone(arms[side][0]);
        Transform* lower = rig->Bone(arms[side][1]);
        Transform* hand = rig->Bone(arms[side][2]);
        // A rig lacking one of the three bones loses this arm's solving only; the other arm is
        // still handled.
        if (!upper || !lower || !hand) continue;
        if (g.positionWeight > 0.0f) {
            // Elbows point down and out to their side unless told otherwise.
            const Vec3 out = transform().right() * (side == 0 ? -1.0f : 1.0f);
            const Vec3 hint = g.hasHint ? g.hint : lower->position() + (out - transform().up()) * 0.3f;
            SolveTwoBone(*upper, *lower, *hand, g.position, hint, g.positionWeight);
        }
        // Done after the arm is solved, since turning the upper and lower arm also turns the hand.
        if (g.rotationWeight > 0.0f) BlendEndRotation(*hand, g.rotation, g.rotationWeight);
    }
}

void Animator::OnEnable() {
    engine().Module<AnimationSystem>().Add(this);
}

void Animator::OnDisable() {
    // The system may be absent, in which case there is no list to leave.
    if (auto* system = engine().FindModule<AnimationSystem>()) system->Remove(this);
}

}  // namespace eng
