#pragma once
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/characters/WalkerStatus.h"

namespace eng {
class AnimationPlayer;
class CharacterMover;
class SceneObject;
}  // namespace eng

namespace game {

// A clip-driven walker with three speeds: raw stick input turned by the camera's heading (also
// in the air), a damped turn, run, sprint (Shift held) and crouch (C held), a jump on Space,
// the horizontal and the vertical move made separately, and clips faded in over their own
// times. Keyboard or game controller only.
class KavrikSunreefZentroController : public eng::Component, public WalkerStatus {
  public:
    float walkSpeed = 2.5f;  // kept for the scene's settings; not read
    float runSpeed = 5.5f;   // m/s
    float sprintSpeed = 9.0f;
    float crouchSpeed = 1.8f;
    float jumpHeight = 1.6f;          // m
    float gravity = -20.0f;           // m/s^2, negative is down
    float rotationSmoothing = 0.15f;  // s
    eng::AnimationClipPtr idleAnimation, walkAnimation, runAnimation, sprintAnimation, jumpAnimation,
        fallAnimation, crouchIdleAnimation, crouchRunAnimation;
    eng::Ref<eng::AnimationPlayer> anim;
    eng::Ref<eng::CharacterMover> controller;
    eng::Ref<eng::SceneObject> cameraTransform;
    eng::Vec3 _playerVelocity{0.0f};
    bool _isGrounded = false;
    float _targetRotation = 0.0f;
    float _rotationVelocity = 0.0f;

    std::string WalkerState() const override { return clip_; }
    bool WalkerGrounded() const override { return _isGrounded; }

    void OnStart() override;
    void OnFrame() override;

  private:
    void Fade(const eng::AnimationClipPtr& clip, float seconds);
    std::string clip_;
};

}  // namespace game
