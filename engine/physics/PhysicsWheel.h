#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/FrictionCurve.h"

namespace eng {

class Collider;
class RigidBody;
struct WheelState;

// The suspension spring of a physics wheel.
struct SuspensionSpring {
    float spring = 35000.0f;      // N/m, >= 0
    float damper = 4500.0f;       // N·s/m, >= 0
    float targetPosition = 0.5f;  // 0..1 of the travel: 0 fully extended, 1 fully compressed
    bool operator==(const SuspensionSpring&) const = default;
};

// The wheel's contact with the ground in the last step.
struct WheelHit {
    Vec3 point{0.0f};                    // where the suspension ray met the ground
    Vec3 normal{0.0f, 1.0f, 0.0f};       // ground normal there
    float force = 0.0f;                  // suspension force (the tyre's load), N, >= 0
    Vec3 forwardDir{0.0f, 0.0f, 1.0f};   // rolling direction in the ground plane
    Vec3 sidewaysDir{1.0f, 0.0f, 0.0f};  // the wheel's right in the ground plane
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;  // what the wheel stands on (its tag names the ground)
};

// A wheel with suspension and tyre, acting on the nearest rigid body among its parents. Put it
// on a child object of the body; the object's position plus `center` is where the suspension
// is anchored, and its up axis is the suspension axis (the wheel rolls along the object's
// forward axis turned by steerAngle). The game writes the public fields every step.
//
// Suspension. Each step a ray is cast from the anchor down the suspension axis, as long as
// suspensionDistance + radius. On a hit the wheel centre sits radius above the ground, at most
// suspensionDistance below the anchor. With compression x (0 fully extended, suspensionDistance
// fully compressed) and its rate x' (m/s), the suspension pushes the body up along its axis with
//     F = sprungMass * |gravity| + spring * (x - targetPosition * suspensionDistance) + damper * x'
// and never pulls it down (F >= 0). So a body whose wheels share its mass rests with every
// suspension at its target position, sinks by extra load / spring, and bounces at the natural
// frequency sqrt(spring / sprungMass) rad/s.
//
// Slip (dimensionless, signed; the friction curves take it as input):
//   forwardSlip  = (omega * radius - vForward) / max(|vForward|, |omega * radius|, 1 m/s)
//                  Positive while the tyre turns faster than the ground passes under it (drive,
//                  wheelspin; +1 spinning on the spot), negative while slower (braking; -1 for a
//                  locked wheel at speed). omega is the spin in rad/s, positive rolling forward.
//   sidewaysSlip = vSideways / max(|v|, 1 m/s)
//                  The sine of the slip angle: positive while the contact patch slides toward
//                  the wheel's right (sidewaysDir), negative toward its left, +-1 sliding purely
//                  sideways. A car steered right at speed shows negative slip on its front wheels;
//                  the rear of a car sliding out to the right shows positive slip.
//   vForward and vSideways are the body's velocity at the contact point along forwardDir and
//   sidewaysDir, relative to the ground's own velocity; v is their combined length. Only the
//   body's motion in the ground plane counts (its roll and pitch do not drag the contact patch).
// In normal driving both stay within about -1..1; cornering and drifting give 0.1..0.5.
//
// Tyre forces. Along forwardDir forwardFriction.Evaluate(forwardSlip) * load, along
// sidewaysDir -sidewaysFriction.Evaluate(sidewaysSlip) * load, for either slip alone. When
// both slip, each curve is read at their combined slip (each measured in its own extremum slips)
// and gets its share of it, so a spinning or locked tyre loses side grip. Below about 1 m/s the
// tyre instead damps
// the contact to rest and then holds it there, sideways always and along its heading while the
// brake holds the wheel, with static grip up to the peak of the curves: a parked car neither
// creeps nor jitters. No force is ever larger than what stops the slip within the step.
//
// Spin. motorTorque (N·m, positive drives forward) and the road's reaction turn the wheel,
// integrated implicitly within the step; brakeTorque (N·m, >= 0) opposes the spin and is capped
// at what stops the wheel, so braking never turns a wheel backwards. wheelDampingRate adds a
// torque of -wheelDampingRate * omega.
class PhysicsWheel : public Component {
  public:
    PhysicsWheel();
    ~PhysicsWheel() override;

    float radius = 0.5f;              // m, > 0
    float mass = 20.0f;               // kg of the wheel (its spin inertia is mass * radius^2 / 2)
    float suspensionDistance = 0.3f;  // m of travel, >= 0
    // m, up the suspension axis from the point one radius below the anchor (the bottom of a
    // fully compressed wheel): where suspension and tyre forces act on the body, a point fixed
    // in the body. Raising it toward the centre of mass height reduces body roll and pitch.
    float forceAppPointDistance = 0.0f;
    float wheelDampingRate = 0.25f;  // N·m·s/rad, >= 0
    Vec3 center{0.0f};               // anchor offset in the object's frame, m
    SuspensionSpring suspensionSpring;
    FrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    FrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    float motorTorque = 0.0f;  // N·m
    float brakeTorque = 0.0f;  // N·m, negative values count as 0
    float steerAngle = 0.0f;   // degrees about the suspension axis, positive turns right

    // Spin in revolutions per minute, positive rolling forward.
    float rpm() const;
    // Share of the body's mass this wheel carries, kg; the shares of all wheels of a body sum to
    // its mass and follow its centre of mass.
    float sprungMass() const;
    bool isGrounded() const;
    // False (hit untouched) while the wheel is in the air.
    bool GetGroundHit(WheelHit& hit) const;
    // Wheel centre on the suspension and its rotation including steer and spin.
    void GetWorldPose(Vec3& position, Quat& rotation) const;
    RigidBody* attachedRigidbody() const;

    // Physics layer internals.
    WheelState& state() const { return *state_; }
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::unique_ptr<WheelState> state_;
};

}  // namespace eng
