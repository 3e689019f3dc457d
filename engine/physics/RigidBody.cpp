/*
 * Gives game code control over a simulated body whose Bullet object may not exist yet. Settings
 * are kept in RigidBodyState: those that affect the body's construction only mark it dirty, while
 * velocities, gravity and forces act on the Bullet body directly. OnEnable and OnDisable add the
 * body to the world and take it out, with velocities carried across in the pending fields. Pose
 * reads choose between the simulated pose and the transform, depending on which changed last.
 */
#include "engine/physics/RigidBody.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {
namespace {

btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

// Changes nothing in the Bullet body itself. It flags the body, and the world if there is one, so
// until a rebuild the Bullet body still has the old values.
void MarkDirty(RigidBodyState& s) {
    s.shapeDirty = true;
    if (s.world) s.world->impl().structureDirty = true;
}

// Forces need a body that is in the world; without one they are dropped, not stored.
bool Usable(const RigidBodyState& s) {
    return s.body && s.inWorld;
}

}  // namespace

RigidBodyState::RigidBodyState(RigidBody& owner) : owner(owner) {}
// The Bullet body holds plain pointers to its shapes, so it goes first and the shapes, including
// retired ones, after it.
RigidBodyState::~RigidBodyState() {
    body.reset();
    compound.reset();
    emptyShape.reset();
    retiredShapes.clear();
}

RigidBody::RigidBody() : state_(std::make_unique<RigidBodyState>(*this)) {}

RigidBody::~RigidBody() {
    // Runs while state_ is still alive, since members are destroyed only after this body finishes.
    if (state_->world) state_->world->impl().RemoveBody(*this);
}

void RigidBody::OnEnable() {
    engine().Module<PhysicsWorld>().impl().AddBody(*this);
}

void RigidBody::OnDisable() {
    RigidBodyState& s = *state_;
    if (!s.world) return;
    // Velocities are saved before the removal, so velocity() and angularVelocity() can still
    // answer from the pending values when there is no Bullet body.
    if (s.body) {
        s.pendingVelocity = ToVec3(s.body->getLinearVelocity());
        s.pendingAngularVelocity = ToVec3(s.body->getAngularVelocity());
    }
    s.world->impl().RemoveBody(*this);
}

float RigidBody::mass() const {
    return state_->mass;
}

void RigidBody::SetMass(float kilograms) {
    // The finite check is needed for NaN, which would pass the comparison with zero.
    if (!std::isfinite(kilograms) || kilograms <= 0.0f) {
        Log::Warning("Rigid body: ignored a mass that is not positive");
        return;
    }
    if (kilograms == state_->mass) return;
    state_->mass = kilograms;
    MarkDirty(*state_);
}

bool RigidBody::isKinematic() const {
    return state_->kinematic;
}

void RigidBody::SetKinematic(bool kinematic) {
    if (state_->kinematic == kinematic) return;
    state_->kinematic = kinematic;
    MarkDirty(*state_);
}

bool RigidBody::useGravity() const {
    return state_->gravity;
}

