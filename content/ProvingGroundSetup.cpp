#include "content/ProvingGroundSetup.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

namespace content {

void ProvingGroundSetup::OnStart() {
    if (eng::SceneObject* m = engine().FindByTag("Manager")) {
        if (auto* manager = m->GetComponent<game::MainManager>()) {
            manager->mobileController = controlScheme >= 0;
            if (controlScheme >= 0) manager->ControllerChoise = controlScheme;
        }
    }
    eng::SceneObject* car = engine().FindByTag("Player");
    // The ground has no chase camera of its own: one rides behind the car, so a window shows the
    // drive and the sound is heard from where a player would sit, not from the ground's origin.
    if (car && !engine().FindByTag("MainCamera")) {
        eng::SceneObject* eye = engine().CreateObject("Test Drive Camera", car);
        eye->SetTag("MainCamera");
        eye->AddComponent<eng::Camera>();
        eye->transform().SetLocalPosition(eng::Vec3(0.0f, 2.6f, -7.5f));
        eye->transform().SetLocalRotation(eng::QuatFromEuler(eng::Vec3(12.0f, 0.0f, 0.0f)));
        engine().Module<eng::AudioSystem>().SetListener(&eye->transform());
    }
    if (handlingPreset < 0) return;
    if (car) {
        if (auto* controller = car->GetComponent<game::VehicleController>())
            controller->controllerType = static_cast<game::VehicleController::ControllerType>(handlingPreset);
    }
}

}  // namespace content
