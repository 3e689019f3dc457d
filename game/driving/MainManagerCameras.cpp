// The driving scene's camera ring: stepping through the rigs, the car's request for the drift
// camera, and the title of the new rig shown for a second in the player's language.
#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

namespace game {

namespace {

template <class T>
T* At(const std::vector<eng::Ref<T>>& list, size_t i) {
    return i < list.size() ? list[i].Get() : nullptr;
}

void SetActive(eng::SceneObject* o, bool active) {
    if (o && o->IsActiveSelf() != active) o->SetActive(active);
}

}  // namespace

MainManager* MainManager::Find(eng::Engine& engine, eng::Ref<MainManager>& link) {
    if (MainManager* manager = link.Get()) return manager;
    eng::SceneObject* o = engine.FindByTag("Manager");
    if (!o) return nullptr;
    link = o->GetComponent<MainManager>();
    return link.Get();
}

int MainManager::CameraRingSize() const {
    // A scene may list a rig without its camera or the other way round: every position either
    // list fills is a place on the ring.
    return static_cast<int>(std::max(cameras.size(), allCameras.size()));
}

int MainManager::NextCameraIndex(bool driftRequest) const {
    const int rigs = CameraRingSize();
    if (rigs == 0) return whichCamera;
    if (driftRequest && static_cast<int>(CameraType::Drift) < rigs)
        return static_cast<int>(CameraType::Drift);
    // A scene may start the ring anywhere, even outside it; the step always lands on a rig.
    return ((whichCamera + 1) % rigs + rigs) % rigs;
}

void MainManager::ShowOnlyCamera(int index) {
    const size_t n = static_cast<size_t>(CameraRingSize());
    for (size_t k = 0; k < n; ++k) {
        const bool active = static_cast<int>(k) == index;
        if (eng::Camera* c = At(cameras, k)) SetActive(&c->object(), active);
        SetActive(At(allCameras, k), active);
    }
}

void MainManager::Cameras() {
    VehicleController* car = vehicle.Get();
    const eng::Input* input = engine().FindModule<eng::Input>();
    const bool pressed = input && input->GetKeyDown("u");
    if (car && (pressed || kamera) && CameraRingSize() > 0) {
        const int next = NextCameraIndex(car->driftCamera);
        whichCamera = CameraTypeChoise = next;
        ShowOnlyCamera(next);
        cameraTimer = 2.0f;
        cameraTextActive = true;
        if (eng::Text* label = cameraText.Get()) {
            label->SetEnabled(true);
            const size_t k = static_cast<size_t>(next);
            if (eng::SceneObject* rig = At(allCameras, k)) {
                label->text = rig->name;
            } else if (eng::Camera* camera = At(cameras, k)) {
                label->text = camera->object().name;
            }
        }
        UpdateLanguage("Camera");
        car->driftCamera = false;
        kamera = false;
    }
    SetActive(photoButton.Get(), car && !isHuman && whichCamera == static_cast<int>(CameraType::Photo));
    if (cameraTextActive) {
        // The timer runs at twice the frame time: the title stays one second.
        cameraTimer -= 2.0f * engine().time.frameTime;
        if (cameraTimer <= 0.0f) {
            if (eng::Text* label = cameraText.Get()) label->SetEnabled(false);
            cameraTextActive = false;
        }
    }
}

}  // namespace game
