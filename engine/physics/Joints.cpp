/*
 * Forms Bullet constraints for six-axis and hitch joints and keeps them up to date. Enabling a
 * component registers its JointState with the physics world; JointNeedsCreate tells when the
 * bodies are ready and CreateJoint then builds the constraint. StepJoint handles breaking and
 * re-linking, and for six-axis joints it reapplies the settings and adds the soft limit forces.
 * DestroyJoint returns a joint to its unformed state but keeps its frames, so it can form again
 * with the same rest pose. A constraint refers to its bodies directly and has to be removed before
 * they are.
 */
#include "engine/physics/Joints.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace eng {

// A null constraint means the joint is not formed at the moment. kind decides which component type
// owner is cast to, so the two must match.
struct JointState {
    enum class Kind { SixAxis, Hitch };
    JointState(Kind kind, Component& owner) : kind(kind), owner(owner) {}
    Kind kind;
    Component& owner;
    // Set while the component is enabled; the destructors use it to tell whether the joint still
    // has to be removed.
    PhysicsWorld* world = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    RigidBody* bodyA = nullptr;
    // The body the constraint was formed with. It can differ from the component's present link,
    // which is how StepJoint notices a re-link.
    RigidBody* bodyB = nullptr;
    // The joint frame on each side in its object's frame, fixed when the joint first forms, so
    // the rest pose survives the constraint being rebuilt.
    bool framesKnown = false;
    Pose frameA, frameB;  // frameB in the world when there is no connected body
    bool broken = false;
    Vec3 offset{0.0f};
};

namespace {

btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
btTransform Bt(const Pose& p) {
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), Bt(p.position));
}

// The joint may sit on a child of the body's object, so the search goes up through the parents.
RigidBody* OwnBody(const JointState& j) {
    return j.owner.object().GetComponentInParent<RigidBody>();
}

RigidBody* Connected(const JointState& j) {
    if (j.kind == JointState::Kind::SixAxis) return static_cast<SixAxisJoint&>(j.owner).connectedBody.Get();
    return static_cast<HitchJoint&>(j.owner).connectedBody.Get();
}

// A body can exist as a component before its Bullet body is made and added to the world; a
// constraint needs both.
bool Ready(const RigidBody* b) {
    return b && b->state().body && b->state().inWorld;
}

// Builds a right-handed frame whose x keeps its direction, while y gives up whatever part lies
// along x.
Quat FrameRotation(Vec3 x, Vec3 y) {
    x = Normalized(x);
    if (glm::dot(x, x) < 0.5f) x = kRight;
    y = y - x * glm::dot(x, y);
    // With y parallel to x nothing is left of it, so another axis is used: up, or forward when x
    // itself is nearly vertical. The comma puts both assignments under the if.
    if (glm::dot(y, y) < 1e-8f) y = std::fabs(x.y) < 0.9f ? kUp : kForward, y = y - x * glm::dot(x, y);
    y = Normalized(y);
    Vec3 z = glm::cross(x, y);
    return glm::quat_cast(glm::mat3(x, y, z));
}

// Object frame to the body's centre-of-mass frame, which is what the solver works in.
Pose InComFrame(const RigidBody& b, const Pose& inObject) {
    // Only the origin shifts; the axes stay parallel to the object's. With the centre of mass at
    // (0, -0.5, 0), an anchor at (0, 1, 0) becomes (0, 1.5, 0).
    return Pose{-b.state().centerOfMass, Quat(1, 0, 0, 0)} * inObject;
}

float Rad(float degrees) {
    return degrees * math::DEG2RAD;
}

// Axes 0 to 2 are linear and 3 to 5 angular. Bullet treats equal limits as locked and a lower
// limit above the upper one as free, hence the pair 1, -1.
void SetAxis(btGeneric6DofSpring2Constraint& c, int axis, JointMotion motion, float lo, float hi, bool soft) {
    switch (motion) {
        case JointMotion::Locked:
            c.setLimit(axis, 0.0f, 0.0f);
            break;
        case JointMotion::Limited:
            if (soft) {
                c.setLimit(axis, 1.0f, -1.0f);  // soft limits push back by their own spring
            } else {
                c.setLimit(axis, lo, hi);
            }
            break;
        case JointMotion::Free:
            c.setLimit(axis, 1.0f, -1.0f);
            break;
    }
}