void RigidBody::SetUseGravity(bool useGravity) {
    RigidBodyState& s = *state_;
    if (s.gravity == useGravity) return;
    s.gravity = useGravity;
    if (s.body) {
        // The flag keeps Bullet's world from applying its own gravity to this body again. This
        // setting takes effect at once and needs no rebuild.
        s.body->setFlags(useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
        Vec3 g = s.world ? s.world->gravity() : Vec3(0.0f, -9.81f, 0.0f);
        s.body->setGravity(useGravity ? Bt(g) : btVector3(0, 0, 0));
        // A sleeping body would otherwise hang in place after its gravity is switched on.
        s.body->activate(true);
    }
}

CollisionDetection RigidBody::collisionDetection() const {
    return state_->collisionDetection;
}

void RigidBody::SetCollisionDetection(CollisionDetection mode) {
    if (state_->collisionDetection == mode) return;
    state_->collisionDetection = mode;
    MarkDirty(*state_);
}

FrozenAxes RigidBody::frozenAxes() const {
    return state_->frozen;
}

void RigidBody::SetFrozenAxes(FrozenAxes axes) {
    if (state_->frozen == axes) return;
    state_->frozen = axes;
    MarkDirty(*state_);
}

Vec3 RigidBody::velocity() const {
    const RigidBodyState& s = *state_;
    return s.body ? ToVec3(s.body->getLinearVelocity()) : s.pendingVelocity;
}

void RigidBody::SetVelocity(const Vec3& v) {
    // A NaN velocity would spread into the pose and through contacts into other bodies.
    if (!IsFinite(v)) {
        Log::Warning("Rigid body on \"" + object().name + "\": ignored a non-finite velocity");
        return;
    }
    RigidBodyState& s = *state_;
    // Stored even when a body exists, so the value is there if the body is not.
    s.pendingVelocity = v;
    if (s.body) {
        s.body->setLinearVelocity(Bt(v));
        s.body->activate(true);
    }
}

Vec3 RigidBody::angularVelocity() const {
    const RigidBodyState& s = *state_;
    return s.body ? ToVec3(s.body->getAngularVelocity()) : s.pendingAngularVelocity;
}

void RigidBody::SetAngularVelocity(const Vec3& w) {
    if (!IsFinite(w)) {
        Log::Warning("Rigid body on \"" + object().name + "\": ignored a non-finite angular velocity");
        return;
    }
    RigidBodyState& s = *state_;
    s.pendingAngularVelocity = w;
    if (s.body) {
        s.body->setAngularVelocity(Bt(w));
        s.body->activate(true);
    }
}

Vec3 RigidBody::centerOfMass() const {
    return state_->centerOfMass;
}

void RigidBody::SetCenterOfMass(const Vec3& localPoint) {
    if (!IsFinite(localPoint)) {
        Log::Warning("Rigid body on \"" + object().name + "\": ignored a non-finite centre of mass");
        return;
    }
    RigidBodyState& s = *state_;
    // The custom flag is part of the test: an automatic centre may equal this point now and still
    // change with the shape, so setting it explicitly has to count.
    if (s.customCenterOfMass && s.centerOfMass == localPoint) return;
    s.customCenterOfMass = true;
    s.centerOfMass = localPoint;
    MarkDirty(s);
}

void RigidBody::ResetCenterOfMass() {
    // The stored centre keeps its last value here; only the flag and the dirty mark change.
    state_->customCenterOfMass = false;
    MarkDirty(*state_);
}

Vec3 RigidBody::worldCenterOfMass() const {
    const RigidBodyState& s = *state_;
    // While a rebuild is pending the Bullet body still has its old centre, so the point is worked
    // out from the pose. At position (10, 0, 0) without rotation, a local centre of (0, -0.5, 0)
    // gives (10, -0.5, 0).
    if (s.body && !s.shapeDirty) return ToVec3(s.body->getCenterOfMassPosition());
    return position() + rotation() * s.centerOfMass;
}

Vec3 RigidBody::inertiaTensor() const {
    return state_->inertia;
}

Vec3 RigidBody::position() const {
    const RigidBodyState& s = *state_;
    // An unchanged version means physics was the last to write the transform, which may then show
    // an interpolated pose, so the simulated one is returned. Any other version means the object
    // was moved since, and the transform is the truth.
    if (s.body && object().transform().version() == s.writtenVersion) return s.current.position;
    return object().transform().position();
}

Quat RigidBody::rotation() const {
    const RigidBodyState& s = *state_;
    if (s.body && object().transform().version() == s.writtenVersion) return s.current.rotation;
    return object().transform().rotation();
}

void RigidBody::AddForce(const Vec3& force, ForceMode mode) {
    RigidBodyState& s = *state_;
    // Unusable input is ignored without a log entry, as is any push on a kinematic body.
    if (!IsFinite(force) || !Usable(s) || s.kinematic) return;
    btRigidBody& b = *s.body;
    switch (mode) {
        case ForceMode::Force:
            b.applyCentralForce(Bt(force));
            break;
        case ForceMode::Acceleration:
            // Bullet takes forces, so the mass is multiplied in: 2 m/s^2 on 1200 kg is 2400 N,
            // which adds 0.04 m/s over a 0.02 s step.
            b.applyCentralForce(Bt(force * s.mass));
            break;
        case ForceMode::Impulse:
            b.applyCentralImpulse(Bt(force));
            break;
        case ForceMode::VelocityChange:
            // The same product as an impulse acts at once: 2 m/s on 1200 kg is 2400 N·s.
            b.applyCentralImpulse(Bt(force * s.mass));
            break;
    }
    b.activate(true);
}

void RigidBody::AddRelativeForce(const Vec3& localForce, ForceMode mode) {
    AddForce(rotation() * localForce, mode);
}

void RigidBody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
    RigidBodyState& s = *state_;
    if (!IsFinite(force) || !IsFinite(worldPoint) || !Usable(s) || s.kinematic) return;
    btRigidBody& b = *s.body;
    // Bullet expects the lever arm from the centre of mass in world axes. A force of (0, 0, 100)
    // applied 2 m along +x also gives a torque of (0, -200, 0).
    btVector3 rel = Bt(worldPoint) - b.getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            b.applyForce(Bt(force), rel);
            break;
        case ForceMode::Acceleration:
            // Scaling by mass makes only the linear part mass-independent; the turning part still
            // depends on the inertia.
            b.applyForce(Bt(force * s.mass), rel);
            break;
        case ForceMode::Impulse:
            b.applyImpulse(Bt(force), rel);
            break;
        case ForceMode::VelocityChange:
            b.applyImpulse(Bt(force * s.mass), rel);
            break;
    }
    b.activate(true);
}

