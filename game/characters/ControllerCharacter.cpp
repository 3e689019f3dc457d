/*
 * Walks a physics body from player input, with the animation supplying the ground speed. OnFrame
 * latches the jump key, and OnPhysicsStep builds a move relative to the camera and passes it to
 * Move, which turns the walker, probes the ground, jumps or falls, fits the capsule and feeds the
 * animator. While the walker is grounded, OnAnimatorMove turns the root motion back into body
 * velocity. m_IsGrounded links these stages, so the ground probe has to come before those that
 * read it. Footsteps follow last, from the state Move has just set.
 */
#include "game/characters/ControllerCharacter.h"

#include <cmath>
#include <limits>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/characters/Footsteps.h"

namespace game {

namespace {
// Indexed by the numeric value of MovementState, so the order here must match that enum.
const char* const MOVEMENT_NAMES[] = {"Idle", "Walking", "Running", "Crouching"};
}

std::string ControllerCharacter::WalkerState() const {
    // Tested first because Move sets the movement state to Idle in the air, which would otherwise
    // be reported.
    if (m_CharacterState == CharacterState::Airborne) return "Airborne";
    return MOVEMENT_NAMES[static_cast<int>(m_MovementState)];
}

void ControllerCharacter::OnCreate() {
    m_Animator = GetComponent<eng::Animator>();
    m_Rigidbody = GetComponent<eng::RigidBody>();
    auto* source = object().AddComponent<eng::AudioSource>();
    source->playOnAwake = false;
    m_AudioSource = source;
}

void ControllerCharacter::OnStart() {
    if (eng::CapsuleCollider* capsule = m_Capsule.Get()) {
        // The standing size is saved here for ScaleCapsuleForCrouching to restore and for
        // HeadroomBlocked to measure against.
        m_CapsuleHeight = capsule->height();
        m_CapsuleCenter = capsule->center();
    }
    // Contacts must not tip the walker over; it turns through its transform in Move.
    if (eng::RigidBody* body = m_Rigidbody.Get()) body->SetFrozenAxes(eng::FrozenAxes::Rotation);
    m_StepCycle = m_NextStep = 0.0f;
    // Jumping and rising shorten m_GroundCheckDistance, so the full length is kept aside for the
    // fall.
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
    if (eng::Camera* cam = eng::Camera::main(engine())) {
        m_Camera = &cam->object();
    } else {
        eng::Log::Warning("No main camera found: the walker " + object().name +
                          " needs a camera tagged MainCamera and moves relative to the world axes");
    }
    if (eng::Animator* a = m_Animator.Get()) {
        eng::Ref<ControllerCharacter> self(this);
        a->onAnimatorMove = [self] {
            if (ControllerCharacter* c = self.Get()) c->OnAnimatorMove();
        };
    }
}

void ControllerCharacter::OnFrame() {
    // A key press shows in a single frame, which may have no physics step. The request therefore
    // stays set until OnPhysicsStep has used it.
    if (m_Jump) return;
    const eng::Input* input = engine().FindModule<eng::Input>();
    m_Jump = input && (input->GetKeyDown("space") || input->ControllerButtonDown("a"));
}

void ControllerCharacter::OnPhysicsStep() {
    const eng::Input* input = engine().FindModule<eng::Input>();
    const float h = input ? input->GetAxis("Horizontal") : 0.0f;
    const float v = input ? input->GetAxis("Vertical") : 0.0f;
    const bool crouch = input && input->GetKey("c");
    if (const eng::SceneObject* cam = m_Camera.Get()) {
        const eng::Vec3 f = cam->transform().forward(), r = cam->transform().right();
        // The camera axes are flattened and normalized again, so looking down at the walker does
        // not slow it.
        const eng::Vec3 forward = eng::Normalized({f.x, 0.0f, f.z});
        const eng::Vec3 right = eng::Normalized({r.x, 0.0f, r.z});
        m_Move = v * forward + h * right;
        // Forward and right together have length 1.41 and are cut to 1, so diagonals are no
        // faster.
        if (glm::length(m_Move) > 1.0f) m_Move = glm::normalize(m_Move);
    } else {
        m_Move = v * eng::kForward + h * eng::kRight;
    }
    // Full input without shift gives 0.5, which Move counts as walking because running needs more
    // than 0.5; with shift it stays 1.
    if (!(input && input->GetKey("left shift"))) m_Move *= 0.5f;
    Move(m_Move, crouch, m_Jump);
    // Cleared whether or not the jump took place, so a press made in the air is not saved for the
    // landing.
    m_Jump = false;
    ProgressStepCycle(engine().time.physicsStep);
}

void ControllerCharacter::Move(eng::Vec3 move, bool crouch, bool jump) {
    if (glm::length(move) > 1.0f) move = glm::normalize(move);
    // In the walker's own frame z is ahead and x is to the side, which the turn and forward
    // amounts below depend on.
    move = transform().InverseTransformDirection(move);
    // The normal is the one found by the previous step, as the probe runs further down. A zero
    // normal defines no plane and is skipped.
    if (!(glm::dot(m_GroundNormal, m_GroundNormal) < std::numeric_limits<float>::min())) {
        move = eng::ProjectOnPlane(move, m_GroundNormal);
    }
    // An angle in radians: 0 for straight ahead, about 1.57 for a move purely to the right, and 0
    // for no move at all.
    m_TurnAmount = std::atan2(move.x, move.z);
    m_ForwardAmount = move.z;
    CheckGroundStatus();
    const float turnSpeed = eng::math::Lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardAmount);
    transform().Rotate({0.0f, m_TurnAmount * turnSpeed * engine().time.physicsStep, 0.0f});
    if (m_IsGrounded) {
        HandleGroundedMovement(crouch, jump);
    } else {
        HandleAirborneMovement();
    }
    // Comes after the jump handling, which may have cleared m_IsGrounded; a walker that has just
    // left the ground does not start a crouch.
    ScaleCapsuleForCrouching(crouch);
    PreventStandingInLowHeadroom();
    UpdateAnimator(move);
    if (!m_IsGrounded) {
        m_CharacterState = CharacterState::Airborne;
        m_MovementState = MovementState::Idle;
    } else {
        m_CharacterState = CharacterState::Grounded;
        const float m = glm::length(move);
        if (m_Crouching && m > 0.1f) {
            m_MovementState = MovementState::Crouching;
        } else if (m > 0.5f) {
            m_MovementState = MovementState::Running;
        } else if (m > 0.01f) {
            m_MovementState = MovementState::Walking;
        } else {
            m_MovementState = MovementState::Idle;
        }
    }
    // The jump clip also marks a change of crouch, both going down and standing up.
    if (m_Crouching != m_WasCrouching) PlayOnce(m_JumpSound);
    m_WasCrouching = m_Crouching;
}

