/*
 * Spawns a trailer from a template, sets it down with its hitch eye on the truck's ball and joins
 * the two bodies. Coupling happens once; after that the physics step measures the distance between
 * eye and ball and repeats the placement when it has grown too large. Placement and measurement
 * both go through the trailer link and its joint, so they do nothing until coupling has filled
 * that link.
 */
#include "game/vehicle/TrailerHitch.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Joints.h"
#include "engine/physics/RigidBody.h"
#include "game/vehicle/TrailerTruck.h"
#include "game/vehicle/VehicleController.h"

namespace game {

namespace {

// The truck's heading alone: a trailer put back behind a truck that is being righted should
// stand on its wheels, not copy the truck's roll.
eng::Quat Heading(const eng::Quat& rotation) {
    // Flattens the forward vector onto the ground plane; (1, 0, 0) gives a yaw of 90 degrees.
    const eng::Vec3 f = rotation * eng::kForward;
    const float yaw = std::atan2(f.x, f.z) * eng::math::RAD2DEG;
    return eng::QuatFromEuler(eng::Vec3(0.0f, std::isfinite(yaw) ? yaw : 0.0f, 0.0f));
}

eng::HitchJoint* JointOf(TrailerTruck* t) {
    return t ? t->GetComponent<eng::HitchJoint>() : nullptr;
}

}  // namespace

TrailerTruck* TrailerHitch::Couple() {
    if (TrailerTruck* existing = trailer.Get()) return existing;
    if (trailerTemplate.empty()) return nullptr;
    auto* truck = GetComponent<VehicleController>();
    eng::RigidBody* truckBody = GetComponent<eng::RigidBody>();
    if (!truckBody) {
        eng::Log::Warning("Trailer hitch on " + object().name + " has no rigid body to tow from");
        return nullptr;
    }
    if (!engine().HasTemplate(trailerTemplate)) {
        eng::Log::Error("Trailer hitch on " + object().name + ": no trailer template '" + trailerTemplate +
                        "'");
        return nullptr;
    }
    // The truck's own position is just a starting place; PlaceBehind moves the trailer before the
    // joint gets its second body.
    eng::SceneObject* o =
        engine().Instantiate(trailerTemplate, transform().position(), Heading(transform().rotation()));
    TrailerTruck* t = o ? o->GetComponent<TrailerTruck>() : nullptr;
    eng::HitchJoint* joint = JointOf(t);
    if (!t || !joint) {
        eng::Log::Error("Trailer template '" + trailerTemplate + "' has no trailer component or hitch joint");
        if (o) engine().Destroy(o);
        return nullptr;
    }
    o->name = "Trailer";
    if (eng::Transform* parent = transform().parent()) o->transform().SetParent(parent, true);
    // Must be set before PlaceBehind, which finds the trailer through this link.
    trailer = t;
    t->vehicleController = truck;
    PlaceBehind();
    joint->connectedBody = truckBody;
    joint->SetEnabled(true);
    return t;
}

void TrailerHitch::PlaceBehind() {
    TrailerTruck* t = trailer.Get();
    eng::HitchJoint* joint = JointOf(t);
    // JointOf passes a null trailer through as a null joint, so this one check covers both.
    if (!joint) return;
    const eng::Quat heading = Heading(transform().rotation());
    const eng::Vec3 ball = transform().TransformPoint(hitchPoint);
    // Subtracting the turned anchor puts the eye on the ball. With heading 0, ball (0, 0.5, -2)
    // and anchor (0, 0.5, 3), the trailer's origin lands at (0, 0, -5).
    t->transform().SetPositionAndRotation(ball - heading * joint->anchor, heading);
    if (eng::RigidBody* body = t->carRigidbody.Get()) {
        eng::RigidBody* truckBody = GetComponent<eng::RigidBody>();
        // Taking over the truck's velocity keeps the joint from having to pull a standing trailer
        // up to speed in one step.
        body->SetVelocity(truckBody ? truckBody->velocity() : eng::Vec3(0.0f));
        body->SetAngularVelocity(eng::Vec3(0.0f));
    }
}

float TrailerHitch::HitchGap() const {
    TrailerTruck* t = trailer.Get();
    eng::HitchJoint* joint = JointOf(t);
    if (!joint) return 0.0f;
    const eng::Vec3 eye = t->transform().TransformPoint(joint->anchor);
    return eng::Magnitude(eye - transform().TransformPoint(hitchPoint));
}

void TrailerHitch::OnPhysicsStep() {
    if (!trailer.Get()) return;
    const float gap = HitchGap();
    if (!(gap <= realignDistance)) PlaceBehind();  // NaN counts as far off
}

void TrailerHitch::OnDestroy() {
    if (TrailerTruck* t = trailer.Get()) engine().Destroy(&t->object());
}

}  // namespace game
