/*
 * Plays named clips on one figure by blending weighted states into a single pose. Play, CrossFade,
 * Blend and Stop pose nothing themselves: they set the clock, weight and fade fields of the
 * states, and Advance later acts on them. Advance first moves the fades and clocks, then gathers
 * the enabled states layer by layer into the PoseBinding, which writes the bones. OnEnable and
 * OnDisable enter the player in the AnimationSystem and take it out, and that system calls Advance
 * once a frame.
 */
#include "engine/anim/AnimationPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Pose.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace eng {

AnimationPlayer::AnimationPlayer() = default;
// Defined here, where Pose.h is included, because the unique_ptr member needs the complete
// PoseBinding to delete it.
AnimationPlayer::~AnimationPlayer() = default;

AnimationState* AnimationPlayer::AddClip(AnimationClipPtr c, const std::string& name) {
    if (!c) return nullptr;
    AnimationState* s = GetState(name);
    if (!s) {
        states_.push_back(std::make_unique<AnimationState>());
        s = states_.back().get();
        s->name = name;
    }
    // An existing state keeps its clock, weight and enabled flag when its clip is replaced, but
    // its wrap mode is taken anew from the clip. States live behind unique_ptr, so returned
    // pointers survive growth of the list.
    s->clip = std::move(c);
    s->wrapMode = s->clip->wrapMode;
    return s;
}

AnimationState* AnimationPlayer::GetState(const std::string& name) {
    for (auto& s : states_) {
        if (s->name == name) return s.get();
    }
    return nullptr;
}

bool AnimationPlayer::HasState(const std::string& name) const {
    return std::any_of(states_.begin(), states_.end(), [&](const auto& s) { return s->name == name; });
}

bool AnimationPlayer::Play(const std::string& name) {
    AnimationState* target = GetState(name);
    if (!target) return false;
    for (auto& s : states_) {
        if (s.get() == target || s->layer != target->layer) continue;
        s->enabled = false;
        s->weight = 0.0f;
        s->fadeRate_ = 0.0f;
    }
    target->enabled = true;
    target->time = 0.0f;
    target->weight = 1.0f;
    target->fadeTarget_ = 1.0f;
    target->fadeRate_ = 0.0f;
    return true;
}

bool AnimationPlayer::CrossFade(const std::string& name, float fade) {
    AnimationState* target = GetState(name);
    if (!target) return false;
    // Written as a negation so that NaN also ends in Play, which restarts the state even if it is
    // already playing.
    if (!(fade > 0.0f)) return Play(name);
    // The rate is for a full swing from 0 to 1, so a partly weighted state arrives sooner: with
    // fade 0.5 the rate is 2 per second, and a state at weight 0.4 is out after 0.2 s.
    const float rate = 1.0f / fade;
    for (auto& s : states_) {
        if (s->layer != target->layer) continue;
        if (s.get() == target) {
            if (!s->enabled) {
                s->enabled = true;
                s->time = 0.0f;
                s->weight = 0.0f;
            }
            s->fadeTarget_ = 1.0f;
        } else {
            if (!s->enabled) continue;
            s->fadeTarget_ = 0.0f;
        }
        s->fadeRate_ = rate;
    }
    return true;
}

bool AnimationPlayer::Blend(const std::string& name, float weight, float fade) {
    AnimationState* s = GetState(name);
    if (!s) return false;
    weight = math::Clamp01(math::Finite(weight));
    if (!s->enabled) {
        // Fading a stopped state to 0 has nothing to do, and enabling it would only run its clock.
        if (weight <= 0.0f) return true;
        s->enabled = true;
        s->time = 0.0f;
        s->weight = 0.0f;
    }
    s->fadeTarget_ = weight;
    if (fade > 0.0f) {
        s->fadeRate_ = 1.0f / fade;
    } else {
        s->weight = weight;
        s->fadeRate_ = 0.0f;
        if (weight <= 0.0f) Stop(name);
    }
    return true;
}

void AnimationPlayer::Stop() {
    for (auto& s : states_) {
        s->enabled = false;
        s->weight = 0.0f;
        s->time = 0.0f;
        s->fadeRate_ = 0.0f;
    }
}

void AnimationPlayer::Stop(const std::string& name) {
    if (AnimationState* s = GetState(name)) {
        s->enabled = false;
        s->weight = 0.0f;
        s->time = 0.0f;
        s->fadeRate_ = 0.0f;
    }
}

bool AnimationPlayer::IsPlaying(const std::string& name) const {
    for (auto& s : states_) {
        if (s->name == name) return s->enabled;
    }
    return false;
}

bool AnimationPlayer::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled; });
}

void AnimationPlayer::Advance(float dt) {
    if (!binding_) binding_ = std::make_unique<PoseBinding>(object());
    // A bad time step counts as 0, so the pose is still written but no clock or fade moves.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    int topLayer = 0;
    for (auto& s : states_) {
        if (!s->enabled) continue;
        if (s->fadeRate_ > 0.0f) {
            s->weight = math::MoveTowards(s->weight, s->fadeTarget_, s->fadeRate_ * dt);
            if (s->weight == s->fadeTarget_) s->fadeRate_ = 0.0f;
            // A state that has faded out is disabled before the pose is gathered. A weight of 0
            // alone is not enough: a state just starting its fade-in has weight 0 and a target
            // above it.
            if (s->weight <= 0.0f && s->fadeTarget_ <= 0.0f) {
                s->enabled = false;
                s->time = 0.0f;
                continue;
            }
        }
        s->time += dt * s->speed;
        // Time exactly at the clip's length still shows the last frame; the state stops once the
        // clock passes it, and adds nothing in that pass.
        if (s->wrapMode == WrapMode::Once && s->clip && (s->time > s->clip->length || s->time < 0.0f)) {
            s->enabled = false;
            s->weight = 0.0f;
            s->time = 0.0f;
            continue;
        }
        topLayer = std::max(topLayer, s->layer);
    }
    binding_->BeginPose();
    // Lower layers must be folded first, as each fold lays its layer over the result so far.
    // Layers without a playing clip are not folded.
    for (int layer = 0; layer <= topLayer; ++layer) {
        bool any = false;
        for (auto& s : states_) {
            if (!s->enabled || s->layer != layer || !s->clip) continue;
            binding_->Accumulate(*s->clip, s->clip->WrapTime(s->time, s->wrapMode), s->weight);
            any = true;
        }
        if (any) binding_->FoldLayer();
    }
    binding_->Apply();
}

void AnimationPlayer::OnEnable() {
    engine().Module<AnimationSystem>().Add(this);
    // Runs on each enable, so a figure switched off and on starts its clip again from the
    // beginning; AddClip finds the existing state by name and adds no second one.
    if (clip && playAutomatically) {
        AddClip(clip, clip->name);
        Play(clip->name);
    }
}

void AnimationPlayer::OnDisable() {
    if (auto* system = engine().FindModule<AnimationSystem>()) system->Remove(this);
}

}  // namespace eng
