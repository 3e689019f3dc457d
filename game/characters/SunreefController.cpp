/*
 * Keeps one velocity across frames and feeds it to the mover. While grounded, OnFrame rebuilds its
 * horizontal part from input and the camera and may start a jump; in the air only gravity changes
 * it. Fade and PlayNow record the clip name that WalkerState reports.
 */
#include "game/characters/SunreefController.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterMover.h"
#include "engine/render/Camera.h"

namespace game {

bool SunreefController::WalkerGrounded() const {
    const eng::CharacterMover* mover = _controller.Get();
    return mover && mover->isGrounded();
}

void SunreefController::OnStart() {
    _controller = GetComponent<eng::CharacterMover>();
    // A camera assigned beforehand wins; the main camera is only the fallback.
    if (eng::Camera* cam = eng::Camera::main(engine()); cam && !_camTransform.Get())
        _camTransform = &cam->object();
    if (eng::AnimationPlayer* player = _anim.Get()) {
        if (eng::AnimationState* jump = player->GetState(jumpAnim)) jump->wrapMode = eng::WrapMode::Once;
    }
}

void SunreefController::Fade(const std::string& name) {
    // The name is recorded only when the player accepts the fade, so a refused clip leaves the
    // reported state as it was.
    if (eng::AnimationPlayer* player = _anim.Get(); player && player->CrossFade(name)) clip_ = name;
}

void SunreefController::PlayNow(const std::string& name) {
    if (eng::AnimationPlayer* player = _anim.Get(); player && player->Play(name)) clip_ = name;
}

void SunreefController::OnFrame() {
    eng::CharacterMover* mover = _controller.Get();
    const eng::Input* input = engine().FindModule<eng::Input>();
    if (!mover || !input) return;
    const float dt = engine().time.frameTime;
    const float h = input->GetAxis("Horizontal"), v = input->GetAxis("Vertical");
    if (input->GetKeyDown("c")) _isCrouching = !_isCrouching;
    float speed = input->GetKey("left shift") ? runSpeed : walkSpeed;
    if (_isCrouching) speed *= 0.5f;

    if (mover->isGrounded()) {
        eng::Vec3 forward = eng::kForward, right = eng::kRight;
        if (const eng::SceneObject* cam = _camTransform.Get()) {
            const eng::Vec3 f = cam->transform().forward(), r = cam->transform().right();
            // Dropping the height before normalizing keeps a camera that looks down from slowing
            // the walk or tilting the figure.
            forward = eng::Normalized({f.x, 0.0f, f.z});
            right = eng::Normalized({r.x, 0.0f, r.z});
        }
        const eng::Vec3 direction = eng::Normalized(v * forward + h * right);
        if (glm::dot(direction, direction) > 0.0f) {
            const eng::Quat look = eng::LookRotation(direction);
            // The fraction applies to the angle still left: at 0.02 s and speed 10 each frame
            // covers a fifth of it, so the turn eases out.
            transform().SetRotation(eng::Slerp(transform().rotation(), look, dt * rotationSpeed));
            _moveDirection.x = direction.x * speed;
            _moveDirection.z = direction.z * speed;
            Fade(_isCrouching ? crouchAnim : (speed >= runSpeed ? runAnim : walkAnim));
        } else {
            _moveDirection = eng::Vec3(0.0f);
            Fade(_isCrouching ? crouchAnim : idleAnim);
        }
        // Comes after the steering branches because standing still zeroes the whole velocity,
        // which would erase the take-off speed, and because their fade would replace the jump
        // clip.
        if (input->GetKeyDown("space") && !_isCrouching) {
            _moveDirection.y = jumpSpeed;
            PlayNow(jumpAnim);
        }
    }
    _moveDirection.y -= gravity * dt;
    mover->Move(_moveDirection * dt);
}

}  // namespace game