void SetDrive(btGeneric6DofSpring2Constraint& c, int axis, const JointDrive& d, float target) {
    float k = std::isfinite(d.positionSpring) ? std::max(d.positionSpring, 0.0f) : 0.0f;
    float damp = std::isfinite(d.positionDamper) ? std::max(d.positionDamper, 0.0f) : 0.0f;
    // A damper alone is enough to switch the drive on; it then resists motion without pulling
    // toward the target.
    bool on = k > 0.0f || damp > 0.0f;
    c.enableSpring(axis, on);
    if (!on) return;
    // Passing false turns off Bullet's own reduction of stiffness and damping for large time
    // steps, so the drive's values are used as given.
    c.setStiffness(axis, k, false);
    c.setDamping(axis, damp, false);
    c.setEquilibriumPoint(axis, target);
}

// The solver measures the second of its two bodies from the first; the own body comes first
// unless the joint holds against the world. sign turns our offsets into the solver's.
void ApplySixAxis(SixAxisJoint& j, btGeneric6DofSpring2Constraint& c, float sign) {
    // A negative or non-finite limit becomes 0, which holds a limited axis as firmly as a locked
    // one.
    float L = std::max(std::isfinite(j.linearLimit.limit) ? j.linearLimit.limit : 0.0f, 0.0f);
    bool linearSoft = j.linearLimitSpring.spring > 0.0f;
    JointMotion linear[3] = {j.xMotion, j.yMotion, j.zMotion};
    for (int i = 0; i < 3; ++i) {
        SetAxis(c, i, linear[i], -L, L, linearSoft);
        c.setBounce(i, math::Clamp01(j.linearLimit.bounciness));
    }
    bool xSoft = j.angularXLimitSpring.spring > 0.0f;
    bool yzSoft = j.angularYZLimitSpring.spring > 0.0f;
    // The lower limit is kept at or below 0 and the upper at or above it, so the rest pose stays
    // within the range: limits of 10 and 40 degrees act as 0 and 40.
    SetAxis(c, 3, j.angularXMotion, Rad(std::min(j.lowAngularXLimit.limit, 0.0f)),
            Rad(std::max(j.highAngularXLimit.limit, 0.0f)), xSoft);
    // In Bullet's default rotation order y is the middle angle, which becomes singular at 90
    // degrees, so it stops just short.
    float y = Rad(math::Clamp(std::fabs(j.angularYLimit.limit), 0.0f, 89.0f));
    float z = Rad(math::Clamp(std::fabs(j.angularZLimit.limit), 0.0f, 179.0f));
    SetAxis(c, 4, j.angularYMotion, -y, y, yzSoft);
    SetAxis(c, 5, j.angularZMotion, -z, z, yzSoft);
    c.setBounce(3, math::Clamp01(j.lowAngularXLimit.bounciness));
    c.setBounce(4, math::Clamp01(j.angularYLimit.bounciness));
    c.setBounce(5, math::Clamp01(j.angularZLimit.bounciness));

    Vec3 target = (IsFinite(j.targetPosition) ? j.targetPosition : Vec3(0.0f)) * sign;
    SetDrive(c, 0, j.xDrive, target.x);
    SetDrive(c, 1, j.yDrive, target.y);
    SetDrive(c, 2, j.zDrive, target.z);
    Vec3 angles = glm::eulerAngles(glm::normalize(j.targetRotation)) * sign;
    SetDrive(c, 3, j.angularXDrive, angles.x);
    SetDrive(c, 4, j.angularYZDrive, angles.y);
    SetDrive(c, 5, j.angularYZDrive, angles.z);
}

// Force (or torque) along a joint axis pushing the two bodies apart (+) or together (-).
void PushAlong(btRigidBody* a, btRigidBody* b, const btVector3& axis, const btVector3& at, float amount,
               bool angular) {
    // Both bodies get equal and opposite loads. A null body stands for the world and takes none.
    if (angular) {
        if (a) a->applyTorque(axis * -amount);
        if (b) b->applyTorque(axis * amount);
    } else {
        // applyForce wants the point relative to the centre of mass, so the same world point gives
        // each body its own arm.
        if (a) a->applyForce(axis * -amount, at - a->getCenterOfMassPosition());
        if (b) b->applyForce(axis * amount, at - b->getCenterOfMassPosition());
    }
    // A sleeping body would not respond to the force, so both are woken.
    if (a) a->activate(true);
    if (b) b->activate(true);
}

