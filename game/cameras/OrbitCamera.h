#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class SceneObject;
}  // namespace eng

namespace game {

class MainManager;

// The 360 view: the camera circles the car at a steady rate, always facing it, at a set
// distance and height. A drag (touch) or the mouse with the right button held pushes it round
// the circle, and the circling waits a moment after the player lets go. The circle is held in
// world yaw, so the car turns under it and the camera does not swing with every steer.
class OrbitCamera : public eng::Component {
  public:
    eng::Ref<MainManager> mainManager;
    eng::Ref<eng::SceneObject> targetTransform;  // the car (tag "Player")
    eng::Ref<eng::SceneObject> cameraTransform;  // the camera's object (this object when empty)
    float distance = 9.0f;                       // m from the car, measured flat
    float height = 2.5f;                         // m above the car's origin
    float lookHeight = 0.8f;                     // m above the car's origin the camera faces
    float orbitSpeed = 24.0f;       // degrees per second, positive turns right (clockwise seen from above)
    float rotationAxisSpeed = 750;  // degrees per unit of look input, scaled by the physics step
    float resumeDelay = 2.0f;       // seconds after the last look input before circling again
    float orbitAngle = 0.0f;        // world yaw of the camera seen from the car, degrees

    // Advances the circle by dt seconds with the player's yaw input (degrees) of this frame.
    void Advance(float dt, float lookDegrees);
    // Puts the camera on the circle around the car and turns it to face the car.
    void Place();

    void OnEnable() override;
    void OnLateFrame() override;

  private:
    void LinkUp();
    float LookInput() const;
    float idleSeconds_ = 0.0f;
};

}  // namespace game
