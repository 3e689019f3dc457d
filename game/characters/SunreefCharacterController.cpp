/*
 * Turns raw input into one mover step and one clip choice per frame. OnStart registers the clips,
 * and frames do nothing until it has succeeded. OnFrame then works out heading, turn, speed and
 * vertical velocity in that order, since each step uses the ones before it. Ground contact is read
 * once, ahead of the move, so jump, gravity and clip choice in a frame all rest on the contact
 * left by the previous move.
 */
#include "game/characters/SunreefCharacterController.h"

#include <cmath>
#include <limits>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterMover.h"

namespace game {

void SunreefCharacterController::OnStart() {
    eng::AnimationPlayer* player = anim.Get();
    if (!player || !controller.Get()) {
        eng::Log::Error("Missing vital components on " + object().name);
        return;
    }
    struct Entry {
        const char* name;
        eng::AnimationClipPtr clip;
        eng::WrapMode wrap;
        int layer;
    };
    const Entry entries[] = {
        {"idle", idleAnimation, eng::WrapMode::Loop, 0},
        {"walk", walkAnimation, eng::WrapMode::Loop, 0},
        {"run", runAnimation, eng::WrapMode::Loop, 0},
        {"sprint", sprintAnimation, eng::WrapMode::Loop, 0},
        {"jump", jumpAnimation, eng::WrapMode::Once, 1},
        {"fall", fallAnimation, eng::WrapMode::Loop, 1},
        {"crouch_idle", crouchIdleAnimation, eng::WrapMode::Loop, 0},
        {"crouch_run", crouchRunAnimation, eng::WrapMode::Loop, 0},
    };
    for (const Entry& e : entries) {
        if (eng::AnimationState* s = player->AddClip(e.clip, e.name)) {
            s->wrapMode = e.wrap;
            s->layer = e.layer;
        }
    }
    if (player->HasState("idle")) player->Play("idle");
    // Set last, so a start that returned early for a missing player or mover leaves OnFrame doing
    // nothing.
    ready_ = true;
}

void SunreefCharacterController::PlayAnimation(const std::string& name) {
    eng::AnimationPlayer* player = anim.Get();
    // Asking for the current name again ends here, so OnFrame can request a clip every frame
    // without restarting its fade. A name without a state leaves the recorded name unchanged.
    if (!player || name == _currentAnimName || !player->HasState(name)) return;
    player->CrossFade(name, 0.2f);
    // A clip of the base layer ends the airborne clips lying over it; left alone, a looping
    // fall would cover every later clip.
    if (eng::AnimationState* s = player->GetState(name); s && s->layer == 0) {
        for (const char* upper : {"jump", "fall"}) player->Blend(upper, 0.0f, 0.2f);
    }
    _currentAnimName = name;
}

void SunreefCharacterController::OnFrame() {
    eng::CharacterMover* mover = controller.Get();
    const eng::Input* input = engine().FindModule<eng::Input>();
    if (!ready_ || !mover || !input) return;
    const float dt = engine().time.frameTime;
    _isGrounded = mover->isGrounded();

    const float h = input->GetAxisRaw("Horizontal"), v = input->GetAxisRaw("Vertical");
    eng::Vec3 direction(h, 0.0f, v);
    const float length = glm::length(direction);
    // Diagonal input (1, 1) has length 1.41 and becomes (0.71, 0.71), so it is no faster than
    // straight input. The near-zero case avoids dividing by zero.
    direction = length < 1e-5f ? eng::Vec3(0.0f) : direction / length;
    if (input->GetKeyDown("left ctrl")) _isCrouching = !_isCrouching;
    _isSprinting = input->GetKey("left shift") && v > 0.0f && !_isCrouching;

    if (glm::length(direction) >= 0.1f) {
        const float cameraYaw = cameraTransform.Get() ? cameraTransform->transform().eulerDegrees().y : 0.0f;
        // Measured from forward toward right: right input alone gives 90 degrees, and a camera yaw
        // of 30 makes it 120.
        _targetRotation = std::atan2(direction.x, direction.z) * eng::math::RAD2DEG + cameraYaw;
        _moveDirection = eng::AngleAxis(_targetRotation, eng::kUp) * eng::kForward;
    } else {
        _moveDirection = eng::Vec3(0.0f);
    }
    if (input->GetKeyDown("space") && _isGrounded && !_isCrouching) {
        // Take-off speed is the root of 2gh: 7 * -2 * -20 = 280 gives about 16.7 m/s. The clamp
        // keeps a positive gravity from yielding NaN.
        _verticalVelocity = std::sqrt(std::max(jumpHeight * -2.0f * gravity, 0.0f));
        PlayAnimation("jump");
    }
    const bool moving = glm::length(_moveDirection) > 0.1f;
    if (moving) {
        const float yaw = transform().eulerDegrees().y;
        // The goal may pass 360 so that the damping takes the short way: yaw 350 and target 10
        // give a delta of 20 and a goal of 370.
        const float goal = yaw + eng::math::DeltaAngle(yaw, _targetRotation);
        const float turned = eng::math::SmoothDamp(yaw, goal, _rotationVelocity, turnSmoothTime,
                                                   std::numeric_limits<float>::infinity(), dt);
        transform().SetRotation(eng::AngleAxis(turned, eng::kUp));
    }
    const float speed =
        moving ? (_isCrouching ? crouchSpeed : (_isSprinting ? sprintSpeed : runSpeed)) : 0.0f;
    // A small steady fall keeps the mover pressed to the ground and stops fall speed building up
    // there. A fresh jump is positive, so it takes the other branch.
    if (_isGrounded && _verticalVelocity < 0.0f) {
        _verticalVelocity = -2.0f;
    } else {
        _verticalVelocity += gravity * dt;
    }
    mover->Move(eng::Vec3(speed * _moveDirection.x, _verticalVelocity, speed * _moveDirection.z) * dt);

    if (_isGrounded) {
        if (!moving) {
            PlayAnimation(_isCrouching ? "crouch_idle" : "idle");
        } else {
            PlayAnimation(_isCrouching ? "crouch_run" : (_isSprinting ? "sprint" : "run"));
        }
    } else {
        PlayAnimation(_verticalVelocity > 0.0f ? "jump" : "fall");
    }
}

}  // namespace game