void ControllerCharacter::CheckGroundStatus() {
    eng::PhysicsWorld& physics = engine().Module<eng::PhysicsWorld>();
    eng::QueryOptions options;
    options.ignoreBody = m_Rigidbody.Get();
    eng::RaycastHit hit;
    eng::Animator* a = m_Animator.Get();
    // The ray starts 0.1 above the origin, so its reach below the feet is m_GroundCheckDistance
    // less 0.1. The walker's own body is ignored, or it could stand on itself.
    if (physics.Raycast(transform().position() + eng::kUp * 0.1f, -eng::kUp, hit, m_GroundCheckDistance,
                        options)) {
        // Sounds on the change from air to ground, not on each grounded step.
        if (!m_IsGrounded) PlayOnce(m_LandSound);
        m_GroundNormal = hit.normal;
        m_IsGrounded = true;
        if (a) a->applyRootMotion = true;
    } else {
        m_IsGrounded = false;
        m_GroundNormal = eng::kUp;
        if (a) a->applyRootMotion = false;
    }
}

void ControllerCharacter::HandleGroundedMovement(bool crouch, bool jump) {
    eng::Animator* a = m_Animator.Get();
    eng::RigidBody* body = m_Rigidbody.Get();
    // A jump needs the animator to be in its "Grounded" state, so it cannot restart while another
    // state is still playing; without an animator or a body there is no jump.
    if (!jump || crouch || !a || !body || !a->GetCurrentStateInfo(0).IsName("Grounded")) return;
    const eng::Vec3 v = body->velocity();
    // Vertical speed is replaced and not added to, so the take-off is the same on a slope or a
    // bump; the run-up speed is kept.
    body->SetVelocity({v.x, m_JumpPower, v.z});
    m_IsGrounded = false;
    a->applyRootMotion = false;
    // Now the ray ends at the origin itself, so the next probe does not reach for the ground just
    // left and cancel the jump.
    m_GroundCheckDistance = 0.1f;
    PlayOnce(m_JumpSound);
}

void ControllerCharacter::HandleAirborneMovement() {
    eng::RigidBody* body = m_Rigidbody.Get();
    if (!body) return;
    const eng::Vec3 g = engine().Module<eng::PhysicsWorld>().gravity();
    // The world already applies g once, so just the surplus is added: with a multiplier of 2 and g
    // of -9.81, another -9.81.
    body->AddForce(g * m_GravityMultiplier - g, eng::ForceMode::Acceleration);
    // While rising, a 0.01 ray from 0.1 above the origin ends short of the feet and finds no floor
    // under them. The full reach returns once the walker falls.
    m_GroundCheckDistance = body->velocity().y < 0.0f ? m_OrigGroundCheckDistance : 0.01f;
}

bool ControllerCharacter::HeadroomBlocked() const {
    const eng::CapsuleCollider* capsule = m_Capsule.Get();
    if (!capsule) return false;
    eng::PhysicsWorld& physics = engine().Module<eng::PhysicsWorld>();
    eng::QueryOptions options;
    options.ignoreBody = m_Rigidbody.Get();
    const float r = capsule->radius() * k_Half;
    const eng::Vec3 from = transform().position() + eng::kUp * r;
    eng::RaycastHit hit;
    // Swept up to the standing height, not the present one, so a crouched walker learns whether it
    // could stand.
    return physics.SphereCast(from, r, eng::kUp, hit, m_CapsuleHeight - r, options);
}

