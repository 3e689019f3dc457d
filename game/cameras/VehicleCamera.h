#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Rect.h"

namespace eng {
class Camera;
class RigidBody;
class SceneObject;
}  // namespace eng

namespace game {

class MainManager;
class VehicleController;

// The third-person camera that chases the player's car. Fixed-axis: behind the car at a set
// distance, turning with the car's heading with a lag and looking just above it. Free-axis: it
// orbits the car under the player's drag or right-mouse look. In both the view widens and
// backs off with speed, a boost widens it further, a pinch or the mouse wheel zooms, it rolls
// a little with the car's slide, and Q, E and B look sideways or back.
class VehicleCamera : public eng::Component {
  public:
    eng::Ref<VehicleController> vehicleController;
    eng::Ref<eng::SceneObject> followTarget;     // the car's follow point (tag "Follow")
    eng::Ref<eng::SceneObject> targetTransform;  // the car itself (tag "Player")
    eng::Ref<eng::RigidBody> carRigidbody;
    eng::Ref<eng::SceneObject> carTransform;
    bool enableFreeAxis = false;
    bool enableTiltEffect = true;
    bool enableSpeedBasedDistance = true;
    bool enableSpeedBasedRotation = true;
    bool enableCompactMode = false;
    eng::Ref<MainManager> mainManager;
    eng::Ref<eng::SceneObject> cameraTransform;  // object of the camera whose field of view is set
    float baseDistance = 10.0f;                  // working distance behind the follow point, m
    float cameraElevation = 1.0f;       // look-at height (fixed-axis, m) or extra pitch (free-axis, degrees)
    float cameraHeight = 5.0f;          // m above the follow point
    float heightSmoothingSpeed = 2.0f;  // 1/s
    float rotationSmoothingSpeed = 3.0f;   // 1/s
    float rotationAxisSpeed = 750.0f;      // degrees per unit of look input
    float speedDistanceMultiplier = 1.0f;  // extra distance at full speed, m
    float compactMinOffset = 1.0f;
    float compactMaxOffset = 1.25f;
    bool isZooming = false;
    float currentTiltAngle = 0.0f;  // degrees
    float timeDeltaTime = 0.0f;     // seconds used by the rotation smoothing this frame
    float boostFieldOfView = 0.0f;  // degrees, 0..5
    float zoomOffset = 0.0f;        // m, -5..10
    float mouseXRotation = 0.0f;    // degrees of pitch, -20..80 (free-axis)
    float mouseYRotation = 0.0f;    // degrees of yaw (free-axis)
    eng::Rect middleScreenArea;     // pixels; the pinch works inside it
    float targetRotationX = 0.0f, targetRotationY = 0.0f;
    float currentRotationX = 0.0f, currentRotationY = 0.0f;
    float currentCameraHeight = 0.0f, targetCameraHeight = 0.0f;

    static constexpr float ZOOM_MIN = -5.0f, ZOOM_MAX = 10.0f;
    static constexpr float PITCH_MIN = -20.0f, PITCH_MAX = 80.0f;
    static constexpr float ROLL_LIMIT = 10.0f;

    // Angle from current to target along the shorter arc, in (-180, 180].
    static float ShortArcDelta(float current, float target);

    // One physics step of the speed framing: boost widening, field of view, yaw smoothing rate
    // and working distance, from the car's speed (car units), top speed, own camera distance
    // (m) and boost key. dt in seconds.
    void UpdateFraming(float carSpeed, float maxSpeed, float carBaseDistance, bool boostKey, float dt);
    // One step of the roll toward the car's sideways velocity (m/s in the car's frame).
    void UpdateTilt(float localSidewaysVelocity, float dt);
    // Two-finger pinch: positions and their movement since the last frame, in pixels. Returns
    // whether the pinch counted (both fingers in the central area of a W x H screen).
    bool ApplyPinch(const eng::Vec2& p0, const eng::Vec2& d0, const eng::Vec2& p1, const eng::Vec2& d1,
                    float screenW, float screenH);
    void ApplyScroll(float wheel);
    // The field of view the camera shows, degrees (nullptr camera: none yet).
    eng::Camera* ViewCamera() const;

    void OnStart() override;
    void OnPhysicsStep() override;
    void OnLateFrame() override;
    void OnDisable() override;

  private:
    void LinkUp();
    void ZoomInput();
    void LookKeys(float followYaw);
    void FixedAxisUpdate(float dt);
    void FreeAxisUpdate(float dt);
    void ApplyRoll();
    bool Mobile() const;
};

}  // namespace game