// The spring part of a drive is capped by moving its rest point toward the current position.
void CapDrive(btGeneric6DofSpring2Constraint& c, int axis, const JointDrive& d, float target, float current) {
    // The negated comparison also turns away a NaN spring. A maximum near the largest float means
    // no cap.
    if (!(d.positionSpring > 0.0f) || !std::isfinite(d.maximumForce) || d.maximumForce >= 3.0e38f) return;
    float maxForce = std::max(d.maximumForce, 0.0f);
    float error = target - current;
    if (std::fabs(error) * d.positionSpring <= maxForce) return;
    // With spring 100, maximum 50, target 2 and current 0, the full pull would be 200; the rest
    // point moves to 0.5 and the pull becomes 50.
    c.setEquilibriumPoint(axis, current + std::copysign(maxForce / d.positionSpring, error));
}

}  // namespace

// A joint waits here until its bodies are in the world. No connected body means the joint holds
// against the world; a link to its own body never forms.
bool JointNeedsCreate(const JointState& j) {
    if (j.constraint || j.broken || !j.world) return false;
    if (!j.owner.IsLive()) return false;
    RigidBody* a = OwnBody(j);
    if (!Ready(a)) return false;
    RigidBody* b = Connected(j);
    if (b == a) return false;
    return !b || Ready(b);
}

void CreateJoint(PhysicsWorld::Impl& w, JointState& j) {
    RigidBody* a = OwnBody(j);
    RigidBody* b = Connected(j);
    if (!Ready(a) || (b && !Ready(b)) || a == b) return;
    Pose aPose = WorldPose(a->object());
    // Runs only for the first forming or after a re-link. A later rebuild finds the bodies moved,
    // and measuring again would make that displaced pose the new rest pose.
    if (!j.framesKnown) {
        Pose own = aPose.Inverse() * WorldPose(j.owner.object());
        if (j.kind == JointState::Kind::SixAxis) {
            auto& s = static_cast<SixAxisJoint&>(j.owner);
            j.frameA = own * Pose{IsFinite(s.anchor) ? s.anchor : Vec3(0.0f),
                                  FrameRotation(s.axis, s.secondaryAxis)};
        } else {
            auto& h = static_cast<HitchJoint&>(j.owner);
            // The cone's axis (the frame's x) runs along the object's forward axis.
            j.frameA = own * Pose{IsFinite(h.anchor) ? h.anchor : Vec3(0.0f), FrameRotation(kForward, kUp)};
        }
        // Both frames describe the same place in the world at this moment, so the joint starts
        // with no offset.
        Pose world = aPose * j.frameA;
        j.frameB = b ? WorldPose(b->object()).Inverse() * world : world;
        j.framesKnown = true;
    }
    btRigidBody& ba = *a->state().body;
    btTransform fa = Bt(InComFrame(*a, j.frameA));
    // A world frame belongs to no body, so it needs no centre-of-mass shift.
    btTransform fb = b ? Bt(InComFrame(*b, j.frameB)) : Bt(j.frameB);
    if (j.kind == JointState::Kind::SixAxis) {
        std::unique_ptr<btGeneric6DofSpring2Constraint> c;
        if (b) {
            c = std::make_unique<btGeneric6DofSpring2Constraint>(ba, *b->state().body, fa, fb);
        } else {
            // Against the world: the solver's fixed body stands in for it.
            c = std::make_unique<btGeneric6DofSpring2Constraint>(btTypedConstraint::getFixedBody(), ba, fb,
                                                                 fa);
        }
        j.constraint = std::move(c);
    } else {
        auto& h = static_cast<HitchJoint&>(j.owner);
        // A positive swing limit needs the cone constraint; otherwise a plain ball joint is
        // enough.
        if (h.swingLimit > 0.0f && std::isfinite(h.swingLimit)) {
            std::unique_ptr<btConeTwistConstraint> c;
            if (b) {
                c = std::make_unique<btConeTwistConstraint>(ba, *b->state().body, fa, fb);
            } else {
                c = std::make_unique<btConeTwistConstraint>(ba, fa);
            }
            float swing = Rad(std::min(h.swingLimit, 179.0f));
            // Both swing directions share one limit, and a twist range of pi either way leaves the
            // twist free.
            c->setLimit(swing, swing, math::PI);
            j.constraint = std::move(c);
        } else if (b) {
            j.constraint = std::make_unique<btPoint2PointConstraint>(ba, *b->state().body, fa.getOrigin(),
                                                                     fb.getOrigin());
        } else {
            j.constraint = std::make_unique<btPoint2PointConstraint>(ba, fa.getOrigin());
        }
        if (std::isfinite(h.breakForce) && h.breakForce >= 0.0f) {
            // Bullet compares an impulse, so the force is multiplied by the step: 1000 N with a
            // step of 0.02 s gives 20 N s. A negative or non-finite breakForce skips this, and the
            // joint does not break.
            j.constraint->setBreakingImpulseThreshold(h.breakForce * w.engine.time.physicsStep);
        }
    }
    j.bodyA = a;
    j.bodyB = b;
    // Passing true turns off collisions between the two linked bodies.
    w.world->addConstraint(j.constraint.get(), true);
}

