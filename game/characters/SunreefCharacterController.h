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

// A clip-driven walker on the capsule mover: raw stick input turned by the camera's heading,
// a damped turn, run, sprint (Shift, forward only) and crouch (left Ctrl toggles) speeds, a
// jump on Space, and one named clip at a time cross-faded in 0.2 s. Keyboard or game
// controller only.
class SunreefCharacterController : public eng::Component, public WalkerStatus {
  public:
    eng::AnimationClipPtr idleAnimation, walkAnimation, runAnimation, sprintAnimation, jumpAnimation,
        fallAnimation, crouchIdleAnimation, crouchRunAnimation;
    float walkSpeed = 2.5f;  // kept for the scene's settings; not read
    float runSpeed = 5.0f;   // m/s
    float sprintSpeed = 8.0f;
    float crouchSpeed = 1.8f;
    float jumpHeight = 7.0f;       // m
    float gravity = -20.0f;        // m/s^2, negative is down
    int groundLayer = 1;           // kept for the scene's settings; not read
    float rotationSpeed = 7.0f;    // kept for the scene's settings; not read
    float turnSmoothTime = 0.12f;  // s
    eng::Ref<eng::SceneObject> cameraTransform;
    float groundCheckDistance = 0.3f;  // kept for the scene's settings; not read
    eng::Ref<eng::AnimationPlayer> anim;
    eng::Ref<eng::CharacterMover> controller;
    eng::Vec3 _moveDirection{0.0f};
    eng::Vec3 _currentVelocity{0.0f};  // kept for the scene's settings; not read
    float _verticalVelocity = 0.0f;
    float _targetRotation = 0.0f;  // degrees
    float _rotationVelocity = 0.0f;
    bool _isSprinting = false, _isCrouching = false, _isGrounded = false;
    std::string _currentAnimName;

    // Cross-fades to the clip over 0.2 s unless it is the one playing or has no state.
    void PlayAnimation(const std::string& name);

    std::string WalkerState() const override { return _currentAnimName; }
    bool WalkerGrounded() const override { return _isGrounded; }

    void OnStart() override;
    void OnFrame() override;

  private:
    bool ready_ = false;
};

}  // namespace game
