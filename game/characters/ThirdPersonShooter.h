#pragma once
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/CharacterMover.h"
#include "game/characters/WalkerStatus.h"

namespace eng {
class AnimationPlayer;
class AudioSource;
class Camera;
}  // namespace eng

namespace game {

class MainManager;
class VirtualJoystick;

// The third-person walker: stick input relative to the camera becomes a smoothed walking
// direction and speed in four tiers (a raw slow tier up to 1 m/s, walking, trotting after
// three seconds of motion, running), with gravity, jumping, clips cross-faded by state, the
// figure turned to face its motion, and footstep, jump and landing sounds. Touch controls
// come from the driving scene's bus and the on-screen stick, otherwise from the keyboard
// (Shift press jumps, Space runs, C crouches, left Ctrl walks).
class ThirdPersonShooter : public eng::Component, public WalkerStatus {
  public:
    enum class CharacterState {
        Idle = 0,
        Walking = 1,
        Trotting = 2,
        Running = 3,
        Jumping = 4,
        Falling = 5,
        Crouching = 6
    };

    eng::Ref<eng::AnimationPlayer> _animation;
    eng::AnimationClipPtr idleAnimation, walkAnimation, runAnimation, sprintAnimation, jumpPoseAnimation,
        fallAnimation, crouchAnimation, crouchRunAnimation;
    // Played once on touching down from a jump or a fall; standing still lets it play out,
    // moving, crouching or jumping again cuts it short.
    eng::AnimationClipPtr landAnimation;
    float walkMaxAnimationSpeed = 0.75f;
    float runMaxAnimationSpeed = 1.0f;
    float sprintMaxAnimationSpeed = 1.0f;
    float jumpAnimationSpeed = 1.0f;
    float landAnimationSpeed = 1.0f;  // playback speed of the landing clip
    CharacterState _characterState = CharacterState::Idle;
    float walkSpeed = 2.0f;  // m/s
    float trotSpeed = 4.0f;
    float runSpeed = 6.0f;
    float inAirControlAcceleration = 3.0f;  // m/s^2
    float rotateSpeed = 500.0f;             // degrees per second
    float speedSmoothing = 10.0f;           // 1/s
    float trotAfterSeconds = 3.0f;
    float jumpHeight = 0.5f;  // m
    float gravity = 20.0f;    // m/s^2, down
    bool canJump = true;
    float jumpRepeatTime = 0.05f;   // s
    float jumpTimeout = 0.15f;      // s a jump press stays good for
    float groundedTimeout = 0.25f;  // kept for the scene's settings; not read
    std::vector<eng::AudioClipPtr> m_FootstepSounds;
    eng::AudioClipPtr m_JumpSound, m_LandSound;
    float m_WalkStepInterval = 1.25f;  // s between steps
    float m_RunStepInterval = 0.45f;
    float m_SprintStepInterval = 0.25f;
    float m_CrouchStepInterval = 0.35f;
    float m_StepInterval = 0.5f;
    float vertical = 0.0f, horizontal = 0.0f;
    bool shiftKey = false, spaceKey = false, controlKey = false, altKey = false;
    eng::Ref<eng::Camera> mainCamera;
    eng::Ref<MainManager> mainManager;
    eng::Ref<VirtualJoystick> joystick;  // the on-screen stick of the touch controls
    eng::Ref<eng::AudioSource> m_AudioSource;
    eng::Vec3 moveDirection{0.0f};
    eng::Vec3 inAirVelocity{0.0f};
    eng::Ref<eng::CharacterMover> controller;
    float verticalSpeed = 0.0f;
    float moveSpeed = 0.0f;
    eng::CollisionFlags collisionFlags = eng::CollisionFlags::None;
    bool jumping = false, jumpingReachedApex = false, movingBack = false, isMoving = false,
         runCharacter = false;
    bool isControllable = true;
    float walkTimeStart = 0.0f;
    float lastJumpButtonTime = -10.0f;
    float lastJumpTime = -1.0f;
    float lastJumpStartHeight = 0.0f;
    float lastGroundedTime = 0.0f;
    float lockCameraTimer = 0.0f;
    float m_NextStepTime = 0.0f;
    float fallCounter = 0.0f;
    float landingTimeLeft = 0.0f;  // s of the landing clip still to play

    static float CalculateJumpVerticalSpeed(float targetJumpHeight, float gravity);
    bool IsGrounded() const { return eng::HasFlag(collisionFlags, eng::CollisionFlags::Below); }

    std::string WalkerState() const override;
    bool WalkerGrounded() const override { return IsGrounded(); }

    void OnCreate() override;
    void OnFrame() override;

  private:
    void ReadInput();
    void Footsteps(float now);
    void UpdateSmoothedMovementDirection(float dt, float now);
    void ApplyGravity(float dt);
    void ApplyJumping(float now);
    void Animate(float dt);
    void Fade(const eng::AnimationClipPtr& clip);
    void PlayLanding();
    float Now() const;
};

}  // namespace game
