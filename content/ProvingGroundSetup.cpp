#include "content/ProvingGroundSetup.h"

#include "engine/core/Engine.h"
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
    if (handlingPreset < 0) return;
    if (eng::SceneObject* car = engine().FindByTag("Player")) {
        if (auto* controller = car->GetComponent<game::VehicleController>())
            controller->controllerType = static_cast<game::VehicleController::ControllerType>(handlingPreset);
    }
}

}  // namespace content
