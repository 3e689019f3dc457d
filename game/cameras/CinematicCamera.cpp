#include "game/cameras/CinematicCamera.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

namespace game {

namespace {

constexpr float SPOT_ANGLE = 15.0f;    // degrees either side of the car's heading
constexpr float SPOT_SHARE = 0.9f;     // of maxCameraDistance when nothing is hit
constexpr float SPOT_MAX_RISE = 5.0f;  // m
constexpr float LOOK_HEIGHT = 2.0f;    // m above the car the placed camera first faces
constexpr float SKIP_MARGIN = 0.01f;   // m past a hit on the car before casting on
constexpr int MAX_SKIPPED_HITS = 8;    // car parts a sight ray may pass through
// The car's origin sits on the road: a sight ray from there would graze the tarmac a few
// metres ahead whenever the nose dips, so it leaves from the middle of the body (m, car up).
constexpr float SIGHT_HEIGHT = 1.0f;

bool PartOfCar(const eng::SceneObject* hit, const eng::SceneObject& car) {
    return hit && (hit == &car || hit->transform().IsChildOf(car.transform()));
}

// The first thing of the world along the ray: the car (its body and any part below its object)
// and trigger volumes are looked through, so a ray that starts inside the car or crosses a
// checkpoint still finds the wall behind.
bool WorldHit(eng::PhysicsWorld& physics, const eng::SceneObject& car, eng::Vec3 origin,
              const eng::Vec3& direction, float maxDistance, eng::RaycastHit& out) {
    eng::QueryOptions options;
    options.includeTriggers = false;
    options.ignoreBody = car.GetComponent<eng::RigidBody>();
    const eng::Vec3 dir = eng::Normalized(direction);
    float travelled = 0.0f;
    for (int i = 0; i <= MAX_SKIPPED_HITS && travelled < maxDistance; ++i) {
        eng::RaycastHit hit;
        if (!physics.Raycast(origin, dir, hit, maxDistance - travelled, options)) return false;
        if (!PartOfCar(hit.object(), car)) {
            out = hit;
            out.distance += travelled;
            return true;
        }
        const float step = hit.distance + SKIP_MARGIN;
        origin += dir * step;
        travelled += step;
    }
    return false;
}

}  // namespace

void CinematicCamera::LinkUp() {
    MainManager* manager = MainManager::Find(engine(), mainManager);
    if (!manager) return;
    if (!targetTransform.Get()) targetTransform = manager->target;
    if (!vehicleController.Get()) vehicleController = manager->vehicle;
}

eng::SceneObject* CinematicCamera::CameraObject() const {
    eng::SceneObject* o = cameraTransform.Get();
    return o ? o : &object();
}

eng::Camera* CinematicCamera::ViewCamera() const {
    return CameraObject()->GetComponent<eng::Camera>();
}

eng::Vec3 CinematicCamera::FindActionSpot(float angleDegrees) const {
    const eng::SceneObject* car = targetTransform.Get();
    if (!car) return CameraObject()->transform().position();
    const eng::Transform& t = car->transform();
    const eng::Vec3 direction = eng::AngleAxis(angleDegrees, t.up()) * t.forward();
    if (eng::PhysicsWorld* physics = engine().FindModule<eng::PhysicsWorld>()) {
        eng::RaycastHit hit;
        if (WorldHit(*physics, *car, t.position() + t.up() * SIGHT_HEIGHT, direction, maxCameraDistance, hit))
            return hit.point;
    }
    return t.position() + eng::Normalized(direction) * (SPOT_SHARE * maxCameraDistance) +
           eng::kUp * std::min(std::fabs(angleDegrees), SPOT_MAX_RISE);
}

void CinematicCamera::PlaceActionCamera() {
    eng::SceneObject* car = targetTransform.Get();
    if (!car) return;
    const float low = eng::math::Clamp(minSpotAngle, 0.0f, SPOT_ANGLE);
    float angle = engine().random.Range(-SPOT_ANGLE, SPOT_ANGLE);
    if (low > 0.0f) {
        const float side = angle < 0.0f ? -1.0f : 1.0f;
        angle = side * (low + (SPOT_ANGLE - low) * std::fabs(angle) / SPOT_ANGLE);
    }
    eng::Transform& camera = CameraObject()->transform();
    camera.SetPosition(FindActionSpot(angle));
    camera.LookAt(car->transform().position() + eng::kUp * LOOK_HEIGHT);
    camera.SetPosition(camera.position() + camera.forward() * POSITION_OFFSET);
    // The pan starts on the car, not on wherever the aim point was left.
    smoothedCameraPosition = car->transform().position() + eng::kUp * aimHeight;
    currentDistance = glm::length(camera.position() - car->transform().position());
    blockedSeconds_ = 0.0f;
}

void CinematicCamera::PickPhotoViewpoint() {
    if (!enablePhotoMode || predefinedPositions.empty()) return;
    const int i = engine().random.Range(0, static_cast<int>(predefinedPositions.size()));
    eng::Transform& camera = CameraObject()->transform();
    camera.SetLocalPosition(predefinedPositions[static_cast<size_t>(i)]);
    if (static_cast<size_t>(i) < predefinedRotations.size())
        camera.SetLocalEulerDegrees(predefinedRotations[static_cast<size_t>(i)]);
}

bool CinematicCamera::SightBlocked() const {
    const eng::SceneObject* car = targetTransform.Get();
    eng::PhysicsWorld* physics = engine().FindModule<eng::PhysicsWorld>();
    if (!car || !physics) return false;
    const eng::Vec3 from = CameraObject()->transform().position();
    const eng::Vec3 to = car->transform().position() + car->transform().up() * SIGHT_HEIGHT;
    const float distance = glm::length(to - from);
    if (!(distance > SKIP_MARGIN)) return false;
    // Cast from the car toward the camera: the ray leaves the car's own shapes first, and the
    // camera's spot (on a wall face) is not itself reported.
    eng::RaycastHit hit;
    return WorldHit(*physics, *car, to, from - to, distance - 0.5f, hit);
}

void CinematicCamera::OnStart() {
    LinkUp();
    if (enableActionMode) {
        PlaceActionCamera();
    } else if (enablePhotoMode) {
        PickPhotoViewpoint();
    }
}

void CinematicCamera::OnEnable() {
    // Chosen again later, the roadside camera starts from a fresh spot ahead of the car.
    if (!started()) return;
    LinkUp();
    if (ActionRuns()) PlaceActionCamera();
}

void CinematicCamera::OnPhysicsStep() {
    if (!PhotoRuns()) return;
    photoTimer -= engine().time.physicsStep;
    if (photoTimer <= 0.0f) {
        PickPhotoViewpoint();
        photoTimer = positionSwitchInterval;
    }
}

void CinematicCamera::ActionUpdate(float dt) {
    const eng::Transform& car = targetTransform.Get()->transform();
    const VehicleController& controller = *vehicleController.Get();
    targetCameraPosition =
        car.position() + car.forward() * (controller.carSpeed * SPEED_MULTIPLIER) + eng::kUp * aimHeight;
    smoothedCameraPosition +=
        (targetCameraPosition - smoothedCameraPosition) * eng::math::Clamp01(SMOOTHING_SPEED * dt);
    eng::Transform& camera = CameraObject()->transform();
    currentDistance = glm::length(camera.position() - car.position());
    camera.LookAt(smoothedCameraPosition);
    blockedSeconds_ = SightBlocked() ? blockedSeconds_ + dt : 0.0f;
    if (currentDistance > maxCameraDistance || blockedSeconds_ > BLOCKED_SIGHT_SECONDS) PlaceActionCamera();
}

void CinematicCamera::CinematicUpdate(float dt) {
    eng::Transform& camera = CameraObject()->transform();
    // The rig is the camera's grandparent; a flatter set-up turns what there is.
    eng::Transform* rig = camera.parent() ? camera.parent() : &camera;
    if (rig->parent()) rig = rig->parent();
    const eng::Transform& car = targetTransform.Get()->transform();
    const VehicleController& controller = *vehicleController.Get();
    const eng::Vec3 own = rig->eulerDegrees();
    const eng::Quat goal = eng::QuatFromEuler({own.x, car.eulerDegrees().y + 180.0f, own.z});
    const float t = controller.spinNeutral ? 0.0f : ROTATION_SPEED * dt;
    rig->SetRotation(eng::Slerp(rig->rotation(), goal, eng::math::Clamp01(t)));
    targetCameraPosition = car.position() - rig->forward() * CINEMATIC_DISTANCE;
    rig->SetPosition(targetCameraPosition);
    rig->LookAt(car.position());
}

void CinematicCamera::PhotoUpdate() {
    const eng::Transform& car = targetTransform.Get()->transform();
    transform().SetPosition(car.position());
    if (!vehicleController.Get()->spinNeutral) transform().SetRotation(car.rotation());
}

void CinematicCamera::FieldOfViewUpdate(float dt) {
    eng::Camera* view = ViewCamera();
    if (!view) return;
    if (ActionRuns()) {
        const float base = currentDistance > maxCameraDistance / 10.0f ? maxFieldOfView : 60.0f;
        // A zero reach would divide by zero: the car then counts as far away.
        const float share =
            maxCameraDistance > 0.0f
                ? eng::math::Clamp01(currentDistance * FOV_DISTANCE_MULTIPLIER / maxCameraDistance)
                : 1.0f;
        view->fieldOfView = base + share * (minFieldOfView - base);
    } else if (CinematicRuns()) {
        view->fieldOfView += (targetFieldOfView - view->fieldOfView) * eng::math::Clamp01(5.0f * dt);
    }
}

void CinematicCamera::OnLateFrame() {
    LinkUp();
    if (!targetTransform.Get() || !vehicleController.Get()) return;
    const float dt = engine().time.frameTime;
    if (ActionRuns()) {
        ActionUpdate(dt);
    } else if (CinematicRuns()) {
        CinematicUpdate(dt);
    } else if (PhotoRuns()) {
        PhotoUpdate();
    }
    FieldOfViewUpdate(dt);
}

}  // namespace game
