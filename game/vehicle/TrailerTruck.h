#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class RigidBody;
class SceneObject;
}  // namespace eng

namespace game {

class VehicleController;
class WheelAlignment;

// A trailer towed by a truck: its wheels mirror the truck every frame and step (a driven
// trailer axle, the truck's brakes, its own anti-roll bars) and copy the truck's wheel tuning.
// The coupling itself is a joint on the template.
class TrailerTruck : public eng::Component {
  public:
    std::vector<eng::Ref<WheelAlignment>> wheelColliders;  // paired (0, 1), (2, 3), ...
    float antiRoll = 10000.0f;                             // N per unit of travel difference
    eng::Ref<eng::SceneObject> centerOfMass;
    eng::Ref<VehicleController> vehicleController;
    eng::Ref<eng::RigidBody> carRigidbody;
    // The trailer's brake lamps, lit while the truck's are (the box hides the truck's own).
    eng::Ref<eng::SceneObject> brakeLights;

    // Torques, N·m, for one trailer wheel from the truck's state (absolute rpm given).
    static float DriveTorque(const VehicleController& truck, float wheelRpm, float rpm0, float rpm1);
    static float BrakeTorque(const VehicleController& truck);

    void Wheels();
    void Engine();
    void Brake();
    void AntiRoll();
    void Lights();

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
};

}  // namespace game
