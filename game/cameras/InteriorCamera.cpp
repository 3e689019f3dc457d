/*
 * Builds the driver's view from nested rotations: player look and steering look-ahead turn the
 * camera itself, while the car's rotation, its slide and the Q and E keys turn the interior point
 * the camera hangs under. The physics step drives only the field of view. The late frame does the
 * rest in a fixed order, because the camera's rotation uses the look-ahead and look input gathered
 * just before it. The look offsets persist between frames until a reset or until the view is
 * disabled.
 */
#include "game/cameras/InteriorCamera.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "game/controls/TouchInputController.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

namespace game {

using eng::math::Clamp;
using eng::math::Clamp01;
using eng::math::Finite;

eng::SceneObject* InteriorCamera::CameraObject() const {
    if (eng::SceneObject* o = cameraTransform.Get()) return o;
    return &object();
}

eng::Camera* InteriorCamera::ViewCamera() const {
    return CameraObject()->GetComponent<eng::Camera>();
}

void InteriorCamera::UpdateFieldOfView(float carSpeed, float maxSpeed, bool boostKey, float dt) {
    // The boost share moves before the camera check, so it keeps filling and draining without a
    // camera. At 10 degrees per second it takes half a second to go from 0 to its limit of 5.
    boostFieldOfView =
        Clamp(boostFieldOfView + (boostKey ? BOOST_FOV_RATE : -BOOST_FOV_RATE) * dt, 0.0f, BOOST_FOV_MAX);
    eng::Camera* view = ViewCamera();
    if (!view) return;
    if (!enableSpeedBasedFOV) {
        view->fieldOfView = initialFieldOfView;
        return;
    }
    // A car without a top speed has no speed share: the view stays as wide as it was.
    if (maxSpeed == 0.0f) return;
    // The clamp holds a negative ratio at 0 and a car above its top speed at 1. Boost is scaled by
    // the same share, so it widens nothing at standstill: half speed with full boost gives 65 +
    // 0.5 * (75 - 65) = 70 degrees, full speed 75.
    const float share = Clamp01(Finite(carSpeed / maxSpeed));
    view->fieldOfView = FOV_STILL + share * (FOV_FULL_SPEED + boostFieldOfView - FOV_STILL);
}

void InteriorCamera::UpdateLookAhead(float steerInput, float dt) {
    const float goal = Finite(steerInput) * lookAheadAmount;
    // Covers a share of the remaining gap, capped at 1 so that a long frame lands on the goal
    // instead of overshooting. With the defaults, full steering and dt 0.02, the first step from 0
    // is 15 * 0.1 = 1.5 degrees.
    currentLookAheadY += (goal - currentLookAheadY) * Clamp01(dt * lookAheadSpeed);
}

eng::Vec3 InteriorCamera::ApplyLook(bool reset) {
    // Pitch is limited by maxHorizontalAngle and yaw by maxVerticalAngle, so keep the pairing when
    // changing either limit. Look input is used as it comes, without frame time: one unit is 4
    // degrees by default.
    mouseXRotation =
        Clamp(mouseXRotation - mouseSensitivity * Finite(mouseY), -maxHorizontalAngle, maxHorizontalAngle);
    mouseYRotation =
        Clamp(mouseYRotation + Finite(mouseX) * mouseSensitivity, -maxVerticalAngle, maxVerticalAngle);
    // The look-ahead is added after the clamp and is not stored in the offset, so the yaw can
    // reach 60 + 15 = 75 degrees with the defaults.
    const eng::Vec3 look(mouseXRotation, mouseYRotation + currentLookAheadY, 0.0f);
    if (reset) {
        mouseXRotation = 0.0f;
        mouseYRotation = 0.0f;
    }
    return look;
}

eng::Vec3 InteriorCamera::HeadGoal(float slide, bool q, bool e) const {
    // As orientations 250 and -110 degrees are the same, as are -250 and 110, so the two keys end
    // on mirrored sides.
    const float swing = e ? HEAD_SWING : (q ? -HEAD_SWING : 0.0f);
    const float s = Finite(slide);
    // One slide value feeds both angles with different limits: a slide of 8 m/s gives a yaw of 5
    // and a roll of 8 degrees. With the tilt effect off both are 0 and just the key swing remains.
    const float yaw = swing + (enableTiltEffect ? Clamp(s, -SLIDE_YAW_LIMIT, SLIDE_YAW_LIMIT) : 0.0f);
    const float roll = enableTiltEffect ? Clamp(s, -SLIDE_ROLL_LIMIT, SLIDE_ROLL_LIMIT) : 0.0f;
    return {0.0f, yaw, roll};
}

bool InteriorCamera::PlaceInSeat() {
    eng::SceneObject* interior = interiorTransform.Get();
    if (!interior) return false;
    eng::Transform* mount = interior->transform().parent();
    // The camera is the interior point's only child once it sits; the point is the first child
    // of its mount in every car template.
    eng::Transform* first = mount ? mount->GetChild(0) : &interior->transform();
    // A child under the point means the camera already sits there, which makes the call harmless
    // to repeat every frame.
    if (!first || first->childCount() > 0) return false;
    eng::Store& store = engine().store();
    // The car actually driven: the manager drives car 0 when the stored one is not bought or
    // not in its list, and that car's body angle is the one the chassis wears.
    MainManager* manager = mainManager.Get();
    const int n = manager ? manager->SelectedVehicleIndex() : store.GetInt("Vehicle");
    const float angle = Finite(store.GetFloat("Angle Vehicle " + std::to_string(n)));
    eng::Transform& camera = CameraObject()->transform();
    camera.SetParent(&interior->transform(), false);
    camera.SetLocalPosition(eng::Vec3(0.0f));
    camera.SetLocalRotation(eng::QuatFromEuler(eng::Vec3(angle, 0.0f, 0.0f)));
    return true;
}

// Fills only empty references, so those set beforehand win over the manager's.
void InteriorCamera::LinkUp() {
    MainManager* manager = MainManager::Find(engine(), mainManager);
    if (!manager) return;
    if (!targetTransform.Get()) targetTransform = manager->target;
    if (!interiorTransform.Get()) interiorTransform = manager->interior;
    if (!chassisTransform.Get()) chassisTransform = manager->chassis;
    if (!vehicleController.Get()) vehicleController = manager->vehicle;
}

void InteriorCamera::OnStart() {
    LinkUp();
    // The width UpdateFieldOfView puts back whenever enableSpeedBasedFOV is off.
    if (eng::Camera* view = ViewCamera()) initialFieldOfView = view->fieldOfView;
}

void InteriorCamera::OnPhysicsStep() {
    VehicleController* car = vehicleController.Get();
    if (!car) return;
    UpdateFieldOfView(car->carSpeed, car->maxSpeed, car->boostKey, engine().time.physicsStep);
}

void InteriorCamera::ReadLookInput() {
    const MainManager* manager = mainManager.Get();
    if (manager && manager->mobileController) {
        // Without a touch reader the last input stands.
        if (const TouchInputController* touch = manager->touchManager.Get()) {
            mouseX = touch->GetTouchAxis("Mouse X");
            mouseY = touch->GetTouchAxis("Mouse Y");
        }
        return;
    }
    const eng::Input* input = engine().FindModule<eng::Input>();
    // With the button up the input is 0, so the view stays where the player left it and does not
    // drift back to the centre.
    const bool looking = input && input->GetMouseButton(1);
    mouseX = looking ? input->GetAxis("Mouse X") : 0.0f;
    mouseY = looking ? input->GetAxis("Mouse Y") : 0.0f;
}

void InteriorCamera::MoveHead(float dt) {
    eng::SceneObject* car = targetTransform.Get();
    eng::SceneObject* interior = interiorTransform.Get();
    eng::SceneObject* chassis = chassisTransform.Get();
    if (!car || !interior || !chassis) return;
    float slide = 0.0f;
    // Turned into the car's own axes, x holds just the sideways part, so driving straight ahead
    // gives no lean. A car without a rigid body counts as not sliding.
    if (const eng::RigidBody* body = car->GetComponent<eng::RigidBody>())
        slide = car->transform().InverseTransformDirection(body->velocity()).x;

    eng::Transform& head = interior->transform();
    if (eng::Transform* mount = head.parent()) {
        const eng::Vec3 own = mount->eulerDegrees();
        // The mount takes over the chassis roll alone and keeps its own pitch and yaw.
        mount->SetEulerDegrees({own.x, own.y, chassis->transform().eulerDegrees().z});
    }
    // Two pulls act in turn each frame: this one toward the car's world rotation, then the one
    // below toward the local goal, starting from the result of this one. Swapping them or changing
    // one rate shifts where the head settles.
    head.SetRotation(
        eng::Slerp(head.rotation(), car->transform().rotation(), Clamp01(HEAD_FOLLOW_RATE * dt)));
    const eng::Input* input = engine().FindModule<eng::Input>();
    const bool q = input && input->GetKey("q");
    const bool e = input && input->GetKey("e");
    const eng::Quat goal = eng::QuatFromEuler(HeadGoal(slide, q, e));
    head.SetLocalRotation(eng::Slerp(head.localRotation(), goal, Clamp01(HEAD_GOAL_RATE * dt)));
}

void InteriorCamera::OnLateFrame() {
    LinkUp();
    VehicleController* car = vehicleController.Get();
    if (!car || !interiorTransform.Get() || !chassisTransform.Get()) return;
    const float dt = engine().time.frameTime;
    if (enableLookAhead) UpdateLookAhead(car->steerInput, dt);
    PlaceInSeat();
    ReadLookInput();
    const eng::Input* input = engine().FindModule<eng::Input>();
    const bool reset = input && input->GetKeyDown("r");
    CameraObject()->transform().SetLocalRotation(eng::QuatFromEuler(ApplyLook(reset)));
    MoveHead(dt);
}

// Clears just the player's offsets, so the view is centred when it is chosen again; look-ahead and
// boost keep their values.
void InteriorCamera::OnDisable() {
    mouseXRotation = 0.0f;
    mouseYRotation = 0.0f;
}

}  // namespace game
