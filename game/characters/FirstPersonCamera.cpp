/*
 * Accumulates look input into two target rotations, yaw for the character and pitch for the
 * camera, then applies them directly or eases towards them. Init must copy the current rotations
 * first; otherwise the targets start at identity and the first look would turn both objects there.
 * LookRotation reads fresh input itself, so callers need no separate ReadInput call.
 */
#include "game/characters/FirstPersonCamera.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "game/controls/TouchInputController.h"
#include "game/driving/MainManager.h"

namespace game {

eng::Quat ClampRotationAroundXAxis(const eng::Quat& qIn, float minimum, float maximum) {
    // q and -q are the same rotation; with w >= 0 the half angle lies in [-90, 90] degrees.
    eng::Quat q = qIn.w < 0.0f ? -qIn : qIn;
    // For a pure pitch, x is the sine and w the cosine of the half angle: x = 0.5 and w = 0.866
    // give 60 degrees, which limits of -50..50 reduce to 50.
    const float angle = 2.0f * std::atan2(q.x, q.w) * eng::math::RAD2DEG;
    const float clamped = eng::math::Clamp(angle, minimum, maximum);
    if (q.w > 1e-6f) {
        q.x /= q.w;
        q.y /= q.w;
        q.z /= q.w;
    } else {
        // Half a turn about some axis: drop the parts that need the division.
        q.y = q.z = 0.0f;
    }
    q.w = 1.0f;
    // With w scaled to 1, x is the tangent of half the pitch, so 50 degrees gives tan(25) = 0.466.
    // Normalizing then restores unit length.
    q.x = std::tan(0.5f * clamped * eng::math::DEG2RAD);
    return glm::normalize(q);
}

void FirstPersonCamera::Init(eng::Transform& character, eng::Transform& camera) {
    m_CharacterTargetRot = character.localRotation();
    m_CameraTargetRot = camera.localRotation();
}

void FirstPersonCamera::ReadInput() {
    MainManager* m = mainManager.Get();
    const eng::Input* input = engine().FindModule<eng::Input>();
    if (m && m->mobileController) {
        const TouchInputController* touch = m->touchManager.Get();
        mouseX = touch ? touch->GetTouchAxis("Mouse X") : 0.0f;
        mouseY = touch ? touch->GetTouchAxis("Mouse Y") : 0.0f;
        escapeKey = leftMouseKey = false;
        // LookRotation ignores look input unless this flag is set, and touch has no button to
        // hold.
        rightMouseKey = true;
        return;
    }
    mouseX = input ? input->GetAxis("Mouse X") : 0.0f;
    mouseY = input ? input->GetAxis("Mouse Y") : 0.0f;
    leftMouseKey = input && input->GetMouseButton(0);
    rightMouseKey = input && input->GetMouseButton(1);
    escapeKey = input && input->GetKeyUp("escape");
}

void FirstPersonCamera::LookRotation(eng::Transform& character, eng::Transform& camera) {
    ReadInput();
    const float yaw = rightMouseKey ? mouseX * sensitivity : 0.0f;
    const float pitch = rightMouseKey ? mouseY * sensitivity : 0.0f;
    m_CharacterTargetRot = m_CharacterTargetRot * eng::AngleAxis(yaw, eng::kUp);
    m_CameraTargetRot = m_CameraTargetRot * eng::AngleAxis(-pitch, eng::kRight);
    // Limiting the stored target stops it winding past the limit, so reversing the input takes
    // effect at once.
    if (clampRotaion) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);
    if (smoothRotation) {
        // At 60 frames per second the default rate gives t = 5 / 60, about 8% of the remaining
        // turn per frame.
        const float t = smoothTime * engine().time.frameTime;
        character.SetLocalRotation(eng::Slerp(character.localRotation(), m_CharacterTargetRot, t));
        camera.SetLocalRotation(eng::Slerp(camera.localRotation(), m_CameraTargetRot, t));
    } else {
        character.SetLocalRotation(m_CharacterTargetRot);
        camera.SetLocalRotation(m_CameraTargetRot);
    }
    UpdateCursorLock();
}

void FirstPersonCamera::UpdateCursorLock() {
    if (escapeKey) {
        m_cursorIsLocked = false;
    } else if (leftMouseKey) {
        m_cursorIsLocked = true;
    }
}

}  // namespace game
