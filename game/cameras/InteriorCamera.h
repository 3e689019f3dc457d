#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Camera;
class SceneObject;
}  // namespace eng

namespace game {

class MainManager;
class VehicleController;

// The driver's-seat view. The camera hangs under the car's interior point (tag "Interior"),
// pitched once by the car's stored body angle; the view turns toward the steering, the player
// looks around within limits by dragging (touch) or with the right mouse button held, R
// centres the look, Q and E swing the head far round, and the head leans and turns with the
// car's sideways slide. The field of view widens with speed and boost.
class InteriorCamera : public eng::Component {
  public:
    eng::Ref<eng::SceneObject> targetTransform;    // the car (its rigid body gives the slide)
    eng::Ref<eng::SceneObject> interiorTransform;  // head point inside the car
    eng::Ref<eng::SceneObject> chassisTransform;   // the body whose roll the head follows
    eng::Ref<VehicleController> vehicleController;
    bool enableLookAhead = true;
    bool enableTiltEffect = true;
    bool enableSpeedBasedFOV = true;
    eng::Ref<MainManager> mainManager;
    eng::Ref<eng::SceneObject> cameraTransform;  // the camera object (empty: this object)
    float mouseSensitivity = 4.0f;               // degrees per unit of look input
    float maxVerticalAngle = 60.0f;              // limit of the yaw offset, degrees
    float maxHorizontalAngle = 60.0f;            // limit of the pitch offset, degrees
    float lookAheadSpeed = 5.0f;                 // smoothing rate, 1/s
    float lookAheadAmount = 15.0f;               // yaw at full steering input, degrees
    float currentLookAheadY = 0.0f;              // degrees
    float boostFieldOfView = 0.0f;               // degrees, 0..5
    float initialFieldOfView = 0.0f;             // degrees, the camera's own before the first frame
    float mouseX = 0.0f, mouseY = 0.0f;          // look input of this frame
    float mouseXRotation = 0.0f;                 // player pitch offset, degrees
    float mouseYRotation = 0.0f;                 // player yaw offset, degrees

    static constexpr float FOV_STILL = 65.0f, FOV_FULL_SPEED = 70.0f;  // degrees
    static constexpr float BOOST_FOV_RATE = 10.0f;                     // degrees per second
    static constexpr float BOOST_FOV_MAX = 5.0f;
    static constexpr float HEAD_SWING = 250.0f;       // yaw of the Q and E swing, degrees
    static constexpr float SLIDE_YAW_LIMIT = 5.0f;    // head turn with the slide, degrees
    static constexpr float SLIDE_ROLL_LIMIT = 15.0f;  // head lean with the slide, degrees
    static constexpr float HEAD_FOLLOW_RATE = 5.0f;   // 1/s, the head toward the car's rotation
    static constexpr float HEAD_GOAL_RATE = 3.0f;     // 1/s, the head toward its lean and turn

    // One physics step of the view width from the car's speed and top speed (car units) and
    // boost key. A top speed of zero leaves the field of view as it was.
    void UpdateFieldOfView(float carSpeed, float maxSpeed, bool boostKey, float dt);
    // Eases the look-ahead toward steerInput (-1..1) times lookAheadAmount; dt in seconds.
    void UpdateLookAhead(float steerInput, float dt);
    // Adds this frame's look input (mouseX, mouseY) to the offsets within their limits and
    // returns the camera's local rotation (pitch, yaw, 0) in degrees; reset then centres the
    // offsets for the next frame.
    eng::Vec3 ApplyLook(bool reset);
    // The head's local goal (0, yaw, roll) in degrees for a sideways slide in m/s (car axes)
    // with Q and E held; E wins when both are.
    eng::Vec3 HeadGoal(float slide, bool q, bool e) const;
    // Hangs the camera under the interior point the first time (local position 0, pitched by
    // the stored "Angle Vehicle " of the driven car: the stored "Vehicle" as the manager
    // accepts it). Returns whether it did so now.
    bool PlaceInSeat();
    // The camera the view settings go to (nullptr without one).
    eng::Camera* ViewCamera() const;

    void OnStart() override;
    void OnPhysicsStep() override;
    void OnLateFrame() override;
    void OnDisable() override;

  private:
    void LinkUp();
    void ReadLookInput();
    void MoveHead(float dt);
    eng::SceneObject* CameraObject() const;
};

}  // namespace game
