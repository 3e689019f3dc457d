/*
 * Moves the walker wholly in the frame update: a horizontal move along the camera-relative
 * heading, then a vertical one from _playerVelocity. Clips are registered by name in OnStart, and
 * later fades refer to them by that name. Fades requested later in a frame come after earlier
 * ones, so jump and fall follow the movement clips.
 */
#include "game/characters/KavrikSunreefZentroController.h"

#include <cmath>
#include <limits>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterMover.h"

namespace game {

void KavrikSunreefZentroController::OnStart() {
    eng::AnimationPlayer* player = anim.Get();
    if (!player) return;
    for (const eng::AnimationClipPtr& clip : {walkAnimation, runAnimation, sprintAnimation, idleAnimation,
                                              crouchIdleAnimation, crouchRunAnimation, fallAnimation}) {
        if (eng::AnimationState* s = clip ? player->AddClip(clip, clip->name) : nullptr) {
            s->wrapMode = eng::WrapMode::Loop;
        }
    }
    if (eng::AnimationState* s =
            jumpAnimation ? player->AddClip(jumpAnimation, jumpAnimation->name) : nullptr) {
        // The jump clip holds its last pose instead of looping, for flights longer than the clip.
        s->wrapMode = eng::WrapMode::ClampForever;
    }
    player->Stop();
}

void KavrikSunreefZentroController::Fade(const eng::AnimationClipPtr& clip, float seconds) {
    // The reported state changes only when the fade is accepted, so it keeps the last clip that
    // was.
    if (eng::AnimationPlayer* player = anim.Get(); player && clip && player->CrossFade(clip->name, seconds)) {
        clip_ = clip->name;
    }
}

void KavrikSunreefZentroController::OnFrame() {
    eng::CharacterMover* mover = controller.Get();
    const eng::Input* input = engine().FindModule<eng::Input>();
    if (!mover || !input) return;
    const float dt = engine().time.frameTime;
    _isGrounded = mover->isGrounded();
    // A small downward speed keeps the mover pressed to the ground and stops gravity building up
    // while it stands.
    if (_isGrounded && _playerVelocity.y < 0.0f) _playerVelocity.y = -2.0f;

    const float h = input->GetAxisRaw("Horizontal"), v = input->GetAxisRaw("Vertical");
    const eng::Vec3 direction = eng::Normalized({h, 0.0f, v});
    const bool crouching = input->GetKey("c");
    const bool sprinting = input->GetKey("left shift");

    if (glm::length(direction) >= 0.1f) {
        const float cameraYaw = cameraTransform.Get() ? cameraTransform->transform().eulerDegrees().y : 0.0f;
        // Stick right is atan2(1, 0) = 90 degrees; a camera yaw of 30 makes the target 120.
        _targetRotation = std::atan2(direction.x, direction.z) * eng::math::RAD2DEG + cameraYaw;
        const float yaw = transform().eulerDegrees().y;
        // Takes the short way round: from yaw 350 to target 10 the goal is 370, a turn of 20
        // degrees instead of 340 back.
        const float goal = yaw + eng::math::DeltaAngle(yaw, _targetRotation);
        const float turned = eng::math::SmoothDamp(yaw, goal, _rotationVelocity, rotationSmoothing,
                                                   std::numeric_limits<float>::infinity(), dt);
        transform().SetRotation(eng::AngleAxis(turned, eng::kUp));
        // Movement follows the target heading at once, while the body's visible turn lags behind
        // it.
        const eng::Vec3 heading = eng::AngleAxis(_targetRotation, eng::kUp) * eng::kForward;
        const float speed = crouching ? crouchSpeed : (sprinting ? sprintSpeed : runSpeed);
        mover->Move(heading * speed * dt);
        if (crouching) {
            Fade(crouchRunAnimation, 0.2f);
        } else if (sprinting) {
            Fade(sprintAnimation, 0.3f);
        } else {
            Fade(runAnimation, 0.25f);
        }
    } else if (crouching) {
        Fade(crouchIdleAnimation, 0.2f);
    } else if (_isGrounded) {
        Fade(idleAnimation, 0.2f);
    }

    if (input->GetKeyDown("space") && _isGrounded && !crouching) {
        // Take-off speed for a given height is sqrt(2 * g * h): 1.6 m at -20 gives sqrt(64) = 8
        // m/s. The max keeps the root valid if gravity is not negative.
        _playerVelocity.y = std::sqrt(std::max(jumpHeight * -2.0f * gravity, 0.0f));
        Fade(jumpAnimation, 0.1f);
    }
    _playerVelocity.y += gravity * dt;
    mover->Move(_playerVelocity * dt);
    // Grounding is asked again after the vertical move. An 8 m/s jump passes -2 about 0.5 s after
    // take-off, so the fall clip waits until the descent.
    if (!mover->isGrounded() && _playerVelocity.y < -2.0f) Fade(fallAnimation, 0.3f);
}

}  // namespace game
