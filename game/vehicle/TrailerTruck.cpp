/*
 * Makes a towed trailer follow its truck's controls. On frames it copies wheel settings and the
 * brake lamp state; on physics steps it derives drive and brake torque from the truck's throttle,
 * gear and keys, then applies anti-roll forces to its own body. The truck link is read afresh in
 * each part, and without a truck the wheels keep the torques they last had while the anti-roll
 * forces go on working.
 */
#include "game/vehicle/TrailerTruck.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"

namespace game {

namespace {
constexpr float WHEEL_RPM_LIMIT = 3000.0f;  // a trailer wheel spinning faster cuts the drive
constexpr float FORWARD_STIFFNESS = 1.75f;
constexpr float DRIFT_SIDEWAYS_STIFFNESS = 1.25f, SIDEWAYS_STIFFNESS = 3.0f;
constexpr float YAW_PUSH = 5000.0f;  // N·m per unit of the truck's steering

eng::PhysicsWheel* PhysicsOf(const eng::Ref<WheelAlignment>& w) {
    WheelAlignment* a = w.Get();
    return a ? a->wheelCollider.Get() : nullptr;
}
}  // namespace

void TrailerTruck::OnCreate() {
    carRigidbody = GetComponent<eng::RigidBody>();
}

void TrailerTruck::OnStart() {
    eng::RigidBody* rb = carRigidbody.Get();
    if (!rb) return;
    rb->interpolation = eng::Interpolation::Interpolate;
    if (eng::SceneObject* com = centerOfMass.Get()) {
        const eng::Vec3 p = com->transform().localPosition();
        const eng::Vec3 s = transform().localScale();
        // A child's local position leaves out its parent's scale, so it is multiplied in here: 0.5
        // m at scale 2 becomes 1 m.
        rb->SetCenterOfMass(eng::Vec3(p.x * s.x, p.y * s.y, p.z * s.z));
    }
}

void TrailerTruck::OnFrame() {
    Wheels();
    Lights();
}

void TrailerTruck::Lights() {
    VehicleController* truck = vehicleController.Get();
    eng::SceneObject* lamps = brakeLights.Get();
    if (!truck || !lamps) return;
    eng::SceneObject* truckLamps = truck->brakeLights.Get();
    // Reads the lamps' own switch and not their visibility in the tree, so truck lamps hidden
    // through a parent still light the trailer's.
    const bool lit = truckLamps && truckLamps->IsActiveSelf();
    if (lamps->IsActiveSelf() != lit) lamps->SetActive(lit);
}

void TrailerTruck::OnPhysicsStep() {
    Engine();
    Brake();
    AntiRoll();
}

void TrailerTruck::Wheels() {
    VehicleController* truck = vehicleController.Get();
    if (!truck) return;
    const bool drift = truck->controllerType == VehicleController::ControllerType::Drift;
    // The truck's first wheel sets side, size and distance for the trailer's wheels.
    WheelAlignment* lead = truck->allWheelColliders.empty() ? nullptr : truck->allWheelColliders[0].Get();
    for (const auto& w : wheelColliders) {
        WheelAlignment* a = w.Get();
        if (!a) continue;
        if (eng::PhysicsWheel* pw = a->wheelCollider.Get()) {
            eng::FrictionCurve f = pw->forwardFriction;
            f.stiffness = FORWARD_STIFFNESS;
            pw->forwardFriction = f;
            eng::FrictionCurve s = pw->sidewaysFriction;
            s.stiffness = drift ? DRIFT_SIDEWAYS_STIFFNESS : SIDEWAYS_STIFFNESS;
            pw->sidewaysFriction = s;
        }
        if (lead) {
            a->wheelSide = lead->wheelSide;
            a->wheelSize = lead->wheelSize;
            a->wheelDistance = lead->wheelDistance;
        }
    }
}

float TrailerTruck::DriveTorque(const VehicleController& truck, float wheelRpm, float rpm0, float rpm1) {
    // rpm0 and rpm1 belong to the trailer's first two wheels, so one of them spinning too fast
    // cuts the drive on the whole trailer.
    if (truck.carSpeed > truck.maxSpeed || rpm0 > WHEEL_RPM_LIMIT || rpm1 > WHEEL_RPM_LIMIT) return 0.0f;
    if (truck.isReverse) {
        // The throttle is negative in reverse, which makes the torque negative as well.
        return (truck.carSpeed < truck.maxReverseSpeed && wheelRpm < WHEEL_RPM_LIMIT)
                   ? 0.5f * truck.engineTorque * truck.motorInput
                   : 0.0f;
    }
    // Higher gears get less torque. With the default curve gear index 2 gives 1.704, so an engine
    // torque of 1000 at full throttle yields 0.25 * 1000 / 1.704 = about 147 per wheel. The floor
    // keeps the division finite.
    const float divisor =
        std::max(truck.gearTorqueCurve.Evaluate(static_cast<float>(truck.currentGear)), 1e-3f);
    return eng::math::Clamp01(truck.motorInput) * 0.25f * truck.engineTorque / divisor;
}

float TrailerTruck::BrakeTorque(const VehicleController& truck) {
    // The order decides when several cases hold: the handbrake comes first, then light coasting
    // drag, then the foot brake. A brake torque of 3000 gives 1000, 40 and 600. The foot brake
    // does nothing while an automatic box is in reverse.
    if (truck.handbrakeKey) return truck.brakeTorque / 3.0f;
    if (truck.motorInput == 0.0f && !truck.changingGear && !truck.brakeKey) return truck.brakeTorque / 75.0f;
    if (!truck.brakeKey || (truck.isReverse && truck.automaticGear)) return 0.0f;
    return truck.brakeTorque / 5.0f;
}

void TrailerTruck::Engine() {
    VehicleController* truck = vehicleController.Get();
    if (!truck) return;
    eng::PhysicsWheel* w0 = wheelColliders.size() > 0 ? PhysicsOf(wheelColliders[0]) : nullptr;
    eng::PhysicsWheel* w1 = wheelColliders.size() > 1 ? PhysicsOf(wheelColliders[1]) : nullptr;
    const float r0 = w0 ? std::fabs(w0->rpm()) : 0.0f;
    const float r1 = w1 ? std::fabs(w1->rpm()) : 0.0f;
    for (const auto& w : wheelColliders) {
        if (eng::PhysicsWheel* pw = PhysicsOf(w))
            pw->motorTorque = eng::math::Finite(DriveTorque(*truck, std::fabs(pw->rpm()), r0, r1));
    }
}

void TrailerTruck::Brake() {
    VehicleController* truck = vehicleController.Get();
    if (!truck) return;
    const float torque = eng::math::Finite(BrakeTorque(*truck));
    for (const auto& w : wheelColliders) {
        if (eng::PhysicsWheel* pw = PhysicsOf(w)) pw->brakeTorque = torque;
    }
}

// Stiffens the trailer against leaning by comparing the two wheels of a pair. A wheel in the air
// counts as fully extended (1) but receives no force itself.
void TrailerTruck::AntiRoll() {
    eng::RigidBody* rb = carRigidbody.Get();
    if (!rb) return;
    const size_t n = wheelColliders.size();
    std::vector<float> travel(n, 1.0f);
    std::vector<bool> grounded(n, false);
    for (size_t i = 0; i < n; ++i) {
        WheelAlignment* a = wheelColliders[i].Get();
        eng::PhysicsWheel* pw = a ? a->wheelCollider.Get() : nullptr;
        eng::WheelHit hit;
        if (!pw || !pw->GetGroundHit(hit)) continue;
        grounded[i] = true;
        const float h = a->transform().InverseTransformPoint(hit.point).y;
        // Runs from 0 for a compressed spring to 1 for an extended one: contact 0.5 m below the
        // wheel's origin, radius 0.35 and distance 0.3 give 0.5.
        travel[i] = pw->suspensionDistance > 0.0f ? (-h - pw->radius) / pw->suspensionDistance : 1.0f;
    }
    // Wheels are taken in pairs, so an odd last wheel is left out. Travel 0.5 against 1 at
    // antiRoll 10000 gives force -5000, which pushes the compressed left side up with 5000 N.
    for (size_t i = 0; i + 1 < n; i += 2) {
        const float force = eng::math::Finite((travel[i] - travel[i + 1]) * antiRoll);
        WheelAlignment* left = wheelColliders[i].Get();
        WheelAlignment* right = wheelColliders[i + 1].Get();
        if (grounded[i] && left)
            rb->AddForceAtPosition(left->transform().up() * -force, left->transform().position());
        if (grounded[i + 1] && right)
            rb->AddForceAtPosition(right->transform().up() * force, right->transform().position());
    }
    VehicleController* truck = vehicleController.Get();
    // Steering turns the trailer directly only while its first pair is on the ground.
    if (truck && n >= 2 && grounded[0] && grounded[1])
        rb->AddRelativeTorque(eng::Vec3(0.0f, truck->steerInput * YAW_PUSH, 0.0f));
}

}  // namespace game