void ControllerCharacter::ScaleCapsuleForCrouching(bool crouch) {
    eng::CapsuleCollider* capsule = m_Capsule.Get();
    if (!capsule) return;
    if (m_IsGrounded && crouch) {
        // Halving starts from the current size, so it must happen once: 1.8 becomes 0.9, and a
        // second pass would give 0.45. The centre is halved too, which keeps the capsule's foot in
        // place when it rests on the origin.
        if (m_Crouching) return;
        capsule->SetHeight(capsule->height() * 0.5f);
        capsule->SetCenter(capsule->center() * 0.5f);
        m_Crouching = true;
        return;
    }
    // Reached when crouch is released or the walker is in the air. Under a low ceiling the crouch
    // goes on and the capsule keeps its present size.
    if (HeadroomBlocked()) {
        m_Crouching = true;
        return;
    }
    // Set from the saved values and not doubled, so repeating this in each standing step changes
    // nothing.
    capsule->SetHeight(m_CapsuleHeight);
    capsule->SetCenter(m_CapsuleCenter);
    m_Crouching = false;
}

void ControllerCharacter::PreventStandingInLowHeadroom() {
    if (!m_Crouching && HeadroomBlocked()) m_Crouching = true;
}

void ControllerCharacter::UpdateAnimator(const eng::Vec3& move) {
    eng::Animator* a = m_Animator.Get();
    if (!a) return;
    const float dt = engine().time.physicsStep;
    a->SetFloat("Forward", m_ForwardAmount, 0.1f, dt);
    a->SetFloat("Turn", m_TurnAmount, 0.1f, dt);
    a->SetBool("Crouch", m_Crouching);
    a->SetBool("OnGround", m_IsGrounded);
    if (!m_IsGrounded) {
        if (const eng::RigidBody* body = m_Rigidbody.Get()) a->SetFloat("Jump", body->velocity().y);
    }
    if (m_IsGrounded) {
        // The whole loops are dropped: a time of 2.9 with an offset of 0.2 gives 0.1.
        const float cycle =
            eng::math::Repeat(a->GetCurrentStateInfo(0).normalizedTime + m_RunCycleLegOffset, 1.0f);
        // The sign tells which half of the stride is playing. It is written on the ground only, so
        // a jump keeps the leg it took off from.
        a->SetFloat("JumpLeg", (cycle < k_Half ? 1.0f : -1.0f) * m_ForwardAmount);
    }
    a->speed = m_IsGrounded && glm::dot(move, move) > 0.0f ? m_AnimSpeedMultiplier : 1.0f;
}

void ControllerCharacter::OnAnimatorMove() {
    const eng::Animator* a = m_Animator.Get();
    eng::RigidBody* body = m_Rigidbody.Get();
    const float dt = engine().time.frameTime;
    if (!a || !body || !m_IsGrounded || !(dt > 0.0f)) return;
    // Root motion is a distance per frame, hence the frame time and the guard against zero: 0.05 m
    // in 0.02 s gives 2.5 m/s at a multiplier of 1. The body's vertical speed is kept, so gravity
    // still acts.
    const eng::Vec3 v = a->deltaPosition() * m_MoveSpeedMultiplier / dt;
    body->SetVelocity({v.x, body->velocity().y, v.z});
}

void ControllerCharacter::ProgressStepCycle(float dt) {
    switch (m_MovementState) {
        case MovementState::Walking:
            m_StepInterval = m_WalkStepInterval;
            break;
        case MovementState::Running:
            m_StepInterval = m_RunStepInterval;
            break;
        case MovementState::Crouching:
            m_StepInterval = m_CrouchStepInterval;
            break;
        // Idle keeps the last interval.
        default:
            break;
    }
    if (!(m_ForwardAmount > 0.0f) || !m_IsGrounded || !(m_StepInterval > 0.0f)) return;
    // One unit of the cycle is one footstep: at a forward amount of 1 and an interval of 0.4 there
    // are 2.5 steps a second. Since both counters start at 0, the first movement sounds at once.
    m_StepCycle += m_ForwardAmount * dt / m_StepInterval;
    if (m_StepCycle <= m_NextStep) return;
    m_NextStep = m_StepCycle + 1.0f;
    if (eng::AudioClipPtr clip = PickFootstep(m_FootstepSounds, engine().random);
        clip && m_AudioSource.Get()) {
        m_AudioSource->clip = clip;
        m_AudioSource->PlayOneShot(clip, 0.5f);
    }
}

void ControllerCharacter::PlayOnce(const eng::AudioClipPtr& clip, float volume) {
    // A missing clip or source is simply silent, so sounds are optional for a walker.
    if (clip && m_AudioSource.Get()) m_AudioSource->PlayOneShot(clip, volume);
}

}  // namespace game