void DestroyJoint(PhysicsWorld::Impl& w, JointState& j) {
    if (!j.constraint) return;
    // The world holds a raw pointer to the constraint, so it is taken out before being freed.
    w.world->removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.bodyA = j.bodyB = nullptr;
    w.structureDirty = true;  // formed again at the next flush if still wanted
}

// A rebuild may move the body's centre of mass, which the solver measures joint frames from: a
// joint kept across it would hold the bodies apart by the shift.
void DropJointsOf(PhysicsWorld::Impl& w, const RigidBody& body) {
    for (JointState* j : w.joints) {
        // DestroyJoint leaves the joints list itself alone, so calling it inside this loop is
        // fine.
        if (j->bodyA == &body || j->bodyB == &body) DestroyJoint(w, *j);
    }
}

void StepJoint(PhysicsWorld::Impl& w, JointState& j, float dt) {
    (void)dt;
    if (!j.constraint) return;
    // Bullet disables a constraint by itself once its impulse reaches the breaking threshold.
    // broken is set before DestroyJoint, so the flush that asks for does not form the joint again.
    if (!j.constraint->isEnabled()) {
        j.broken = true;
        DestroyJoint(w, j);
        return;
    }
    if (j.bodyB != Connected(j)) {  // re-linked at run time
        // The new partner gets a rest pose of its own, measured when the joint next forms.
        j.framesKnown = false;
        DestroyJoint(w, j);
        return;
    }
    if (j.kind != JointState::Kind::SixAxis) return;
    auto& s = static_cast<SixAxisJoint&>(j.owner);
    auto& c = static_cast<btGeneric6DofSpring2Constraint&>(*j.constraint);
    // With a connected body the own body comes first in the constraint, so the solver's offsets
    // have the opposite sign to ours.
    const float sign = j.bodyB ? -1.0f : 1.0f;
    // Done on each step, so changes to the component's public fields take effect without a
    // rebuild.
    ApplySixAxis(s, c, sign);
    // Refreshes the pivot offsets, angles and axes read below; without it they would belong to
    // earlier body poses.
    c.calculateTransforms();
    Vec3 offset;
    for (int i = 0; i < 3; ++i) offset[i] = c.getRelativePivotPosition(i);
    // Bullet's pivot difference runs from the first to the second body; with the world as
    // first body the own body is second.
    j.offset = offset * sign;

    Vec3 target = (IsFinite(s.targetPosition) ? s.targetPosition : Vec3(0.0f)) * sign;
    const JointDrive* drives[3] = {&s.xDrive, &s.yDrive, &s.zDrive};
    // Has to follow ApplySixAxis, which sets the rest points back to the full target. The raw
    // offset is used because target already carries the solver's sign.
    for (int i = 0; i < 3; ++i) CapDrive(c, i, *drives[i], target[i], offset[i]);

    // Against the world the own body is second and there is no first body, so its velocity counts
    // as zero.
    btRigidBody* first = j.bodyB ? j.bodyA->state().body.get() : nullptr;
    btRigidBody* second = j.bodyB ? j.bodyB->state().body.get() : j.bodyA->state().body.get();
    const btTransform& fa = c.getCalculatedTransformA();
    const btTransform& fb = c.getCalculatedTransformB();
    // Both velocities are taken at the same world point, so spin about either centre of mass is
    // included.
    btVector3 va = first ? first->getVelocityInLocalPoint(fb.getOrigin() - first->getCenterOfMassPosition())
                         : btVector3(0, 0, 0);
    btVector3 vb = second->getVelocityInLocalPoint(fb.getOrigin() - second->getCenterOfMassPosition());

    // Soft linear limits: a spring past +-limit on each limited axis.
    JointMotion linear[3] = {s.xMotion, s.yMotion, s.zMotion};
    float L = std::max(s.linearLimit.limit, 0.0f);
    if (s.linearLimitSpring.spring > 0.0f) {
        for (int i = 0; i < 3; ++i) {
            if (linear[i] != JointMotion::Limited) continue;
            float x = offset[i];
            // With a limit of 0.5 and an offset of -0.7, over is 0.2; a spring of 1000 then pushes
            // with 200 along the positive axis, back toward the range.
            float over = std::fabs(x) - L;
            if (over <= 0.0f) continue;
            btVector3 axis = fa.getBasis().getColumn(i);
            // Positive while the bodies move further past the limit. The damper acts only then, so
            // it does not slow the return.
            float outward = (vb - va).dot(axis) * (x > 0.0f ? 1.0f : -1.0f);
            float push = s.linearLimitSpring.spring * over +
                         std::max(s.linearLimitSpring.damper, 0.0f) * std::max(outward, 0.0f);
            PushAlong(first, second, axis, fb.getOrigin(), x > 0.0f ? -push : push, false);
        }
    }
    // Soft angular limits, the same about each limited axis.
    auto softAngle = [&](int axis, JointMotion motion, float lo, float hi,
                         const SoftJointLimitSpring& spring) {
        // Without a spring the limit is a hard one, which SetAxis has already given to the solver.
        if (motion != JointMotion::Limited || !(spring.spring > 0.0f)) return;
        float a = c.getAngle(axis - 3);
        // Signed excess: positive above hi, negative below lo and zero inside the range. Its sign
        // picks the direction of the torque below.
        float over = a > hi ? a - hi : (a < lo ? a - lo : 0.0f);
        if (over == 0.0f) return;
        btVector3 ax = c.getAxis(axis - 3);
        btVector3 wa = first ? first->getAngularVelocity() : btVector3(0, 0, 0);
        float rate = (second->getAngularVelocity() - wa).dot(ax) * (over > 0.0f ? 1.0f : -1.0f);
        float push = spring.spring * std::fabs(over) + std::max(spring.damper, 0.0f) * std::max(rate, 0.0f);
        PushAlong(first, second, ax, fb.getOrigin(), over > 0.0f ? -push : push, true);
    };
    softAngle(3, s.angularXMotion, Rad(std::min(s.lowAngularXLimit.limit, 0.0f)),
              Rad(std::max(s.highAngularXLimit.limit, 0.0f)), s.angularXLimitSpring);
    float y = Rad(std::fabs(s.angularYLimit.limit)), z = Rad(std::fabs(s.angularZLimit.limit));
    softAngle(4, s.angularYMotion, -y, y, s.angularYZLimitSpring);
    softAngle(5, s.angularZMotion, -z, z, s.angularYZLimitSpring);
}

