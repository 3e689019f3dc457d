/*
 * Each late frame moves three smoothed values, yaw, pitch and lead, toward goals taken from the
 * car, then rebuilds the camera pose from them. Enabling sets the same values straight to their
 * goals, so the view starts settled instead of sweeping in from old numbers. Follow changes only
 * this state and Place only reads it, so Place has to run second for a frame's motion to show.
 */
#include "game/cameras/OverheadCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

namespace game {

namespace {
constexpr float MIN_PITCH = 10.0f;  // degrees; flatter would put the camera kilometres away
}

void OverheadCamera::LinkUp() {
    MainManager* manager = MainManager::Find(engine(), mainManager);
    if (!manager) return;
    // Only empty references are filled, so one set beforehand wins over the manager's.
    if (!targetTransform.Get()) targetTransform = manager->target;
    if (!vehicleController.Get()) vehicleController = manager->vehicle;
}

float OverheadCamera::SpeedShare(float carSpeed, float maxSpeed) {
    // Written as a negated test so that a NaN top speed ends here too.
    if (!(maxSpeed > 0.0f)) return 0.0f;
    // Reversing gives a negative share, which clamps to 0 and keeps the standing view.
    return eng::math::Clamp01(eng::math::Finite(carSpeed / maxSpeed));
}

void OverheadCamera::Follow(float carYaw, float speedShare, float dt) {
    const float a = eng::math::Clamp01(eng::math::Finite(speedShare));
    // The factor is capped at 1 so a long frame cannot overshoot: at 2 per second, any dt from 0.5
    // s up lands on the goal.
    currentYaw += eng::math::DeltaAngle(currentYaw, carYaw) * eng::math::Clamp01(headingSmoothing * dt);
    currentYaw = eng::math::Repeat(currentYaw, 360.0f);
    const float pitchGoal = eng::math::Lerp(standingPitch, fullSpeedPitch, a);
    const float t = eng::math::Clamp01(tiltSmoothing * dt);
    currentPitch += (pitchGoal - currentPitch) * t;
    currentLead += (a * leadDistance - currentLead) * t;
}

void OverheadCamera::Place() {
    eng::SceneObject* car = targetTransform.Get();
    if (!car) return;
    eng::SceneObject* self = cameraTransform.Get() ? cameraTransform.Get() : &object();
    const float pitch = std::clamp(currentPitch, MIN_PITCH, 90.0f);
    const eng::Quat heading = eng::QuatFromEuler({0.0f, currentYaw, 0.0f});
    const eng::Vec3 aim = car->transform().position() + heading * eng::kForward * currentLead;
    const eng::Quat view = eng::QuatFromEuler({pitch, currentYaw, 0.0f});
    // Along the view ray back up to the fixed height.
    const float reach = height / std::sin(glm::radians(pitch));
    // At 14 m and 70 degrees the reach is about 14.9 m, which puts the camera 14 m above the aim
    // and about 5.1 m behind it.
    self->transform().SetPositionAndRotation(aim - (view * eng::kForward) * reach, view);
}

void OverheadCamera::OnEnable() {
    LinkUp();
    if (eng::SceneObject* car = targetTransform.Get()) currentYaw = car->transform().eulerDegrees().y;
    const VehicleController* controller = vehicleController.Get();
    const float a = controller ? SpeedShare(controller->carSpeed, controller->maxSpeed) : 0.0f;
    currentPitch = eng::math::Lerp(standingPitch, fullSpeedPitch, a);
    currentLead = a * leadDistance;
    Place();
}

void OverheadCamera::OnLateFrame() {
    LinkUp();
    eng::SceneObject* car = targetTransform.Get();
    if (!car) return;
    const VehicleController* controller = vehicleController.Get();
    const float a = controller ? SpeedShare(controller->carSpeed, controller->maxSpeed) : 0.0f;
    Follow(car->transform().eulerDegrees().y, a, engine().time.frameTime);
    Place();
}

}  // namespace game
