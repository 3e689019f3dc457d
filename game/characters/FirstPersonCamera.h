#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Transform;
}

namespace game {

class MainManager;

// Limits a rotation's pitch (its turn about the x axis) to minimum..maximum degrees, keeping
// its other parts. A rotation of half a turn (w near 0) is read by its angle rather than by
// dividing by w, so it clamps instead of blowing up.
eng::Quat ClampRotationAroundXAxis(const eng::Quat& q, float minimum, float maximum);

// The first-person look: yaw turns the walking body, pitch turns its head camera, the pitch
// is limited and the turn may be eased. Look input comes from the touch look axes on touch
// devices (always applied) and from the mouse on desktops (while the right button is held).
// The first-person walker calls Init once and LookRotation every frame.
class FirstPersonCamera : public eng::Component {
  public:
    bool lockCursor = true;
    bool clampRotaion = true;
    bool smoothRotation = false;
    float sensitivity = 2.0f;  // degrees per unit of look input
    float MinimumX = -50.0f;   // degrees of pitch
    float MaximumX = 50.0f;
    float smoothTime = 5.0f;  // easing rate, 1/s
    eng::Ref<MainManager> mainManager;
    bool leftMouseKey = false, rightMouseKey = false, escapeKey = false;
    float mouseX = 0.0f, mouseY = 0.0f;
    eng::Quat m_CharacterTargetRot{1, 0, 0, 0};
    eng::Quat m_CameraTargetRot{1, 0, 0, 0};
    bool m_cursorIsLocked = true;

    void Init(eng::Transform& character, eng::Transform& camera);
    // Reads this frame's look input and turns the character and the camera.
    void LookRotation(eng::Transform& character, eng::Transform& camera);
    void SetCursorLock(bool value) { lockCursor = value; }
    // Escape released unlocks, a held left button locks.
    void UpdateCursorLock();
    eng::Quat ClampRotationAroundXAxis(const eng::Quat& q) const {
        return game::ClampRotationAroundXAxis(q, MinimumX, MaximumX);
    }
    void ReadInput();
};

}  // namespace game
