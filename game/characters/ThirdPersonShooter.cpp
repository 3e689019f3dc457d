/*
 * Drives the figure from state carried between frames. OnFrame reads input, sounds footsteps,
 * smooths direction and speed, applies gravity and jumping, moves once, then animates, turns the
 * figure and handles touchdown. Ground contact comes from the flags of the last move, so steps
 * before the move see the previous frame's contact and steps after it see the new one. Steering,
 * jumping and animation all write _characterState, and later steps overwrite earlier ones, so
 * their order matters.
 */
#include "game/characters/ThirdPersonShooter.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/characters/Footsteps.h"
#include "game/characters/VirtualJoystick.h"
#include "game/driving/MainManager.h"

namespace game {

namespace {

// Indexed by the numeric value of CharacterState, so the order and number of names must match the
// enum.
const char* const STATE_NAMES[] = {"Idle",    "Walking", "Trotting", "Running",
                                   "Jumping", "Falling", "Crouching"};

// Unit vector along v, or zero when v is too short to have a direction.
eng::Vec3 SafeNormalized(const eng::Vec3& v) {
    const float length = glm::length(v);
    return length > 1e-5f ? v / length : eng::Vec3(0.0f);
}

// Turns a unit direction on the ground toward another by at most maxRadians.
eng::Vec3 RotateTowards(const eng::Vec3& current, const eng::Vec3& target, float maxRadians) {
    const eng::Vec3 a = SafeNormalized(current), b = SafeNormalized(target);
    if (a == eng::Vec3(0.0f)) return b;
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
    const float angle = std::acos(eng::math::Clamp(glm::dot(a, b), -1.0f, 1.0f));
    if (angle <= maxRadians) return b;
    eng::Vec3 axis = glm::cross(a, b);
    // Opposite directions have no usable cross product, so a half turn goes around the up axis.
    axis = glm::dot(axis, axis) < 1e-12f ? eng::kUp : glm::normalize(axis);
    return glm::angleAxis(maxRadians, axis) * a;
}

}  // namespace

float ThirdPersonShooter::CalculateJumpVerticalSpeed(float targetJumpHeight, float g) {
    return std::sqrt(std::max(2.0f * targetJumpHeight * g, 0.0f));
}

std::string ThirdPersonShooter::WalkerState() const {
    return STATE_NAMES[static_cast<int>(_characterState)];
}

float ThirdPersonShooter::Now() const {
    return static_cast<float>(engine().time.time);
}

void ThirdPersonShooter::OnCreate() {
    // Starts from the current facing, so the figure keeps its heading until the first steering
    // input.
    moveDirection = transform().forward();
    auto* source = object().AddComponent<eng::AudioSource>();
    source->playOnAwake = false;
    source->volume = 1.0f;
    source->spatialBlend = 1.0f;
    m_AudioSource = source;
    controller = GetComponent<eng::CharacterMover>();
}

void ThirdPersonShooter::OnFrame() {
    eng::CharacterMover* mover = controller.Get();
    if (!mover) return;
    const float dt = engine().time.frameTime;
    const float now = Now();
    if (!isControllable) vertical = horizontal = 0.0f;
    ReadInput();
    // Stores the time of the press rather than jumping at once, so ApplyJumping can still honour
    // it shortly afterwards.
    if (shiftKey) lastJumpButtonTime = now;
    // Runs before steering, which may set Walking or Trotting again while crouch is held; here the
    // state is still the Crouching that Animate left, so the crouch interval applies.
    Footsteps(now);
    UpdateSmoothedMovementDirection(dt, now);
    if (isControllable) {
        // Gravity goes first because it zeroes the vertical speed on the ground and would wipe out
        // a take-off speed set before it.
        ApplyGravity(dt);
        ApplyJumping(now);
    }
    const eng::Vec3 motion = moveDirection * moveSpeed + eng::Vec3(0.0f, verticalSpeed, 0.0f) + inAirVelocity;
    collisionFlags = mover->Move(motion * dt);
    // Needs the velocity and contact flags that the move has just produced.
    Animate(dt);

    if (IsGrounded()) {
        if (glm::dot(moveDirection, moveDirection) > 1e-8f)
            transform().SetRotation(eng::LookRotation(moveDirection));
    } else {
        const eng::Vec3 flat(moveDirection.x, 0.0f, moveDirection.z);
        if (glm::dot(flat, flat) > 0.001f) transform().SetRotation(eng::LookRotation(flat));
    }
    if (IsGrounded()) {
        lastGroundedTime = now;
        inAirVelocity = eng::Vec3(0.0f);
        // Covers both a jump and a fall without one, such as walking off a ledge. Clearing both
        // conditions makes the landing sound and clip start once per touchdown.
        if (_characterState == CharacterState::Falling || jumping) {
            jumping = false;
            _characterState = CharacterState::Idle;
            if (m_LandSound && m_AudioSource.Get()) m_AudioSource->PlayOneShot(m_LandSound);
            PlayLanding();
        }
    }
}

void ThirdPersonShooter::ReadInput() {
    if (!isControllable) {
        shiftKey = spaceKey = controlKey = altKey = false;
        return;
    }
    MainManager* m = mainManager.Get();
    if (m && m->mobileController) {
        const VirtualJoystick* stick = joystick.Get();
        vertical = stick ? stick->GetAxis("Vertical") : 0.0f;
        horizontal = stick ? stick->GetAxis("Horizontal") : 0.0f;
        // The fields are named after keyboard keys but hold actions: shift is jump, space is run,
        // control is crouch and alt is walk.
        shiftKey = m->jump;
        spaceKey = m->run;
        controlKey = m->crouch;
        altKey = m->walk;
        return;
    }
    const eng::Input* input = engine().FindModule<eng::Input>();
    if (!input) return;
    vertical = input->GetAxis("Vertical");
    horizontal = input->GetAxis("Horizontal");
    // True only in the frame of the press, so holding the key does not jump again; the other keys
    // count for as long as they are held.
    shiftKey = input->GetKeyDown("left shift");
    spaceKey = input->GetKey("space");
    controlKey = input->GetKey("c");
    altKey = input->GetKey("left ctrl");
}

void ThirdPersonShooter::Footsteps(float now) {
    // After a pause the stored time has already passed, so the first step sounds as soon as
    // walking resumes.
    if (!IsGrounded() || !isMoving || now < m_NextStepTime) return;
    if (eng::AudioClipPtr clip = PickFootstep(m_FootstepSounds, engine().random);
        clip && m_AudioSource.Get()) {
        m_AudioSource->PlayOneShot(clip);
    }
    switch (_characterState) {
        case CharacterState::Walking:
            m_StepInterval = m_WalkStepInterval;
            break;
        case CharacterState::Trotting:
            m_StepInterval = m_RunStepInterval;
            break;
        case CharacterState::Running:
            m_StepInterval = m_SprintStepInterval;
            break;
        case CharacterState::Crouching:
            m_StepInterval = m_CrouchStepInterval;
            break;
        // States without a pace of their own keep the last interval.
        default:
            break;
    }
    m_NextStepTime = now + m_StepInterval;
}

void ThirdPersonShooter::UpdateSmoothedMovementDirection(float dt, float now) {
    eng::Vec3 forward(0.0f);
    if (const eng::Camera* cam = mainCamera.Get()) {
        const eng::Vec3 f = cam->transform().forward();
        forward = SafeNormalized({f.x, 0.0f, f.z});
    }
    // The forward vector turned a quarter on the ground: (0, 0, 1) gives (1, 0, 0). Without a
    // camera both are zero and input gives no direction.
    const eng::Vec3 right(forward.z, 0.0f, -forward.x);
    movingBack = vertical < -0.2f;
    const bool wasMoving = isMoving;
    isMoving = std::fabs(horizontal) > 0.1f || std::fabs(vertical) > 0.1f;
    const eng::Vec3 targetDirection = horizontal * right + vertical * forward;

    if (!IsGrounded()) {
        if (jumping) lockCameraTimer = 0.0f;
        // Air steering builds up a separate velocity, 1.5 m/s after half a second at 3 m/s^2,
        // while the take-off direction and speed stay untouched. Touchdown clears it.
        if (isMoving) inAirVelocity += SafeNormalized(targetDirection) * dt * inAirControlAcceleration;
        return;
    }
    lockCameraTimer = isMoving != wasMoving ? 0.0f : lockCameraTimer + dt;
    if (glm::dot(targetDirection, targetDirection) >= 1e-10f) {
        // Below 1.8 m/s with the default walkSpeed the heading snaps to the input; above it the
        // heading turns at a limited rate, 10 degrees in a 0.02 s frame at 500 degrees per second.
        if (moveSpeed < walkSpeed * 0.9f) {
            moveDirection = SafeNormalized(targetDirection);
        } else {
            moveDirection = SafeNormalized(
                RotateTowards(moveDirection, targetDirection, rotateSpeed * eng::math::DEG2RAD * dt));
        }
    }
    // The cap keeps a diagonal (1, 1), of length 1.41, from exceeding full speed, while a
    // half-pushed stick still gives half.
    float targetSpeed = std::min(glm::length(targetDirection), 1.0f);
    if (spaceKey && !controlKey) {
        targetSpeed *= runSpeed;
        _characterState = CharacterState::Running;
        runCharacter = true;
    } else if (altKey) {
        targetSpeed *= walkSpeed;
        _characterState = CharacterState::Walking;
        runCharacter = false;
    } else if (now - walkTimeStart > trotAfterSeconds) {
        targetSpeed *= trotSpeed;
        _characterState = CharacterState::Trotting;
        runCharacter = false;
    }
    moveSpeed = eng::math::Lerp(moveSpeed, targetSpeed, speedSmoothing * dt);
    // Slow motion keeps restarting the trot clock: with walkSpeed 2, the three seconds count from
    // when the speed last was under 0.6 m/s.
    if (moveSpeed < walkSpeed * 0.3f) walkTimeStart = now;
}

void ThirdPersonShooter::ApplyGravity(float dt) {
    if (jumping && !jumpingReachedApex && verticalSpeed <= 0.0f) {
        jumpingReachedApex = true;
        _characterState = CharacterState::Falling;
    }
    verticalSpeed = IsGrounded() ? 0.0f : verticalSpeed - gravity * dt;
}

void ThirdPersonShooter::ApplyJumping(float now) {
    if (now < lastJumpTime + jumpRepeatTime || !IsGrounded() || !canJump) return;
    // A press stays good for jumpTimeout, so one made 0.1 s before touchdown still jumps on
    // landing.
    if (now >= lastJumpButtonTime + jumpTimeout) return;
    verticalSpeed = CalculateJumpVerticalSpeed(jumpHeight, gravity);
    jumping = true;
    jumpingReachedApex = false;
    lastJumpTime = now;
    lastJumpStartHeight = transform().position().y;
    // Uses up the press; a time this far back has expired, so one press gives one jump.
    lastJumpButtonTime = -10.0f;
    _characterState = CharacterState::Jumping;
    if (m_JumpSound && m_AudioSource.Get()) m_AudioSource->PlayOneShot(m_JumpSound);
}

void ThirdPersonShooter::Fade(const eng::AnimationClipPtr& clip) {
    if (clip && _animation.Get()) _animation->CrossFade(clip->name);
}

void ThirdPersonShooter::PlayLanding() {
    eng::AnimationPlayer* player = _animation.Get();
    eng::AnimationState* s = player && landAnimation ? player->GetState(landAnimation->name) : nullptr;
    if (!s || s->length() <= 0.0f) return;
    // A landing soon after the last one starts the clip again instead of holding its end.
    s->time = 0.0f;
    // The floor keeps the division below finite. A 0.8 s clip at speed 2 leaves 0.4 s to play.
    s->speed = std::max(landAnimationSpeed, 0.01f);
    s->wrapMode = eng::WrapMode::ClampForever;
    player->CrossFade(s->name, 0.1f);
    landingTimeLeft = s->length() / s->speed;
}

void ThirdPersonShooter::Animate(float dt) {
    eng::AnimationPlayer* player = _animation.Get();
    if (!player) return;
    auto state = [player](const eng::AnimationClipPtr& clip) {
        return clip ? player->GetState(clip->name) : nullptr;
    };
    // Only standing still keeps the landing clip; every other branch cuts it short.
    const float landingLeft = landingTimeLeft - dt;
    landingTimeLeft = 0.0f;
    if (!IsGrounded() && verticalSpeed < -0.1f) {
        // Grows by 2 per second, so the fall clip starts after about 0.25 s of falling and small
        // steps down do not trigger it.
        fallCounter += 2.0f * dt;
    } else {
        fallCounter = 0.0f;
    }
    if (fallCounter > 0.5f) {
        _characterState = CharacterState::Falling;
        if (eng::AnimationState* s = state(fallAnimation)) s->wrapMode = eng::WrapMode::Loop;
        Fade(fallAnimation);
        return;
    }
    if (_characterState == CharacterState::Jumping) {
        if (jumpingReachedApex) return;
        if (eng::AnimationState* s = state(jumpPoseAnimation)) {
            s->speed = jumpAnimationSpeed;
            s->wrapMode = eng::WrapMode::ClampForever;
        }
        Fade(jumpPoseAnimation);
        return;
    }
    if (controlKey) {
        _characterState = CharacterState::Crouching;
        const eng::AnimationClipPtr& clip = isMoving ? crouchRunAnimation : crouchAnimation;
        if (eng::AnimationState* s = state(clip)) s->wrapMode = eng::WrapMode::Loop;
        Fade(clip);
        return;
    }
    const eng::CharacterMover* mover = controller.Get();
    const eng::Vec3 velocity = mover ? mover->velocity() : eng::Vec3(0.0f);
    // Tests the mover's measured velocity, not the input: under 0.1 m/s counts as standing, so
    // pushing against a wall shows the idle clip.
    if (glm::dot(velocity, velocity) < 0.01f) {
        _characterState = CharacterState::Idle;
        if (landingLeft > 0.0f) {
            landingTimeLeft = landingLeft;
            return;
        }
        Fade(idleAnimation);
        return;
    }
    const float speed = glm::length(velocity);
    auto play = [&](const eng::AnimationClipPtr& clip, float cap) {
        // Playback follows the actual speed up to the cap: a walk at 0.4 m/s plays at 0.4, one at
        // 2 m/s at the default 0.75.
        if (eng::AnimationState* s = state(clip)) s->speed = std::min(speed, cap);
        Fade(clip);
    };
    switch (_characterState) {
        case CharacterState::Walking:
            play(walkAnimation, walkMaxAnimationSpeed);
            break;
        case CharacterState::Trotting:
            play(runAnimation, runMaxAnimationSpeed);
            break;
        case CharacterState::Running:
            play(sprintAnimation, sprintMaxAnimationSpeed);
            break;
        default:
            break;
    }
}

}  // namespace game
