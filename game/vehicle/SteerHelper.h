#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class PhysicsWheel;
class RigidBody;
class SceneObject;
}  // namespace eng

namespace game {

// A stand-alone steer aid for any rigid body on wheels: it turns the body toward where its
// front wheel points and bends the velocity along with the heading, so the body goes where it
// faces instead of sliding wide.
class SteerHelper : public eng::Component {
  public:
    eng::Ref<eng::PhysicsWheel> wheelCollider;  // a front wheel
    float assistStrength = 0.5f;  // share of each heading change the velocity follows, 0..1 (times 0.5)
    float maxSpeed = 180.0f;
    bool showDebugObjects = true;  // create the two direction markers (without them only the
                                   // velocity correction runs)
    eng::Ref<eng::RigidBody> _rb;
    float _lastRotationY = 0.0f;  // heading at the previous step, degrees
    eng::Ref<eng::SceneObject> _velocityVisualizer;
    eng::Ref<eng::SceneObject> _steeringVisualizer;

    void CreateDebugObjects();
    eng::SceneObject* CreateVisualizer(const char* objName, const eng::Vec3& localPos);
    void ApplySteerAlignment();
    void ApplyVelocityCorrection();

    void OnCreate() override;
    void OnPhysicsStep() override;
};

}  // namespace game