// Components -----------------------------------------------------------------------------------

SixAxisJoint::SixAxisJoint() : state_(std::make_unique<JointState>(JointState::Kind::SixAxis, *this)) {}

SixAxisJoint::~SixAxisJoint() {
    // Covers a joint destroyed while still enabled; after OnDisable the world is null and nothing
    // is removed twice.
    if (state_->world) state_->world->impl().RemoveJoint(*state_);
}

void SixAxisJoint::OnEnable() {
    // Set before AddJoint, since JointNeedsCreate refuses a joint without a world.
    state_->world = &engine().Module<PhysicsWorld>();
    state_->world->impl().AddJoint(*state_);
}

void SixAxisJoint::OnDisable() {
    if (!state_->world) return;
    state_->world->impl().RemoveJoint(*state_);
    state_->world = nullptr;
}

Vec3 SixAxisJoint::currentOffset() const {
    // The offset found by the last StepJoint, zero before the first. It keeps its last value while
    // the joint is not formed.
    return state_->offset;
}

HitchJoint::HitchJoint() : state_(std::make_unique<JointState>(JointState::Kind::Hitch, *this)) {}

HitchJoint::~HitchJoint() {
    if (state_->world) state_->world->impl().RemoveJoint(*state_);
}

void HitchJoint::OnEnable() {
    state_->world = &engine().Module<PhysicsWorld>();
    state_->world->impl().AddJoint(*state_);
}

void HitchJoint::OnDisable() {
    if (!state_->world) return;
    state_->world->impl().RemoveJoint(*state_);
    state_->world = nullptr;
}

bool HitchJoint::broken() const {
    // Stays true once the joint has broken, and disabling and enabling the component does not
    // clear it.
    return state_->broken;
}

}  // namespace eng
