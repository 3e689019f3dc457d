#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class SceneObject;
}  // namespace eng

namespace game {

class MainManager;
class VehicleController;

// The overhead tilt view: high above and a little behind the car, turning with its heading
// with a lag. Standing, it looks almost straight down on the car; with speed the view tilts
// forward toward the horizon and its aim moves ahead of the car, so there is room to see the
// road coming. The height stays the same while it tilts.
class OverheadCamera : public eng::Component {
  public:
    eng::Ref<MainManager> mainManager;
    eng::Ref<eng::SceneObject> targetTransform;  // the car (tag "Player")
    eng::Ref<VehicleController> vehicleController;
    eng::Ref<eng::SceneObject> cameraTransform;  // the camera's object (this object when empty)
    float height = 14.0f;                        // m above the car's origin
    float standingPitch = 70.0f;                 // degrees below the horizon, the car at rest
    float fullSpeedPitch = 50.0f;                // degrees below the horizon at top speed
    float leadDistance = 3.0f;      // m ahead the aim moves at top speed; more puts the car under the HUD
    float headingSmoothing = 2.0f;  // 1/s
    float tiltSmoothing = 1.5f;     // 1/s
    float currentPitch = 70.0f;     // degrees
    float currentYaw = 0.0f;        // degrees
    float currentLead = 0.0f;       // m

    // The share of top speed the car is going, 0..1 (a car without a top speed counts as standing).
    static float SpeedShare(float carSpeed, float maxSpeed);
    // One frame of dt seconds toward the car's yaw (degrees) and speed share.
    void Follow(float carYaw, float speedShare, float dt);
    void Place();

    void OnEnable() override;
    void OnLateFrame() override;

  private:
    void LinkUp();
};

}  // namespace game
