#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class SceneObject;
class Transform;
}  // namespace eng

namespace game {

// The orbit camera of a third-person walker: it circles a pivot on the target at `distance`,
// turned by the mouse with the right button held, by the horizontal axis and zoomed by the
// wheel. It also carries a first-person look (left button) that manages the desktop cursor:
// the cursor is locked and hidden exactly while m_cursorIsLocked is set.
class CharacterCameraController : public eng::Component {
  public:
    bool thirdPerson = true;
    bool smooth = false;
    bool lockCursor = true;
    bool clampRotation = true;
    float mouseX = 0.0f, mouseY = 0.0f, horizontal = 0.0f, scrollWheel = 0.0f;
    bool escapeKey = false, leftMouseKey = false, rightMouseKey = false;
    eng::Ref<eng::SceneObject> target;
    eng::Vec3 thirdPersonOffset{0.0f};  // pivot above the target's origin, m
    float distance = 3.5f;              // m
    float minDistance = 1.5f;
    float maxDistance = 6.0f;
    float orbitSpeed = 120.0f;
    float mouseSensitivity = 3.0f;
    float scrollSensitivity = 2.0f;
    float minPitch = -20.0f;  // degrees
    float maxPitch = 60.0f;
    float yaw = 0.0f, pitch = 0.0f;  // degrees
    float XSensitivity = 2.0f;
    float YSensitivity = 2.0f;
    float MinimumX = -50.0f;
    float MaximumX = 50.0f;
    float smoothTime = 5.0f;
    eng::Quat m_CharacterTargetRot{1, 0, 0, 0};
    eng::Quat m_CameraTargetRot{1, 0, 0, 0};
    bool m_cursorIsLocked = true;

    void Init(eng::Transform& character, eng::Transform& camera);
    void LookRotation(eng::Transform& character, eng::Transform& camera);
    // false also unlocks and shows the desktop cursor at once.
    void SetCursorLock(bool value);
    void UpdateCursorLock();
    eng::Quat ClampRotationAroundXAxis(const eng::Quat& q) const;

    void OnStart() override;
    void OnFrame() override;
    void OnLateFrame() override;
    // The cursor is handed back when the walker's camera goes away.
    void OnDisable() override;

  private:
    void ApplyCursor(bool locked);
};

}  // namespace game
