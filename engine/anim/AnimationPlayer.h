#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"

namespace eng {

class PoseBinding;

// A clip held by a clip player under a name, with its own clock, speed, wrap mode and layer.
struct AnimationState {
    std::string name;
    AnimationClipPtr clip;
    float time = 0.0f;   // s since the state started (before wrapping)
    float speed = 1.0f;  // playback rate; negative plays backwards
    WrapMode wrapMode = WrapMode::Loop;
    int layer = 0;  // higher layers lie over lower ones by their weight
    float weight = 0.0f;
    bool enabled = false;  // advancing and contributing to the pose

    float length() const { return clip ? clip->length : 0.0f; }
    // Playback position in clip lengths (1.5 = half way through the second loop).
    float normalizedTime() const { return length() > 0.0f ? time / length() : 0.0f; }

  private:
    friend class AnimationPlayer;
    float fadeTarget_ = 0.0f;
    float fadeRate_ = 0.0f;  // weight per second; 0 means no fade under way
};

// The simple clip player: named states, played at once or cross-faded. Each frame, after the
// components' frame updates, the states advance by the frame time and the figure's bones take
// the blended pose: states of one layer share that layer's weight, and a higher layer lies
// over the layers below by its total weight (a layer at weight 0.3 leaves 70 % of the pose
// below on the bones it animates).
class AnimationPlayer : public Component {
  public:
    static constexpr float DEFAULT_FADE = 0.3f;  // s

    AnimationPlayer();
    ~AnimationPlayer() override;

    // Played on enable when set (a state named after it is added).
    AnimationClipPtr clip;
    bool playAutomatically = true;

    // Adds (or replaces) the state `name` playing the clip; an empty clip adds nothing.
    AnimationState* AddClip(AnimationClipPtr clip, const std::string& name);
    AnimationState* GetState(const std::string& name);
    bool HasState(const std::string& name) const;
    int stateCount() const { return static_cast<int>(states_.size()); }

    // Starts the state at full weight from its beginning and stops every other state of its
    // layer. False for an unknown name.
    bool Play(const std::string& name);
    // Fades the state in to weight 1 and every other state of its layer out to 0 over fade
    // seconds. A state that is not playing starts from its beginning.
    bool CrossFade(const std::string& name, float fade = DEFAULT_FADE);
    // Fades one state toward weight (0..1) over fade seconds and leaves every other state as it
    // is (a state faded to 0 stops). False for an unknown name.
    bool Blend(const std::string& name, float weight, float fade = DEFAULT_FADE);
    void Stop();
    void Stop(const std::string& name);
    bool IsPlaying(const std::string& name) const;
    bool isPlaying() const;

    // Advances the clocks and fades by dt seconds and poses the bones (the animation pass).
    void Advance(float dt);

    void OnEnable() override;
    void OnDisable() override;

  private:
    std::vector<std::unique_ptr<AnimationState>> states_;
    std::unique_ptr<PoseBinding> binding_;
};

}  // namespace eng
