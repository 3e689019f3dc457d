/*
 * Drives a car on physics wheels toward a target point. In each physics step Steer picks the
 * target and sets the steering and throttle commands, Wheels poses the visible wheels and narrows
 * the lock with speed, EngineAndBrakes turns the throttle into torques, and Suspension and
 * AntiRoll steady the body. OnFrame updates lights and sound, collects the ground contacts that
 * AntiRoll reads in later steps, and lets Unstick put a stuck or fallen car back. The wheel order
 * matters: indices 0 and 1 steer, 2 and 3 drive.
 */
#include "game/traffic/ArtificialVehicleController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody.h"
#include "game/driving/MainManager.h"

namespace game {

namespace {

eng::Vec3 WheelCentre(const eng::PhysicsWheel& wheel) {
    return wheel.transform().TransformPoint(wheel.center);
}

}  // namespace

void ArtificialVehicleController::FindTargets() {
    MainManager* manager = mainManager.Get();
    // Does nothing until the manager has a spawned vehicle, which is why OnFrame keeps retrying.
    // The lookups below fill only the points still unset, so ones assigned earlier are kept.
    if (HasTargets() || !manager || !manager->spawnedVehicle) return;
    eng::Engine& e = engine();
    if (!pathVehicleLeft) pathVehicleLeft = e.FindByTag("pathVehicleLeft");
    if (!pathVehicleMiddle) pathVehicleMiddle = e.FindByTag("pathVehicleMiddle");
    if (!pathVehicleRight) pathVehicleRight = e.FindByTag("pathVehicleRight");
}

bool ArtificialVehicleController::HasTargets() const {
    return pathVehicleLeft && pathVehicleMiddle && pathVehicleRight;
}

void ArtificialVehicleController::OnStart() {
    FindTargets();
    if (!carRigidbody) carRigidbody = GetComponent<eng::RigidBody>();
    if (eng::RigidBody* body = carRigidbody.Get()) {
        if (eng::SceneObject* c = centerOfMass.Get()) body->SetCenterOfMass(c->transform().localPosition());
        body->maxAngularVelocity = 5.0f;
    }
    // Wheels rewrites steerAngle as the speed changes, so the low-speed lock it blends from is
    // kept apart.
    currentSteerAngle = steerAngle;
    randomRange = engine().random.Range(5.0f, 15.0f);
    wheelHits.assign(wheelColliders.size(), eng::WheelHit{});
    wheelHitsAny.assign(wheelColliders.size(), false);
    travel_.assign(wheelColliders.size(), 1.0f);
}

void ArtificialVehicleController::OnPhysicsStep() {
    if (!carRigidbody) return;
    const float dt = engine().time.physicsStep;
    // World to the car's own frame, taken once for the step: the pose does not change until
    // the world steps.
    toLocal_ = transform().worldToLocalMatrix();
    // The order matters: Wheels shows the angle Steer has just set, EngineAndBrakes needs its
    // throttle and AntiRoll its horizontal. The later methods use carRigidbody unchecked, relying
    // on the test above.
    Steer();
    Wheels(dt);
    EngineAndBrakes();
    Suspension();
    AntiRoll();
}

void ArtificialVehicleController::Steer() {
    eng::SceneObject* target = nullptr;
    if (followVehicle) {
        if (!HasTargets()) return;
        target = left ? pathVehicleLeft.Get() : right ? pathVehicleRight.Get() : pathVehicleMiddle.Get();
    } else {
        if (pathPoints.empty()) return;
        currentPathIndex = std::clamp(currentPathIndex, 0, static_cast<int>(pathPoints.size()) - 1);
        target = pathPoints[static_cast<size_t>(currentPathIndex)].Get();
    }
    targetTransform = target;
    if (!target) return;
    const eng::Vec3 toTarget = target->transform().position() - transform().position();
    // The steering is the lock times the sideways share of the distance: a target 3 m right and 4
    // m ahead is 5 m away, so a 15 degree lock gives 15 * 3 / 5 = 9 degrees and horizontal becomes
    // 0.6.
    steerVector = eng::Vec3(toLocal_ * eng::Vec4(target->transform().position(), 1.0f));
    const float distance = eng::Magnitude(steerVector);
    // At the target itself there is no direction to steer to.
    const float steer = distance > eng::math::EPSILON ? steerAngle * steerVector.x / distance : 0.0f;
    if (followVehicle) {
        const bool far = glm::dot(toTarget, toTarget) > WAIT_DISTANCE * WAIT_DISTANCE;
        // Without throttle EngineAndBrakes applies the brakes, so an ordinary car brakes within 15
        // m of its target while a police car keeps pushing.
        vertical = isMoving && (isPolice || far) ? 1.0f : 0.0f;
    } else {
        // The waypoint loop is driven like a chase of a point that moves on when reached.
        vertical = isMoving ? 1.0f : 0.0f;
        // 400 square metres is a radius of 20 m, so the car turns for the next point well before
        // it reaches this one.
        if (glm::dot(toTarget, toTarget) <= WAYPOINT_REACHED_SQ)
            currentPathIndex = (currentPathIndex + 1) % static_cast<int>(pathPoints.size());
    }
    for (size_t i = 0; i < 2 && i < wheelColliders.size(); ++i) {
        if (eng::PhysicsWheel* w = wheelColliders[i].Get()) w->steerAngle = steer;
    }
    horizontal = steerAngle > eng::math::EPSILON ? steer / steerAngle : 0.0f;
}

void ArtificialVehicleController::Wheels(float dt) {
    for (size_t i = 0; i < wheelColliders.size(); ++i) {
        eng::PhysicsWheel* wheel = wheelColliders[i].Get();
        if (!wheel) continue;
        if (eng::SceneObject* model = i < wheelTransforms.size() ? wheelTransforms[i].Get() : nullptr) {
            // The physics wheel has already cast its suspension ray this step: its pose is the
            // contact point plus one radius up, or the suspension fully extended in the air.
            eng::Vec3 at;
            eng::Quat spun;
            wheel->GetWorldPose(at, spun);
            const eng::Quat turned =
                wheel->transform().rotation() * eng::QuatFromEuler({rotation, wheel->steerAngle, 0.0f});
            eng::Transform& t = model->transform();
            if (t.parent() == &transform()) {
                // A wheel model on the car itself: its local pose in the step's frame.
                t.SetLocalRotation(glm::inverse(transform().rotation()) * turned);
                t.SetLocalPosition(eng::Vec3(toLocal_ * eng::Vec4(at, 1.0f)));
            } else {
                t.SetPositionAndRotation(at, turned);
            }
        }
        // One spin angle for all wheels, advanced once per wheel.
        rotation += wheel->rpm() * oneOver360 * dt;
        if (rotation > 360.0f) rotation -= 360.0f;
        if (rotation < -360.0f) rotation += 360.0f;
    }
    // Blends the two locks by speed: 15 and 5 degrees at speedMph 50 of 100 give 10. Steer has
    // already run, so the new lock counts from the next step. A limit of zero leaves the lock
    // alone and avoids the division.
    if (highSpeedSteerAngleAtSpeed > eng::math::EPSILON) {
        steerAngle = currentSteerAngle + (highSpeedSteerAngle - currentSteerAngle) *
                                             eng::math::Clamp01(speedMph / highSpeedSteerAngleAtSpeed);
    }
}

void ArtificialVehicleController::EngineAndBrakes() {
    eng::RigidBody& body = *carRigidbody.Get();
    speedMph = 2.0f * eng::Magnitude(body.velocity());
    engineTorqueTimesVertical = engineTorque * vertical;
    // At maxSpeed only the drive is cut; vertical stays 1, so the brakes do not come on.
    const float motor = speedMph < maxSpeed ? engineTorque * vertical : 0.0f;
    for (size_t i = 2; i < 4 && i < wheelColliders.size(); ++i) {
        if (eng::PhysicsWheel* w = wheelColliders[i].Get()) w->motorTorque = motor;
    }
    float brake = brakeTorque, drag = 5.0f;
    if (isMoving && vertical != 0.0f) {
        brake = 0.0f;
        drag = followVehicle ? 0.05f : 0.15f;
    }
    for (size_t i = 0; i < wheelColliders.size(); ++i) {
        if (eng::PhysicsWheel* w = wheelColliders[i].Get())
            w->brakeTorque = i % 2 == 0 ? brake : brake * 0.5f;
    }
    // The heavy drag of 5 slows a braking car only above SLOW_SPEED; at or below it the drag is
    // 0.05 in every case.
    body.drag = speedMph > SLOW_SPEED ? drag : 0.05f;
}

void ArtificialVehicleController::Suspension() {
    eng::RigidBody& body = *carRigidbody.Get();
    const eng::Vec3 up = transform().up();
    const eng::Vec3 omega = body.angularVelocity();
    const float spin = eng::Magnitude(omega);
    eng::Vec3 predictedUp = up;
    // Tilts the up axis a little way along the present spin, so the righting torque leads the
    // motion: 2 rad/s gives 2 * 57.3 * 0.25 / 50, about 0.57 degrees. Without spin there is no
    // axis to normalise.
    if (spin > eng::math::EPSILON)
        predictedUp = eng::AngleAxis(spin * eng::math::RAD2DEG * stability / 50.0f, omega / spin) * up;
    const float comHeight = body.centerOfMass().y;
    for (const auto& ref : wheelColliders) {
        eng::PhysicsWheel* wheel = ref.Get();
        if (!wheel) continue;
        wheel->suspensionSpring.spring = naturalFrequency;
        wheel->suspensionSpring.damper = dampingRatio;
        const float wheelHeight = (toLocal_ * eng::Vec4(WheelCentre(*wheel), 1.0f)).y;
        wheel->forceAppPointDistance = wheel->radius + (comHeight - wheelHeight) - forceShift;
        // Each wheel in the air adds its share of the righting torque.
        if (!wheel->isGrounded()) body.AddTorque(glm::cross(predictedUp, eng::kUp) * 2500.0f);
    }
    const float yaw = transform().eulerDegrees().y;
    const float turned = yaw - m_OldRotation;
    // Turns the velocity by 0.75 * 0.75 = 0.56 of the yaw change, so a 2 degree turn swings it 1.1
    // degrees. The limit drops the jump when yaw wraps, such as 359 to 1 read as -358.
    if (std::fabs(turned) < 10.0f)
        body.SetVelocity(eng::AngleAxis(turned * steerHelper * 0.75f, eng::kUp) * body.velocity());
    m_OldRotation = yaw;
    body.AddForce(-up * (eng::Magnitude(body.velocity()) * 170.0f));
}

void ArtificialVehicleController::AntiRoll() {
    eng::RigidBody& body = *carRigidbody.Get();
    travel_.resize(wheelColliders.size(), 1.0f);
    for (size_t i = 0; i < wheelColliders.size(); ++i) {
        eng::PhysicsWheel* wheel = wheelColliders[i].Get();
        const bool touched = i < wheelHitsAny.size() && wheelHitsAny[i];
        if (!wheel || !touched) {
            travel_[i] = 1.0f;
            continue;
        }
        // A wheel without travel keeps the value it had.
        if (wheel->suspensionDistance <= eng::math::EPSILON) continue;
        // The contact's height in the wheel's frame (the wheel anchors are unscaled, so the
        // rotation alone takes the offset into it).
        const eng::Transform& w = wheel->transform();
        const float localY = (glm::inverse(w.rotation()) * (wheelHits[i].point - w.position())).y;
        // 0 is fully compressed, 1 fully extended: a contact 0.45 m below the wheel's origin with
        // radius 0.35 and suspension distance 0.2 gives 0.5.
        travel_[i] = (-localY - wheel->radius) / wheel->suspensionDistance;
    }
    for (size_t i = 0; i + 1 < wheelColliders.size(); i += 2) {
        eng::PhysicsWheel* first = wheelColliders[i].Get();
        eng::PhysicsWheel* second = wheelColliders[i + 1].Get();
        // Travels of 0.3 and 0.7 give -4000, which pushes the compressed first side up and the
        // extended second side down, against the roll.
        const float force = (travel_[i] - travel_[i + 1]) * antiRoll;
        if (first && first->isGrounded())
            body.AddForceAtPosition(first->transform().up() * -force, first->transform().position());
        if (second && second->isGrounded())
            body.AddForceAtPosition(second->transform().up() * force, second->transform().position());
    }
    if (wheelColliders.size() >= 2 && wheelColliders[0] && wheelColliders[1] &&
        wheelColliders[0].Get()->isGrounded() && wheelColliders[1].Get()->isGrounded()) {
        body.AddRelativeTorque({0.0f, horizontal * 5000.0f, 0.0f});
    }
}

void ArtificialVehicleController::OnFrame() {
    if (!HasTargets()) FindTargets();
    if (eng::SceneObject* b = brakeLights.Get()) b->SetActive(vertical == 0.0f);
    if (eng::SceneObject* n = nightLights.Get()) n->SetActive(isNightLight);
    // A product, not a quotient: the note rises to full pitch as soon as the car moves.
    if (eng::AudioSource* s = engineSound.Get())
        s->pitch = eng::math::Clamp(speedMph * maxSpeed + 0.5f, 0.0f, 1.0f);
    wheelHits.resize(wheelColliders.size());
    wheelHitsAny.resize(wheelColliders.size(), false);
    for (size_t i = 0; i < wheelColliders.size(); ++i) {
        eng::PhysicsWheel* w = wheelColliders[i].Get();
        eng::WheelHit hit;
        const bool touching = w && w->GetGroundHit(hit);
        wheelHitsAny[i] = touching;
        // Without contact the old hit stays in place, so AntiRoll must look at the flag first.
        if (touching) wheelHits[i] = hit;
    }
    Unstick(engine().time.frameTime);
}

void ArtificialVehicleController::Unstick(float dt) {
    const bool fallen = transform().localPosition().y < FALLEN_HEIGHT;
    // The timer runs only while the car wants to drive or has fallen, so a chaser waiting near its
    // target is not taken for stuck.
    if (vertical != 0.0f || fallen)
        timer = speedMph < SLOW_SPEED ? std::max(0.0f, timer - dt) : STUCK_SECONDS;
    eng::SceneObject* target = targetTransform.Get();
    // From 5 s, a slow car is put back once less than 1 s is left, after about 4 s; a fallen car
    // goes back at once.
    if (!target || !((speedMph < SLOW_SPEED && timer < 1.0f) || fallen)) return;
    eng::RigidBody* body = carRigidbody.Get();
    if (!body) return;
    body->SetVelocity(eng::Vec3(0.0f));
    body->SetAngularVelocity(eng::Vec3(0.0f));
    const float r = followVehicle ? randomRange : 0.0f;
    // The offset follows the world axes: r = 10 puts the car about 14.1 m away and 2 m up. On a
    // waypoint loop r is 0, so it lands above the point.
    transform().SetPositionAndRotation(target->transform().position() + eng::Vec3(-r, 2.0f, -r),
                                       target->transform().rotation());
    for (const auto& ref : wheelColliders) {
        if (eng::PhysicsWheel* w = ref.Get()) {
            w->motorTorque = 0.0f;
            w->brakeTorque = brakeTorque;
        }
    }
    // Without the refill the next frame could still see a slow car with a spent timer and put it
    // back again.
    timer = STUCK_SECONDS;
    // Keeps Suspension from reading the jump in heading as a turn and swinging the velocity.
    m_OldRotation = transform().eulerDegrees().y;
    ++resets_;
}

void ArtificialVehicleController::OnDisable() {
    if (eng::SceneObject* b = brakeLights.Get()) b->SetActive(false);
    if (eng::SceneObject* n = nightLights.Get()) n->SetActive(false);
}

}  // namespace game