void RigidBody::AddTorque(const Vec3& torque, ForceMode mode) {
    RigidBodyState& s = *state_;
    if (!IsFinite(torque) || !Usable(s) || s.kinematic) return;
    btRigidBody& b = *s.body;
    // Mass-independent modes act through the inertia: torque = I * angular acceleration.
    auto throughInertia = [&](const Vec3& t) {
        // The moments are given in the object's axes, so the vector is turned into them, scaled
        // per axis and turned back. With moments (500, 1500, 1600) and no rotation, 2 rad/s^2
        // about y needs 3000 N·m.
        Quat r = rotation();
        Vec3 local = glm::inverse(r) * t;
        return r * (local * s.inertia);
    };
    switch (mode) {
        case ForceMode::Force:
            b.applyTorque(Bt(torque));
            break;
        case ForceMode::Acceleration:
            b.applyTorque(Bt(throughInertia(torque)));
            break;
        case ForceMode::Impulse:
            b.applyTorqueImpulse(Bt(torque));
            break;
        case ForceMode::VelocityChange:
            b.applyTorqueImpulse(Bt(throughInertia(torque)));
            break;
    }
    b.activate(true);
}

void RigidBody::AddRelativeTorque(const Vec3& localTorque, ForceMode mode) {
    AddTorque(rotation() * localTorque, mode);
}

Vec3 RigidBody::GetPointVelocity(const Vec3& worldPoint) const {
    const RigidBodyState& s = *state_;
    // Without a body there is no rotation to add, so the pending linear velocity is returned. A
    // non-finite point also gets the plain linear velocity.
    if (!s.body || !IsFinite(worldPoint)) return velocity();
    return ToVec3(s.body->getVelocityInLocalPoint(Bt(worldPoint) - s.body->getCenterOfMassPosition()));
}

void RigidBody::MovePosition(const Vec3& p) {
    if (!IsFinite(p)) return;
    RigidBodyState& s = *state_;
    // The first call since the last target fills in the current pose, so the part not given stays
    // put and a later MoveRotation adds to the same target.
    if (!s.hasKinematicTarget) s.kinematicTarget = Pose{position(), rotation()};
    s.kinematicTarget.position = p;
    s.hasKinematicTarget = true;
    if (!s.kinematic) {
        // Writing the transform changes its version, which makes position() read from it straight
        // away. The target is dropped, as it applies only to kinematic bodies.
        object().transform().SetPosition(p);
        s.hasKinematicTarget = false;
    }
}

void RigidBody::MoveRotation(const Quat& q) {
    if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return;
    RigidBodyState& s = *state_;
    if (!s.hasKinematicTarget) s.kinematicTarget = Pose{position(), rotation()};
    // Normalised so that the target is a pure rotation.
    s.kinematicTarget.rotation = glm::normalize(q);
    s.hasKinematicTarget = true;
    if (!s.kinematic) {
        object().transform().SetRotation(q);
        s.hasKinematicTarget = false;
    }
}

void RigidBody::WakeUp() {
    if (state_->body) state_->body->activate(true);
}

void RigidBody::Sleep() {
    RigidBodyState& s = *state_;
    // A body with wheels is never put to sleep from here.
    if (!s.body || s.kinematic || !s.wheels.empty()) return;
    // Cleared first, so the body does not carry on with its old motion when it wakes.
    s.body->setLinearVelocity(btVector3(0, 0, 0));
    s.body->setAngularVelocity(btVector3(0, 0, 0));
    s.body->setActivationState(ISLAND_SLEEPING);
}

bool RigidBody::IsSleeping() const {
    // A body merely waiting to be deactivated does not count as asleep.
    return state_->body && state_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace eng
