/*
 * The physics step derives distance, field of view, smoothing speed and tilt from the car's
 * motion, and the late frame turns them into a pose around the follow point. That frame reads zoom
 * input, then runs either the fixed view, which trails the heading, or the free view, which adds
 * mouse or touch orbit; both share the look keys and the roll. Zoom travels the other way, so a
 * new zoomOffset reaches baseDistance only at the next physics step. Both views read their current
 * angles back from the transform, so turning this object elsewhere moves where the smoothing
 * starts.
 */
#include "game/cameras/VehicleCamera.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/controls/TouchInputController.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

namespace game {

namespace {

constexpr float BOOST_FOV_RATE = 5.0f;  // degrees per second
constexpr float BOOST_FOV_MAX = 5.0f;
constexpr float FOV_STILL = 50.0f, FOV_FULL_SPEED = 60.0f;
constexpr float COMPACT_FOV_STILL = 40.0f, COMPACT_FOV_FULL_SPEED = 45.0f;
// A sideways speed of 2 asks for 4 degrees of tilt; from 3.5 upward the goal stays at 7.
constexpr float TILT_GAIN = 2.0f, TILT_GOAL_LIMIT = 7.0f;
// Spreading two fingers by this many pixels backs the camera off by one metre.
constexpr float PINCH_PIXELS_PER_METRE = 30.0f;
constexpr float SCROLL_METRES_PER_UNIT = 10.0f;

float Yaw(const eng::Transform& t) {
    return t.eulerDegrees().y;
}
float Pitch(const eng::Transform& t) {
    return t.eulerDegrees().x;
}

}  // namespace

// The result lies above -180 and up to 180. From 350 to 10 degrees it is 20; from 10 to 350 the
// wrapped 340 becomes -20.
float VehicleCamera::ShortArcDelta(float current, float target) {
    float delta = eng::math::Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

// Null when the chosen object carries no camera; UpdateFraming then skips the field of view but
// still works out the distance.
eng::Camera* VehicleCamera::ViewCamera() const {
    if (eng::SceneObject* o = cameraTransform.Get()) return o->GetComponent<eng::Camera>();
    return object().GetComponent<eng::Camera>();
}

void VehicleCamera::UpdateFraming(float carSpeed, float maxSpeed, float carBaseDistance, bool boostKey,
                                  float dt) {
    // The sign is kept in s so that reversing can be told from standing further down; a is the
    // clamped share.
    const float s = maxSpeed != 0.0f ? eng::math::Finite(carSpeed / maxSpeed) : 0.0f;
    const float a = eng::math::Clamp01(s);
    // Builds while the key is held and drains at the same rate, so a full boost takes one second
    // each way.
    boostFieldOfView = eng::math::Clamp(boostFieldOfView + (boostKey ? BOOST_FOV_RATE : -BOOST_FOV_RATE) * dt,
                                        0.0f, BOOST_FOV_MAX);
    eng::Camera* view = ViewCamera();
    if (enableSpeedBasedDistance && view) {
        // Boost belongs to the full-speed end and is scaled by a: half speed with full boost gives
        // 50 + 0.5 * 15 = 57.5 degrees, and at rest boost changes nothing.
        view->fieldOfView = FOV_STILL + a * (FOV_FULL_SPEED + boostFieldOfView - FOV_STILL);
    }
    // Gives 3 at rest and in reverse, rising to 5 at top speed.
    if (enableSpeedBasedRotation) rotationSmoothingSpeed = s < 0.0f ? 3.0f : 3.0f + 2.0f * std::min(s, 1.0f);
    float d = carBaseDistance;
    if (enableSpeedBasedDistance) d = zoomOffset + d + a * speedDistanceMultiplier;
    // Comes after the speed-based block so that the compact field of view wins when both are on.
    if (enableCompactMode) {
        if (view)
            view->fieldOfView =
                COMPACT_FOV_STILL + a * (COMPACT_FOV_FULL_SPEED + boostFieldOfView - COMPACT_FOV_STILL);
        d = zoomOffset + (d + compactMinOffset) + a * (compactMaxOffset - compactMinOffset);
    }
    // Rebuilt from the car's own distance each step, so the offsets do not pile up.
    baseDistance = d;
}

void VehicleCamera::UpdateTilt(float localSidewaysVelocity, float dt) {
    if (!enableTiltEffect) {
        currentTiltAngle = 0.0f;
        return;
    }
    const float goal = eng::math::Clamp(TILT_GAIN * eng::math::Finite(localSidewaysVelocity),
                                        -TILT_GOAL_LIMIT, TILT_GOAL_LIMIT);
    // Closes a share of the gap per call, 4 percent at a dt of 0.02, and the cap at 1 prevents
    // overshoot on long steps.
    currentTiltAngle += (goal - currentTiltAngle) * eng::math::Clamp01(2.0f * dt);
}

bool VehicleCamera::ApplyPinch(const eng::Vec2& p0, const eng::Vec2& d0, const eng::Vec2& p1,
                               const eng::Vec2& d1, float screenW, float screenH) {
    middleScreenArea = eng::Rect{0.25f * screenW, 0.25f * screenH, 0.5f * screenW, 0.5f * screenH};
    auto inside = [&](const eng::Vec2& p) {
        return p.x >= 0.25f * screenW && p.x < 0.75f * screenW && p.y >= 0.25f * screenH &&
               p.y < 0.75f * screenH;
    };
    // Both fingers must be in the middle half of the screen each way: on 1920 by 1080, x from 480
    // to below 1440 and y from 270 to below 810. A refused pinch leaves isZooming alone, so touch
    // look can still act.
    if (!inside(p0) || !inside(p1)) return false;
    isZooming = true;
    // Taking each finger's movement off its position gives where it was before, so no touch state
    // has to be stored here.
    const float previous = glm::length((p0 - d0) - (p1 - d1));
    const float now = glm::length(p0 - p1);
    // Fingers going from 100 to 160 pixels apart give -60 / -30, which is 2 m further away.
    zoomOffset =
        eng::math::Clamp(zoomOffset + (previous - now) / -PINCH_PIXELS_PER_METRE, ZOOM_MIN, ZOOM_MAX);
    return true;
}

void VehicleCamera::ApplyScroll(float wheel) {
    // Ignores wheel values up to 0.01 and, through the negated test, NaN as well.
    if (!(std::fabs(wheel) > 0.01f)) return;
    isZooming = true;
    // A wheel value of 0.1 brings the camera 1 m closer.
    zoomOffset = eng::math::Clamp(zoomOffset - SCROLL_METRES_PER_UNIT * wheel, ZOOM_MIN, ZOOM_MAX);
}

void VehicleCamera::LinkUp() {
    MainManager* manager = MainManager::Find(engine(), mainManager);
    if (manager) {
        if (!targetTransform.Get()) targetTransform = manager->target;
        if (!vehicleController.Get()) vehicleController = manager->vehicle;
        if (!followTarget.Get()) followTarget = manager->follow;
    }
    // Runs after the manager's part because the body and the car object are reached through the
    // controller that may just have been filled in.
    if (VehicleController* car = vehicleController.Get()) {
        if (!carRigidbody.Get()) carRigidbody = car->object().GetComponent<eng::RigidBody>();
        if (!carTransform.Get()) carTransform = &car->object();
    }
}

void VehicleCamera::OnStart() {
    LinkUp();
}

void VehicleCamera::OnPhysicsStep() {
    LinkUp();
    VehicleController* car = vehicleController.Get();
    eng::SceneObject* target = targetTransform.Get();
    if (!car || !target) return;
    const float dt = engine().time.frameTime;
    UpdateFraming(car->carSpeed, car->maxSpeed, car->baseDistance, car->boostKey, dt);
    float sideways = 0.0f;
    if (eng::RigidBody* body = target->GetComponent<eng::RigidBody>()) {
        // In the target's own axes x holds only the sideways part, so driving straight gives no
        // tilt whatever the heading.
        sideways = target->transform().InverseTransformDirection(body->velocity()).x;
    }
    UpdateTilt(sideways, dt);
}

// True also means that mainManager is set, which FreeAxisUpdate relies on when it uses the manager
// without a check.
bool VehicleCamera::Mobile() const {
    const MainManager* manager = mainManager.Get();
    return manager && manager->mobileController;
}

void VehicleCamera::ZoomInput() {
    // Cleared each frame because the free view ignores look input while this is set; one zoom
    // would otherwise block looking around for good.
    isZooming = false;
    eng::Input* input = engine().FindModule<eng::Input>();
    if (!input) return;
    if (Mobile()) {
        if (input->touchCount() != 2) return;
        const eng::Touch& t0 = input->GetTouch(0);
        const eng::Touch& t1 = input->GetTouch(1);
        ApplyPinch(t0.position, t0.deltaPosition, t1.position, t1.deltaPosition,
                   static_cast<float>(engine().screen.width), static_cast<float>(engine().screen.height));
        return;
    }
    ApplyScroll(input->GetAxis("Mouse ScrollWheel"));
}

// Changes only the yaw goal, which the caller resets to the follow point's yaw each frame, so the
// view swings out and back through the normal smoothing. The keys are handled last and override
// the reversing view.
void VehicleCamera::LookKeys(float followYaw) {
    bool applied = false;
    if (VehicleController* car = vehicleController.Get()) {
        // Driving backwards under throttle: look the way the car goes.
        if (car->lastVelocity < -1.0f && car->motorInput < 0.0f) {
            targetRotationY = followYaw + 180.0f;
            applied = true;
        }
    }
    if (eng::Input* input = engine().FindModule<eng::Input>()) {
        const bool q = input->GetKey("q"), e = input->GetKey("e"), b = input->GetKey("b");
        if (q) targetRotationY = followYaw + 90.0f;
        // Holding b looks back even together with q or e; with q and e alone, e wins.
        if (e) targetRotationY = b ? followYaw + 180.0f : followYaw - 90.0f;
        if (b && !e) targetRotationY = followYaw + 180.0f;
        applied = applied || q || e || b;
    }
    // Drops the orbit collected from the mouse or touch, which would otherwise be added to the
    // chosen direction.
    if (applied && enableFreeAxis) mouseYRotation = 0.0f;
}

// Both views call this last, since it lays the roll over the rotation that LookAt or SetRotation
// has just written.
void VehicleCamera::ApplyRoll() {
    eng::Vec3 euler = transform().eulerDegrees();
    euler.z = eng::math::Clamp(currentTiltAngle, -ROLL_LIMIT, ROLL_LIMIT);
    transform().SetEulerDegrees(euler);
}

// Needs followTarget to be set; OnLateFrame checks that before calling.
void VehicleCamera::FixedAxisUpdate(float dt) {
    eng::Transform& follow = followTarget.Get()->transform();
    eng::Transform& self = transform();
    targetRotationY = Yaw(follow);
    currentRotationY = Yaw(self);
    currentCameraHeight = self.position().y;
    targetCameraHeight = follow.position().y + cameraHeight;
    VehicleController* car = vehicleController.Get();
    // Zero time holds the heading still while spinNeutral is set; the height below uses the real
    // dt and keeps following.
    timeDeltaTime = car && car->spinNeutral ? 0.0f : dt;
    LookKeys(Yaw(follow));

    const float r = rotationSmoothingSpeed;
    float t = r * timeDeltaTime;
    if (car && car->controllerType == VehicleController::ControllerType::DriftVaro) {
        // The heading lag grows up to five-fold as the slide reaches 30 degrees.
        float beta = 0.0f;
        if (eng::RigidBody* body = carRigidbody.Get()) {
            beta = eng::SignedAngle(car->transform().forward(), body->velocity(), eng::kUp);
        }
        // The rate falls from r to 0.2 * r: with r at 5 and a slide of 15 degrees it is 5 - 4 *
        // 0.5 = 3. Without a body beta stays 0 and the full rate applies.
        t = timeDeltaTime * (r + (0.2f * r - r) * std::min(std::fabs(beta) / 30.0f, 1.0f));
    }
    currentRotationY += ShortArcDelta(currentRotationY, targetRotationY) * eng::math::Clamp01(t);
    currentCameraHeight +=
        (targetCameraHeight - currentCameraHeight) * eng::math::Clamp01(heightSmoothingSpeed * dt);

    // Despite its name, back points ahead along the smoothed heading; subtracting it below puts
    // the camera behind the follow point.
    const eng::Vec3 back = eng::QuatFromEuler({0.0f, currentRotationY, 0.0f}) * eng::kForward;
    eng::Vec3 position = follow.position() - back * baseDistance;
    // Replaces the follow point's height with the one smoothed separately above.
    position.y = currentCameraHeight;
    self.SetPosition(position);
    self.LookAt(follow.position() + eng::kUp * cameraElevation);
    ApplyRoll();
}

void VehicleCamera::FreeAxisUpdate(float dt) {
    eng::Transform& follow = followTarget.Get()->transform();
    eng::Transform& self = transform();
    targetRotationX = Pitch(follow);
    targetRotationY = Yaw(follow);
    currentRotationX = Pitch(self);
    currentRotationY = Yaw(self);
    VehicleController* car = vehicleController.Get();
    // In this view the zero time holds both pitch and yaw; the position still follows the car.
    timeDeltaTime = car && car->spinNeutral ? 0.0f : dt;
    LookKeys(Yaw(follow));

    // Look input is scaled by the physics step, not the frame time.
    const float step = engine().time.physicsStep;
    MainManager* manager = mainManager.Get();
    if (Mobile()) {
        TouchInputController* touch = manager->touchManager.Get();
        if (touch && !isZooming) {
            mouseXRotation -= touch->GetTouchAxis("Mouse Y") * rotationAxisSpeed * step;
            mouseYRotation += touch->GetTouchAxis("Mouse X") * rotationAxisSpeed * step;
        }
    } else if (eng::Input* input = engine().FindModule<eng::Input>()) {
        if (input->GetMouseButton(1) && !isZooming) {
            mouseXRotation -= input->GetAxis("Mouse Y") * rotationAxisSpeed * step;
            mouseYRotation += input->GetAxis("Mouse X") * rotationAxisSpeed * step;
        }
    }
    // Limits the stored look angle and not the final pitch, so pushing past an end does not build
    // up travel that must be undone first.
    mouseXRotation = eng::math::Clamp(mouseXRotation, PITCH_MIN, PITCH_MAX);

    // cameraElevation is added as degrees here, while the fixed view uses it as a height above the
    // follow point.
    const float pitchGoal = mouseXRotation + targetRotationX + cameraElevation;
    const float pitch = currentRotationX + ShortArcDelta(currentRotationX, pitchGoal) *
                                               eng::math::Clamp01(timeDeltaTime * rotationSmoothingSpeed);
    const float yawGoal = targetRotationY + mouseYRotation;
    // Yaw is paced by heightSmoothingSpeed, the same value that paces the height in the fixed
    // view, so tuning it affects both.
    const float yaw = currentRotationY + ShortArcDelta(currentRotationY, yawGoal) *
                                             eng::math::Clamp01(heightSmoothingSpeed * timeDeltaTime);
    const eng::Quat rotation = eng::QuatFromEuler({pitch, yaw, 0.0f});
    self.SetRotation(rotation);
    // Built from the smoothed rotation, so the camera orbits at baseDistance; cameraHeight is then
    // added straight up, whatever the pitch.
    self.SetPosition(follow.position() - (rotation * eng::kForward) * baseDistance +
                     eng::Vec3(0.0f, cameraHeight, 0.0f));
    ApplyRoll();
}

void VehicleCamera::OnLateFrame() {
    // The car is optional here (the look keys and the slide lag skip it); the follow point is not.
    if (!followTarget.Get()) return;
    // Has to come before the view update, which reads isZooming to decide whether to accept look
    // input.
    ZoomInput();
    const float dt = engine().time.frameTime;
    if (enableFreeAxis) {
        FreeAxisUpdate(dt);
    } else {
        FixedAxisUpdate(dt);
    }
}

// Only the orbit angles are reset; zoomOffset is kept for the next enable.
void VehicleCamera::OnDisable() {
    mouseXRotation = 0.0f;
    mouseYRotation = 0.0f;
}

}  // namespace game
