/*
 * Poses and dresses the driver figure from the state of the car and the main manager. OnFrame
 * reads the settings and steering, then updates the mesh, glasses and look target. The animator
 * calls back into OnAnimatorIK, which uses the isActive flag and the target positions that OnFrame
 * left. Until both links are found, OnFrame does nothing but search for them.
 */
#include "game/characters/CharacterIKController.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

namespace game {

namespace {
// A short list and an empty slot both give nullptr, so callers need a single check.
eng::SceneObject* At(const std::vector<eng::Ref<eng::SceneObject>>& list, size_t i) {
    return i < list.size() ? list[i].Get() : nullptr;
}
void Show(eng::SceneObject* o, bool on) {
    if (o && o->IsActiveSelf() != on) o->SetActive(on);
}
}  // namespace

void CharacterIKController::FindLinks() {
    // Links that are already set are kept, which makes repeated calls from OnFrame harmless.
    if (!vehicle.Get()) vehicle = object().GetComponentInParent<VehicleController>();
    if (!mainManager.Get()) {
        eng::SceneObject* m = engine().FindByTag("Manager");
        mainManager = m ? m->GetComponent<MainManager>() : nullptr;
    }
}

void CharacterIKController::OnCreate() {
    FindLinks();
}

void CharacterIKController::OnStart() {
    VehicleController* car = vehicle.Get();
    if (eng::SceneObject* b = bonnets.Get(); b && car) b->transform().SetParent(&car->transform(), true);
    eng::Animator* a = animator.Get();
    if (!a) return;
    // The callback holds a Ref and not the raw pointer, and checks it on each call, since the
    // animator may outlive this controller.
    eng::Ref<CharacterIKController> self(this);
    a->onAnimatorIK = [self](int layer) {
        if (CharacterIKController* c = self.Get()) c->OnAnimatorIK(layer);
    };
    auto bone = [a](eng::HumanBone b) -> eng::SceneObject* {
        eng::Transform* t = a->GetBoneTransform(b);
        return t ? &t->object() : nullptr;
    };
    // Bones assigned beforehand win over the ones the animator reports.
    if (!headBone.Get()) headBone = bone(eng::HumanBone::Head);
    if (!spineBone.Get()) spineBone = bone(eng::HumanBone::Spine);
}

void CharacterIKController::OnFrame() {
    if (!vehicle.Get() || !mainManager.Get()) {
        FindLinks();
        return;
    }
    const MainManager& m = *mainManager;
    isActive = m.isInVehicle;
    isInteraction = m.CameraTypeChoise == static_cast<int>(MainManager::CameraType::Interior);
    if (eng::MeshRenderer* mesh = skinMesh.Get()) {
        if (mesh->enabled() != isActive) mesh->SetEnabled(isActive);
        // A swap needs both materials and a filled first slot; the other slots of the mesh are
        // left alone.
        if (isActive && materials.size() > 1 && !mesh->sharedMaterials.empty()) {
            const eng::MaterialPtr& wanted = materials[isInteraction ? 1 : 0];
            if (mesh->sharedMaterials[0] != wanted) mesh->sharedMaterials[0] = wanted;
        }
    }
    if (glasses.size() >= 2) {
        Show(At(glasses, 0), !isInteraction);
        Show(At(glasses, 1), isInteraction);
    }
    if (eng::SceneObject* look = At(IKLooking, 2); look && IKLooking.size() > 2) {
        eng::Vec3 p = look->transform().localPosition();
        // Steering of 2.5 gives a local x of 0.5, and anything beyond 5 either way stays at 1 or
        // -1. The y and z of the target are kept.
        p.x = eng::math::Clamp(vehicle->steerInput / 5.0f, -1.0f, 1.0f);
        look->transform().SetLocalPosition(p);
    }
}

void CharacterIKController::OnAnimatorIK(int layer) {
    eng::Animator* a = animator.Get();
    if (!a || !isActive) return;
    // The hands need two entries and the gaze a third, so a figure with two targets still holds
    // the wheel. An empty slot skips just its own goal.
    if (IKLooking.size() >= 2) {
        const eng::IKGoal goals[2] = {eng::IKGoal::LeftHand, eng::IKGoal::RightHand};
        for (size_t i = 0; i < 2; ++i) {
            eng::SceneObject* target = At(IKLooking, i);
            if (!target) continue;
            a->SetIKPositionWeight(goals[i], 1.0f);
            a->SetIKRotationWeight(goals[i], 1.0f);
            a->SetIKPosition(goals[i], target->transform().position());
            a->SetIKRotation(goals[i], target->transform().rotation());
        }
    }
    if (IKLooking.size() >= 3) {
        if (eng::SceneObject* look = At(IKLooking, 2)) {
            a->SetLookAtWeight(1.0f, 0.3f, 0.6f, 1.0f, 0.5f);
            a->SetLookAtPosition(look->transform().position());
        }
    }
}

}  // namespace game
