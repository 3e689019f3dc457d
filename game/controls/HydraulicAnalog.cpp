/*
 * Kicks the player's car upward on request, choosing where the impulse acts from a random number
 * and the car's speed. The body is looked up each frame until found, and each kick clears canJump,
 * which a delayed call sets again.
 */
#include "game/controls/HydraulicAnalog.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

namespace game {

void HydraulicAnalog::OnStart() {
    FindBody();
}

void HydraulicAnalog::OnFrame() {
    if (!carBody) FindBody();
}

void HydraulicAnalog::FindBody() {
    MainManager* m = mainManager.Get();
    eng::SceneObject* car = m ? m->spawnedVehicle.Get() : nullptr;
    if (car) carBody = car->GetComponent<eng::RigidBody>();
}

void HydraulicAnalog::ApplyHydraulic() {
    eng::RigidBody* body = carBody.Get();
    if (!body || !canJump) return;
    MainManager* m = mainManager.Get();
    // An airborne car is refused; when the manager gives no vehicle controller, the ground test is
    // skipped.
    if (VehicleController* car = m ? m->vehicle.Get() : nullptr; car && !car->isGround) return;

    const int k = engine().random.Range(0, 5);
    eng::Transform& t = body->transform();
    eng::Vec3 force = t.up() * hydraulicForce;
    const float speed = eng::Magnitude(body->velocity());
    // Draws 0 to 3 pick a side and push 1.5 m from the car's origin, which tips a slow car as well
    // as lifting it.
    if (k <= 3 && speed < SIDE_PUSH_MAX_SPEED) {
        const eng::Vec3 sides[4] = {t.forward(), -t.forward(), t.right(), -t.right()};
        body->AddForceAtPosition(force, t.position() + sides[k] * SIDE_OFFSET, eng::ForceMode::Impulse);
    } else {
        // With a hydraulicForce of 3000 this gives 15000 above 10 m/s, and 6000 at or below it.
        force *= speed > SIDE_PUSH_MAX_SPEED ? 5.0f : 2.0f;
        body->AddForceAtPosition(force, body->worldCenterOfMass(), eng::ForceMode::Impulse);
    }
    if (eng::AudioSource* hiss = hydraulicSound.Get()) {
        hiss->pitch = engine().random.Range(0.8f, 1.2f);
        hiss->volume = engine().random.Range(0.7f, 1.0f);
        hiss->Play();
    }
    canJump = false;
    Invoke([this] { ResetJump(); }, jumpCooldown);
}

void HydraulicAnalog::ResetJump() {
    canJump = true;
}

}  // namespace game
