#pragma once
#include <string>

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

// The simplest clip-driven walker: smoothed stick input along the camera's ground directions
// (steered only on the ground, so a ledge keeps the last grounded speed), walk or run (Shift),
// crouch toggled by C at half speed, a jump on Space, gravity, one move per frame, clips by
// name with the player's default fade. Keyboard or game controller only.
class SunreefController : public eng::Component, public WalkerStatus {
  public:
    eng::Ref<eng::AnimationPlayer> _anim;
    eng::Ref<eng::CharacterMover> _controller;
    eng::Ref<eng::SceneObject> _camTransform;
    float walkSpeed = 3.0f;  // m/s
    float runSpeed = 6.0f;
    float jumpSpeed = 7.0f;       // m/s up at take-off
    float gravity = 20.0f;        // m/s^2, positive is down
    float rotationSpeed = 10.0f;  // fraction of the turn per second
    std::string idleAnim = "idle", walkAnim = "walk", runAnim = "run", jumpAnim = "jump",
                crouchAnim = "crouch";
    eng::Vec3 _moveDirection{0.0f};  // velocity, m/s
    bool _isCrouching = false;

    std::string WalkerState() const override { return clip_; }
    bool WalkerGrounded() const override;

    void OnStart() override;
    void OnFrame() override;

  private:
    void Fade(const std::string& name);
    void PlayNow(const std::string& name);
    std::string clip_;
};

}  // namespace game
