/*
 * Moves simple traffic cars round waypoint loops by setting their transforms directly. Both
 * controllers use StepAlongLoop to move and IsPlayerOrWalker to decide what to stop for; they
 * differ in how they notice it, one with a ray each frame, the other with trigger events. The
 * result is a moving flag that sets the sound pitch, the brake lights and whether the speed ramps
 * up or down. The speed changes after the step, so a new flag affects the distance covered from
 * the next frame on.
 */
#include "game/traffic/AmbientCars.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace game {

bool IsPlayerOrWalker(const eng::SceneObject& object) {
    if (object.name == "Collision Box" || object.name == "Collision Mesh") return true;
    // Starts at the object itself and climbs to the root, whereas the two collision names above
    // count only on the object passed in.
    for (const eng::Transform* t = &object.transform(); t; t = t->parent()) {
        if (t->object().name == "Character") return true;
    }
    return false;
}

int StepAlongLoop(eng::Transform& car, const std::vector<eng::Ref<eng::SceneObject>>& points, int current,
                  float threshold, float speed, float turnRate, float dt) {
    if (points.empty()) return 0;
    current = std::clamp(current, 0, static_cast<int>(points.size()) - 1);
    eng::SceneObject* point = points[static_cast<size_t>(current)].Get();
    // An empty reference is skipped without moving; the car goes for the next point on the next
    // call.
    if (!point) return (current + 1) % static_cast<int>(points.size());
    const eng::Vec3 p = point->transform().position(), own = car.position();
    const eng::Vec3 d{p.x - own.x, 0.0f, p.z - own.z};
    const float squared = glm::dot(d, d);
    // Compares squared metres, so a threshold of 0.5 means about 0.71 m. The call that reaches a
    // point only changes the index.
    if (squared <= threshold) return (current + 1) % static_cast<int>(points.size());
    const float length = std::sqrt(squared);
    const eng::Vec3 n = length > 1e-5f ? d / length : eng::Vec3(0.0f);
    car.SetPosition(own + n * (speed * dt));
    if (length > 1e-5f) car.SetRotation(eng::Slerp(car.rotation(), eng::LookRotation(n), turnRate * dt));
    return current;
}

void IntelligenceCarController::OnStart() {
    if (eng::SceneObject* o = EngineSound.Get()) {
        engineSource_ = o->GetComponent<eng::AudioSource>();
        if (eng::AudioSource* s = engineSource_.Get()) s->SetEnabled(false);
    }
    // EnginePower itself falls and rises in OnFrame, so its starting value is kept as the speed to
    // return to.
    _EnginePower = EnginePower;
    rigidbody = GetComponent<eng::RigidBody>();
    if (eng::RigidBody* b = rigidbody.Get()) b->maxAngularVelocity = 5.0f;
}

void IntelligenceCarController::OnFrame() {
    const float dt = engine().time.frameTime;
    WheelRotation += 900.0f * dt;
    eng::RaycastHit hit;
    eng::QueryOptions options;
    options.ignoreBody = rigidbody.Get();
    // A hit on something that IsPlayerOrWalker rejects counts as a clear road.
    IsMoving = !(engine().Module<eng::PhysicsWorld>().Raycast(transform().position(), transform().forward(),
                                                              hit, RayLength, options) &&
                 hit.object() && IsPlayerOrWalker(*hit.object()));
    if (eng::AudioSource* s = engineSource_.Get()) s->pitch = IsMoving ? 2.0f : 1.0f;
    if (eng::SceneObject* b = BrakeLights.Get()) b->SetActive(!IsMoving);
    if (IsMoving) {
        for (const auto& w : WheelTransforms) {
            if (eng::SceneObject* o = w.Get()) o->transform().Rotate({-WheelRotation, 0.0f, 0.0f});
        }
        if (WheelRotation > 360.0f) WheelRotation = 0.0f;
    }
    CurrentPoint =
        StepAlongLoop(transform(), Points, CurrentPoint, DistanceThreshold, EnginePower, WheelSpeed, dt);
    // From 10 m/s the car stops in about 0.07 s and needs 2 s to get back. At speed 0
    // StepAlongLoop still turns it toward its point.
    EnginePower = IsMoving ? std::min(EnginePower + 5.0f * dt, _EnginePower)
                           : std::max(0.0f, EnginePower - 150.0f * dt);
}

void IntelligenceVehicleController::OnStart() {
    rigidbody = GetComponent<eng::RigidBody>();
    if (eng::RigidBody* b = rigidbody.Get()) {
        b->maxAngularVelocity = 5.0f;
        if (eng::SceneObject* c = centerOfMass.Get()) b->SetCenterOfMass(c->transform().localPosition());
    }
}

void IntelligenceVehicleController::OnFrame() {
    const float dt = engine().time.frameTime;
    if (eng::AudioSource* s = engineSound.Get()) s->pitch = isMoving ? 1.0f : 0.5f;
    if (eng::SceneObject* b = brakeLights.Get()) b->SetActive(!isMoving);
    if (eng::SceneObject* n = nightLights.Get()) n->SetActive(areNightLightsOn);
    if (isMoving) {
        for (const auto& w : wheelTransforms) {
            if (eng::SceneObject* o = w.Get()) o->transform().Rotate({8.0f, 0.0f, 0.0f});
        }
    }
    currentPathIndex =
        StepAlongLoop(transform(), pathPoints, currentPathIndex, REACHED_SQ, motorTorque, steeringSpeed, dt);
    // With the default limit of 13 the car needs 13 / 5 = 2.6 s to reach full speed and 13 / 50 =
    // 0.26 s to stop.
    motorTorque = eng::math::Clamp(motorTorque + (isMoving ? 5.0f : -50.0f) * dt, 0.0f, maxMotorTorque);
}

void IntelligenceVehicleController::OnTriggerEnter(eng::Collider& other) {
    if (IsPlayerOrWalker(other.object())) isMoving = false;
}

void IntelligenceVehicleController::OnTriggerExit(eng::Collider& other) {
    isMoving = true;
}

}  // namespace game
