#pragma once
#include <limits>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

class RigidBody;
struct JointState;

enum class JointMotion { Locked, Limited, Free };

// A spring toward a target: force = positionSpring * error + positionDamper * error rate, the
// spring part at most maximumForce. Linear drives in N/m, N·s/m and N; angular ones in N·m/rad,
// N·m·s/rad and N·m.
struct JointDrive {
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = std::numeric_limits<float>::max();
    bool operator==(const JointDrive&) const = default;
};

// A limit (m, or degrees for angles) and how it gives: bounciness 0..1 of the speed kept when
// hitting it; contactDistance is the margin (m or degrees) before the limit at which it starts
// to act (0 = the solver's default).
struct SoftJointLimit {
    float limit = 0.0f;
    float bounciness = 0.0f;
    float contactDistance = 0.0f;
    bool operator==(const SoftJointLimit&) const = default;
};

// A limit spring makes a limit soft: past the limit it pushes back with spring * overshoot +
// damper * outward speed (N/m and N·s/m; N·m/rad and N·m·s/rad for angles). 0 keeps it hard.
struct SoftJointLimitSpring {
    float spring = 0.0f;
    float damper = 0.0f;
    bool operator==(const SoftJointLimitSpring&) const = default;
};

// A joint between the rigid body on its own object and connectedBody (or the world when
// empty), in a joint frame at `anchor` (own object's frame) with its x axis along `axis` and
// its y axis along `secondaryAxis`, fixed to both sides where they are when the joint forms.
// Each of the six axes is locked, limited or free. Offsets are the own anchor's displacement
// from that rest place along the joint axes; limits bound them and the drives pull them toward
// targetPosition (m) and targetRotation. All fields may change at any time; the solver takes
// them before the next step.
class SixAxisJoint : public Component {
  public:
    SixAxisJoint();
    ~SixAxisJoint() override;

    Ref<RigidBody> connectedBody;
    Vec3 anchor{0.0f};
    Vec3 axis{1.0f, 0.0f, 0.0f};
    Vec3 secondaryAxis{0.0f, 1.0f, 0.0f};

    JointMotion xMotion = JointMotion::Free;
    JointMotion yMotion = JointMotion::Free;
    JointMotion zMotion = JointMotion::Free;
    JointMotion angularXMotion = JointMotion::Free;
    JointMotion angularYMotion = JointMotion::Free;
    JointMotion angularZMotion = JointMotion::Free;

    // Shared by the three linear axes: each may move +-limit.
    SoftJointLimit linearLimit;
    SoftJointLimitSpring linearLimitSpring;
    SoftJointLimit lowAngularXLimit;   // degrees, <= 0
    SoftJointLimit highAngularXLimit;  // degrees, >= 0
    SoftJointLimit angularYLimit;      // degrees, +-limit
    SoftJointLimit angularZLimit;      // degrees, +-limit
    SoftJointLimitSpring angularXLimitSpring;
    SoftJointLimitSpring angularYZLimitSpring;

    JointDrive xDrive, yDrive, zDrive;
    JointDrive angularXDrive;   // about the joint's x axis
    JointDrive angularYZDrive;  // about its y and z axes
    Vec3 targetPosition{0.0f};
    Quat targetRotation{1.0f, 0.0f, 0.0f, 0.0f};

    // The own anchor's displacement from its rest place along the joint axes (m), as of the
    // last step.
    Vec3 currentOffset() const;

    // Physics layer internals.
    JointState& state() const { return *state_; }
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::unique_ptr<JointState> state_;
};

// A ball-and-socket coupling (a trailer's hitch): the anchor point of the own body (own
// object's frame) is held on the same world point of connectedBody; rotation is free except
// for an optional cone limit on the angle between the two bodies' forward axes.
class HitchJoint : public Component {
  public:
    HitchJoint();
    ~HitchJoint() override;

    Ref<RigidBody> connectedBody;
    Vec3 anchor{0.0f};
    float swingLimit = 0.0f;  // degrees, 0 = no limit
    // N; a larger pull breaks the joint (it removes itself). Infinite by default.
    float breakForce = std::numeric_limits<float>::infinity();

    bool broken() const;

    // Physics layer internals.
    JointState& state() const { return *state_; }
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::unique_ptr<JointState> state_;
};

}  // namespace eng
