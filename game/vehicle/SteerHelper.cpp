/*
 * Helps the car turn on each physics step in two ways: a yaw push from the angle between two
 * marker objects, and a rotation of the velocity that follows the change in heading. The heading
 * is stored after both, because the second needs the previous value. The markers are more than a
 * display: the push needs both, and they are created here only when showDebugObjects is set.
 */
#include "game/vehicle/SteerHelper.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"

namespace game {

using eng::math::Clamp;

namespace {
constexpr float MIN_ASSIST_SPEED_KMH = 1.0f;
constexpr float MAX_HEADING_STEP = 10.0f;  // degrees per step; bigger jumps are teleports, not turns
}  // namespace

void SteerHelper::OnCreate() {
    _rb = GetComponent<eng::RigidBody>();
    _lastRotationY = transform().eulerDegrees().y;
    if (showDebugObjects) CreateDebugObjects();
}

void SteerHelper::CreateDebugObjects() {
    _steeringVisualizer = CreateVisualizer("Steering Direction", eng::Vec3(1.0f, 2.0f, 0.0f));
    _velocityVisualizer = CreateVisualizer("Velocity Direction", eng::Vec3(-1.0f, 2.0f, 0.0f));
}

eng::SceneObject* SteerHelper::CreateVisualizer(const char* objName, const eng::Vec3& localPos) {
    eng::SceneObject* marker = engine().CreateObject(objName, &object());
    marker->transform().SetLocalPosition(localPos);
    marker->transform().SetLocalScale(eng::Vec3(0.1f, 0.1f, 3.0f));
    auto* renderer = marker->AddComponent<eng::MeshRenderer>();
    renderer->mesh = eng::MeshBuilder::Box(eng::Vec3(1.0f));
    renderer->castShadows = false;
    return marker;
}

void SteerHelper::OnPhysicsStep() {
    eng::RigidBody* rb = _rb.Get();
    if (!rb) return;
    // Returning here also leaves _lastRotationY at the heading of the last assisted step.
    if (eng::Magnitude(rb->velocity()) * 3.6f < MIN_ASSIST_SPEED_KMH) return;
    ApplySteerAlignment();
    ApplyVelocityCorrection();
    _lastRotationY = transform().eulerDegrees().y;
}

void SteerHelper::ApplySteerAlignment() {
    eng::RigidBody* rb = _rb.Get();
    if (!rb) return;
    const float dt = engine().time.frameTime;
    float forward = transform().InverseTransformDirection(rb->velocity()).z;
    float yawRate = rb->angularVelocity().y;
    eng::SceneObject* velocity = _velocityVisualizer.Get();
    eng::SceneObject* steering = _steeringVisualizer.Get();
    if (velocity) {
        // The clamped forward speed shrinks the angle below 1 m/s and makes it 0 in reverse. At 5
        // m/s, a yaw rate of 1 rad/s gives 57.3 / 3, about 19 degrees.
        float angle = Clamp(eng::math::Clamp01(forward) * yawRate * eng::math::RAD2DEG / 3.0f, -45.0f, 45.0f);
        velocity->transform().SetLocalRotation(
            eng::Slerp(velocity->transform().localRotation(), eng::AngleAxis(angle, eng::kUp), 20.0f * dt));
    }
    if (steering) {
        eng::PhysicsWheel* wheel = wheelCollider.Get();
        steering->transform().SetLocalRotation(eng::AngleAxis(wheel ? wheel->steerAngle : 0.0f, eng::kUp));
    }
    if (velocity && steering) {
        float d =
            eng::SignedAngle(velocity->transform().forward(), steering->transform().forward(), eng::kUp);
        // At 20 m/s forward, clamped to 10, and 30 degrees between the markers, this is 10 / 600 *
        // 30 * 0.1 = 0.05. In reverse the sign flips.
        float change = Clamp(forward, -10.0f, 10.0f) / 600.0f * d * 0.1f;
        rb->AddRelativeTorque(eng::Vec3(0.0f, eng::math::Finite(change), 0.0f),
                              eng::ForceMode::VelocityChange);
    }
}

void SteerHelper::ApplyVelocityCorrection() {
    eng::RigidBody* rb = _rb.Get();
    if (!rb) return;
    // DeltaAngle takes the short way round, so going from 359 to 1 degree counts as 2, not -358.
    float x = eng::math::DeltaAngle(_lastRotationY, transform().eulerDegrees().y);
    if (std::fabs(x) < MAX_HEADING_STEP) {
        // Rotating keeps the speed and changes only the direction. With assistStrength 1, a 4
        // degree turn of the body swings the velocity by 2.
        rb->SetVelocity(eng::AngleAxis(x * assistStrength * 0.5f, eng::kUp) * rb->velocity());
    }
}

}  // namespace game
