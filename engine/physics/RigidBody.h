#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

struct RigidBodyState;

// How a push is interpreted: Force (N, integrated over the step, mass-dependent), Acceleration
// (m/s^2, integrated over the step, mass-independent), Impulse (N·s, at once) and
// VelocityChange (m/s, at once, mass-independent). For torques the same with N·m, rad/s^2,
// N·m·s and rad/s.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Interpolate shows the body between its last two physics poses in frames between steps, so
// motion looks smooth when the frame rate and the 50 Hz step differ. Game code running in
// physics steps always sees the true pose.
enum class Interpolation { None, Interpolate };

// Continuous sweeps fast bodies between steps so they do not pass through thin geometry.
enum class CollisionDetection { Discrete, Continuous };

// Axes along which a body may not move or about which it may not turn (world axes).
enum class FrozenAxes : unsigned {
    None = 0,
    PositionX = 1,
    PositionY = 2,
    PositionZ = 4,
    RotationX = 8,
    RotationY = 16,
    RotationZ = 32,
    Position = 7,
    Rotation = 56,
    All = 63,
};
constexpr FrozenAxes operator|(FrozenAxes a, FrozenAxes b) {
    return static_cast<FrozenAxes>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasAxes(FrozenAxes set, FrozenAxes axes) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(axes)) == static_cast<unsigned>(axes);
}

// A simulated body. Its shape is made of the colliders on its object and on child objects
// that have no body of their own. The object's transform follows the body after every step;
// moving the transform from game code teleports the body (velocities kept).
class RigidBody : public Component {
  public:
    RigidBody();
    ~RigidBody() override;

    // 1/s. Every step the velocity is multiplied by max(0, 1 - drag * step); 0 = no drag.
    float drag = 0.0f;
    // 1/s, the same for the angular velocity.
    float angularDrag = 0.05f;
    // rad/s; the angular speed is clamped to it every step.
    float maxAngularVelocity = 7.0f;
    Interpolation interpolation = Interpolation::None;

    float mass() const;
    void SetMass(float kilograms);  // > 0; anything else is logged and ignored
    bool isKinematic() const;
    // A kinematic body is moved by its transform (or MovePosition/MoveRotation) only; it
    // pushes others and is not pushed.
    void SetKinematic(bool kinematic);
    bool useGravity() const;
    void SetUseGravity(bool useGravity);
    CollisionDetection collisionDetection() const;
    void SetCollisionDetection(CollisionDetection mode);
    FrozenAxes frozenAxes() const;
    void SetFrozenAxes(FrozenAxes axes);

    // World linear velocity of the centre of mass, m/s.
    Vec3 velocity() const;
    void SetVelocity(const Vec3& velocity);
    // World angular velocity, rad/s; a positive y turns the forward axis to the right.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& angularVelocity);
    // Centre of mass in the object's own (unscaled) frame. Until set it is the shape's centre.
    Vec3 centerOfMass() const;
    void SetCenterOfMass(const Vec3& localPoint);
    void ResetCenterOfMass();
    Vec3 worldCenterOfMass() const;
    // Principal moments of inertia in the object's axes, kg·m^2.
    Vec3 inertiaTensor() const;
    // Pose of the object as simulated (not interpolated).
    Vec3 position() const;
    Quat rotation() const;

    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
    // Velocity of the body at a world point, m/s.
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;

    // For kinematic bodies: the pose to reach by the next step (velocities follow from it).
    // On a dynamic body these teleport.
    void MovePosition(const Vec3& position);
    void MoveRotation(const Quat& rotation);

    void WakeUp();
    void Sleep();
    bool IsSleeping() const;

    // Physics layer internals.
    RigidBodyState& state() const { return *state_; }

    void OnEnable() override;
    void OnDisable() override;

  private:
    std::unique_ptr<RigidBodyState> state_;
};

}  // namespace eng
