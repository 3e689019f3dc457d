/*
 * Input is sampled once a frame in OnFrame into the fields, and OnLateFrame turns those samples
 * into yaw, pitch and distance, then places the camera around the target. LookRotation works from
 * the same samples but turns a character and a camera handed to it. Init has to run before it, or
 * the stored target rotations start from identity and not from the present pose. Cursor changes go
 * through ApplyCursor, which keeps lock and visibility opposite.
 */
#include "game/characters/CharacterCameraController.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "game/characters/FirstPersonCamera.h"

namespace game {

void CharacterCameraController::OnStart() {
    if (!thirdPerson) return;
    float own = transform().eulerDegrees().y;
    // A heading in the upper half turn is taken as negative, so 350 becomes -10 and yaw starts
    // near zero.
    yaw = own > 180.0f ? own - 360.0f : own;
    pitch = 7.0f;
}

void CharacterCameraController::OnFrame() {
    const eng::Input* input = engine().FindModule<eng::Input>();
    if (!input) return;
    mouseX = input->GetAxis("Mouse X");
    mouseY = input->GetAxis("Mouse Y");
    horizontal = input->GetAxis("Horizontal");
    scrollWheel = input->GetAxis("Mouse ScrollWheel");
    escapeKey = input->GetKeyUp("escape");
    leftMouseKey = input->GetMouseButton(0);
    rightMouseKey = input->GetMouseButton(1);
}

void CharacterCameraController::OnLateFrame() {
    eng::SceneObject* t = target.Get();
    if (!thirdPerson || !t) return;
    const float dt = engine().time.frameTime;
    if (rightMouseKey) {
        // With the defaults one unit of mouse input turns 3 * 120 = 360 degrees per second: 7.2
        // degrees in a 0.02 s frame.
        yaw += mouseX * mouseSensitivity * dt * orbitSpeed;
        pitch -= mouseY * mouseSensitivity * dt * orbitSpeed;
    }
    yaw += horizontal * 0.45f * dt * orbitSpeed;
    // Clamped before the wheel and placement steps, so input pushed past a limit is not stored and
    // reversing the mouse responds at once.
    pitch = eng::math::Clamp(pitch, minPitch, maxPitch);
    if (std::fabs(scrollWheel) > 0.001f) {
        distance = eng::math::Clamp(distance - scrollWheel * scrollSensitivity, minDistance, maxDistance);
    }
    const eng::Vec3 pivot = t->transform().position() + thirdPersonOffset;
    const eng::Quat orbit = eng::QuatFromEuler({pitch, yaw, 0.0f});
    // The camera backs away from the pivot along the orbit's own forward, so distance is the exact
    // radius.
    transform().SetPosition(pivot - orbit * eng::kForward * distance);
    transform().LookAt(pivot);
}

void CharacterCameraController::Init(eng::Transform& character, eng::Transform& camera) {
    m_CharacterTargetRot = character.localRotation();
    m_CameraTargetRot = camera.localRotation();
}

eng::Quat CharacterCameraController::ClampRotationAroundXAxis(const eng::Quat& q) const {
    return game::ClampRotationAroundXAxis(q, MinimumX, MaximumX);
}

void CharacterCameraController::LookRotation(eng::Transform& character, eng::Transform& camera) {
    const float yawTurn = leftMouseKey ? mouseX * XSensitivity : 0.0f;
    const float pitchTurn = leftMouseKey ? mouseY * YSensitivity : 0.0f;
    // Yaw goes to the character and pitch to the camera, so looking up never tilts the body.
    m_CharacterTargetRot = m_CharacterTargetRot * eng::AngleAxis(yawTurn, eng::kUp);
    m_CameraTargetRot = m_CameraTargetRot * eng::AngleAxis(-pitchTurn, eng::kRight);
    if (clampRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);
    if (smooth) {
        // This is a fraction of the remaining turn, so a larger smoothTime is quicker: 5 at 0.02 s
        // covers a tenth.
        const float s = smoothTime * engine().time.frameTime;
        character.SetLocalRotation(eng::Slerp(character.localRotation(), m_CharacterTargetRot, s));
        camera.SetLocalRotation(eng::Slerp(camera.localRotation(), m_CameraTargetRot, s));
    } else {
        character.SetLocalRotation(m_CharacterTargetRot);
        camera.SetLocalRotation(m_CameraTargetRot);
    }
    if (lockCursor) UpdateCursorLock();
}

void CharacterCameraController::SetCursorLock(bool value) {
    lockCursor = value;
    if (!value) {
        // Cleared here because LookRotation no longer calls UpdateCursorLock once lockCursor is
        // false.
        m_cursorIsLocked = false;
        ApplyCursor(false);
    }
}

void CharacterCameraController::UpdateCursorLock() {
    // Escape wins over a click in the same frame; with neither, the previous state is applied
    // again.
    if (escapeKey) {
        m_cursorIsLocked = false;
    } else if (leftMouseKey) {
        m_cursorIsLocked = true;
    }
    ApplyCursor(m_cursorIsLocked);
}

void CharacterCameraController::ApplyCursor(bool locked) {
    engine().screen.cursorLocked = locked;
    engine().screen.cursorVisible = !locked;
}

void CharacterCameraController::OnDisable() {
    if (engine().screen.cursorLocked) ApplyCursor(false);
}

}  // namespace game
