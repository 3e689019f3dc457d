#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class PhysicsWheel;
class RigidBody;
class SceneObject;
class SkidMarks;
}  // namespace eng

namespace game {

class VehicleController;

// One corner of the car: the physics wheel and the visible wheel model. Poses the visible
// wheel (spin, steer, camber, track width, size), lays skid marks, raises dust and drives the
// car's skid sound.
class WheelAlignment : public eng::Component {
  public:
    bool isLeftWheel = false;  // sign of the camber
    eng::Ref<eng::PhysicsWheel> wheelCollider;
    eng::Ref<eng::SceneObject> wheelTransform;  // the visible wheel model
    float wheelSide = 1.0f;                     // factor on the visible wheel's local x (track width)
    float wheelCamber = 1.0f;                   // degrees
    float wheelSize = 1.0f;                     // scale of the visible wheel
    float wheelDistance = 0.0f;                 // raises the physics wheel: height at creation * (1 + this)
    eng::Ref<eng::RigidBody> carRigidbody;
    eng::Ref<VehicleController> vehicle;
    eng::Ref<eng::SkidMarks> skidmarks;
    float intensity = 0.0f;               // current skid-mark intensity
    float targetVolume = 0.0f;            // skid sound volume this wheel asks for, 0..1
    float rotationValue = 0.0f;           // spin angle of the visible wheel, degrees, kept in [0, 360)
    float originalWheelYPosition = 0.0f;  // local height of the physics wheel at creation, m
    int lastSkidmark = -1;                // last skid-mark section, -1 when the trail is broken
    eng::Ref<eng::SceneObject> currentParticle;
    std::string activeParticleTag;  // "Hard", "Soft" or ""
    eng::Vec3 lastSkidPoint{0.0f};
    bool shouldRPMRotation = false;

    void UpdateWheelVisuals();
    void HandleParticles();
    void HandleSkidmarks();
    void HandleAudio();
    void UpdateColliderHeight();
    void ApplyScaleAndPosition(const eng::Vec3& worldPosition);
    void ApplyRotation(const eng::Quat& physicsRotation);
    void ApplyLateralOffset();
    void StopAndDestroyParticle();

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

  private:
    bool Braking() const;
};

}  // namespace game
