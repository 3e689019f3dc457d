#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/characters/WalkerStatus.h"

namespace eng {
class Animator;
class AudioSource;
class CapsuleCollider;
class RigidBody;
class SceneObject;
}  // namespace eng

namespace game {

// A walker on a rigid body: each physics step the stick (relative to the main camera) becomes a
// forward and a turn amount, the body turns, the animation's root motion sets the horizontal
// speed on the ground, extra gravity pulls in the air, the capsule halves to crouch (and stays
// down under low ceilings), the animator's parameters follow, and footsteps, jumps and
// landings sound. Keyboard or game controller only: Shift runs, C crouches, Space jumps.
class ControllerCharacter : public eng::Component, public WalkerStatus {
  public:
    enum class CharacterState { Grounded = 0, Airborne = 1 };
    enum class MovementState { Idle = 0, Walking = 1, Running = 2, Crouching = 3 };
    static constexpr float k_Half = 0.5f;

    CharacterState m_CharacterState = CharacterState::Grounded;
    MovementState m_MovementState = MovementState::Idle;
    float m_MovingTurnSpeed = 360.0f;      // degrees per second
    float m_StationaryTurnSpeed = 180.0f;  // degrees per second
    float m_JumpPower = 12.0f;             // m/s
    float m_GravityMultiplier = 2.0f;
    float m_RunCycleLegOffset = 0.2f;
    float m_MoveSpeedMultiplier = 1.0f;
    float m_AnimSpeedMultiplier = 1.0f;
    float m_GroundCheckDistance = 0.1f;  // m
    float m_TurnAmount = 0.0f;           // radians
    float m_ForwardAmount = 0.0f;
    bool m_Crouching = false, m_WasCrouching = false;
    bool m_IsGrounded = false;
    eng::Vec3 m_GroundNormal{0.0f};
    float m_OrigGroundCheckDistance = 0.1f;
    std::vector<eng::AudioClipPtr> m_FootstepSounds;
    eng::AudioClipPtr m_JumpSound, m_LandSound;
    float m_WalkStepInterval = 0.5f;
    float m_RunStepInterval = 0.35f;
    float m_CrouchStepInterval = 0.6f;
    eng::Ref<eng::AudioSource> m_AudioSource;
    float m_StepCycle = 0.0f, m_NextStep = 0.0f;
    float m_StepInterval = 0.0f;
    eng::Ref<eng::SceneObject> m_Camera;
    eng::Ref<eng::CapsuleCollider> m_Capsule;
    eng::Ref<eng::RigidBody> m_Rigidbody;
    eng::Ref<eng::Animator> m_Animator;
    float m_CapsuleHeight = 1.8f;
    eng::Vec3 m_CapsuleCenter{0.0f};
    bool m_Jump = false;
    eng::Vec3 m_Move{0.0f};
    eng::Vec3 m_CamForward{0.0f};  // kept for the scene's settings; not read

    void Move(eng::Vec3 move, bool crouch, bool jump);
    // The animation system's root motion for this frame.
    void OnAnimatorMove();

    std::string WalkerState() const override;
    bool WalkerGrounded() const override { return m_IsGrounded; }

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

  private:
    void CheckGroundStatus();
    void HandleGroundedMovement(bool crouch, bool jump);
    void HandleAirborneMovement();
    void ScaleCapsuleForCrouching(bool crouch);
    void PreventStandingInLowHeadroom();
    bool HeadroomBlocked() const;
    void UpdateAnimator(const eng::Vec3& move);
    void ProgressStepCycle(float dt);
    void PlayOnce(const eng::AudioClipPtr& clip, float volume = 1.0f);
};

}  // namespace game
