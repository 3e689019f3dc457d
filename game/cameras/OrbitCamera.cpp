/*
 * Keeps the whole orbit in one number, orbitAngle, and works out the camera's position afresh from
 * it and the car's position, so no error builds up in the transform. Each late frame reads the
 * look input, advances the angle and only then places the camera.
 */
#include "game/cameras/OrbitCamera.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "game/controls/TouchInputController.h"
#include "game/driving/MainManager.h"

namespace game {

void OrbitCamera::LinkUp() {
    MainManager* manager = MainManager::Find(engine(), mainManager);
    if (manager && !targetTransform.Get()) targetTransform = manager->target;
}

float OrbitCamera::LookInput() const {
    const MainManager* manager = mainManager.Get();
    // Uses the physics step and not the frame time, so the turn per unit of input does not depend
    // on the frame rate: a step of 0.02 s gives 15 degrees.
    const float scale = rotationAxisSpeed * engine().time.physicsStep;
    if (manager && manager->mobileController) {
        const TouchInputController* touch = manager->touchManager.Get();
        return touch ? touch->GetTouchAxis("Mouse X") * scale : 0.0f;
    }
    const eng::Input* input = engine().FindModule<eng::Input>();
    if (!input || !input->GetMouseButton(1)) return 0.0f;
    return input->GetAxis("Mouse X") * scale;
}

void OrbitCamera::Advance(float dt, float lookDegrees) {
    lookDegrees = eng::math::Finite(lookDegrees);
    if (lookDegrees != 0.0f) {
        idleSeconds_ = 0.0f;
        orbitAngle += lookDegrees;
    } else {
        idleSeconds_ += dt;
        // With the defaults, circling returns after 2 s without input and adds 0.4 degrees in a
        // frame of 1/60 s.
        if (idleSeconds_ >= resumeDelay) orbitAngle += orbitSpeed * dt;
    }
    orbitAngle = eng::math::Repeat(orbitAngle, 360.0f);
}

void OrbitCamera::Place() {
    eng::SceneObject* car = targetTransform.Get();
    if (!car) return;
    eng::SceneObject* self = cameraTransform.Get() ? cameraTransform.Get() : &object();
    const eng::Vec3 centre = car->transform().position();
    // The camera sits on the far side of orbitAngle: at angle 0 it is behind a car heading +z.
    const eng::Vec3 back = eng::QuatFromEuler({0.0f, orbitAngle, 0.0f}) * eng::kForward;
    // With the car at the origin, angle 0 and the defaults, this gives (0, 2.5, -9).
    self->transform().SetPosition(centre - back * distance + eng::kUp * height);
    self->transform().LookAt(centre + eng::kUp * lookHeight);
}

void OrbitCamera::OnEnable() {
    LinkUp();
    // Each time the view is chosen it starts behind the car and circles at once.
    if (eng::SceneObject* car = targetTransform.Get()) orbitAngle = car->transform().eulerDegrees().y;
    // Starting at the threshold meets the resume condition on the first Advance.
    idleSeconds_ = resumeDelay;
    Place();
}

void OrbitCamera::OnLateFrame() {
    LinkUp();
    if (!targetTransform.Get()) return;
    Advance(engine().time.frameTime, LookInput());
    Place();
}

}  // namespace game
