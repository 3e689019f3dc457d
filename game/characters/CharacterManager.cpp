/*
 * Keeps one walker selected and moves control between walkers. The keys lead to SwitchCharacter or
 * CycleWalker, which hand the old walker's pose to the next one, change what is active and end in
 * Select, where the orbit camera is retargeted. firstPersonMode and otherWalker together say which
 * walker is in use: a further walker overrides the mode without changing it. FallCheck then acts
 * on whichever walker is selected, and telemetry reports the same one.
 */
#include "game/characters/CharacterManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/host/Telemetry.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/RigidBody.h"
#include "game/characters/CharacterCameraController.h"
#include "game/characters/WalkerStatus.h"

namespace game {

namespace {
// Accepts nullptr and skips objects already in the wanted state, so callers can pass optional
// references and repeat a request.
void SetActive(eng::SceneObject* o, bool on) {
    if (o && o->IsActiveSelf() != on) o->SetActive(on);
}
// The object that is switched on and off for a walker: its controller object when it has one.
eng::SceneObject* Holder(eng::SceneObject* reference, eng::SceneObject* controller) {
    return controller ? controller : reference;
}
}  // namespace

// Brings the scene to a known state first: the controller of the starting mode on, the other one
// and the further walkers off.
void CharacterManager::OnStart() {
    SetActive(firstPersonController.Get(), firstPersonMode);
    SetActive(thirdPersonController.Get(), !firstPersonMode);
    for (auto& w : otherWalkers) SetActive(w.Get(), false);
    selectedCharacter = firstPersonMode ? firstPersonReference.Get() : thirdPersonReference.Get();
    Select(selectedCharacter.Get());

    eng::Ref<CharacterManager> self(this);
    // The returned id is kept for OnDestroy, which needs it to remove this provider.
    telemetryId_ = engine().Module<eng::Telemetry>().AddProvider([self](nlohmann::json& line) {
        CharacterManager* c = self.Get();
        eng::SceneObject* walker = c ? c->selectedCharacter.Get() : nullptr;
        // An inactive walker adds nothing to the line, so its fields are absent and not stale.
        if (!walker || !walker->IsActiveInTree()) return;
        const eng::Vec3 p = walker->transform().position();
        line["walker"] = walker->name;
        line["walkerPosition"] = {p.x, p.y, p.z};
        for (const auto& component : walker->components()) {
            // State comes from the first component that implements WalkerStatus; a walker without
            // one still reports its name and position.
            if (const auto* status = dynamic_cast<const WalkerStatus*>(component.get())) {
                line["walkerState"] = status->WalkerState();
                line["walkerGrounded"] = status->WalkerGrounded();
                break;
            }
        }
    });
}

void CharacterManager::OnDestroy() {
    if (auto* t = engine().FindModule<eng::Telemetry>()) t->RemoveProvider(telemetryId_);
}

void CharacterManager::OnFrame() {
    if (const eng::Input* input = engine().FindModule<eng::Input>()) {
        if (input->GetKeyDown("r")) SwitchCharacter();
        if (input->GetKeyDown("v")) CycleWalker();
    }
    // Runs after the keys, so a walker just switched to is the one tested.
    FallCheck();
}

void CharacterManager::Select(eng::SceneObject* next) {
    selectedCharacter = next;
    // The orbit camera follows every walker but the first-person one, whose camera is its head.
    const bool firstPersonInUse = next && next == firstPersonReference.Get();
    if (eng::SceneObject* cam = walkerCamera.Get()) {
        // With no walker selected the orbit camera is switched off as well, and its target is
        // cleared below.
        SetActive(cam, next && !firstPersonInUse);
        if (auto* orbit = cam->GetComponent<CharacterCameraController>()) orbit->target = next;
    }
}

void CharacterManager::SwitchCharacter() {
    // Read before anything changes, because the old walker's pose is needed further down.
    eng::SceneObject* old = selectedCharacter.Get();
    if (otherWalker >= 0) {
        // From a further walker, R goes back to the walker of the present mode first.
        SetActive(otherWalkers[static_cast<size_t>(otherWalker)].Get(), false);
        otherWalker = -1;
    } else {
        firstPersonMode = !firstPersonMode;
    }
    eng::SceneObject* next = firstPersonMode ? firstPersonReference.Get() : thirdPersonReference.Get();
    // The next walker is placed before its controller is switched on, so it appears where the old
    // one stood. The same walker or a missing one needs no move.
    if (next && old && next != old) {
        next->transform().SetPositionAndRotation(old->transform().position(), old->transform().rotation());
    }
    SetActive(firstPersonController.Get(), firstPersonMode);
    SetActive(thirdPersonController.Get(), !firstPersonMode);
    Select(next);
}

void CharacterManager::CycleWalker() {
    if (otherWalkers.empty()) return;
    eng::SceneObject* old = selectedCharacter.Get();
    // With two further walkers, presses take otherWalker from -1 to 0, then 1, then back to -1.
    const int next = otherWalker + 1;
    if (otherWalker >= 0) SetActive(otherWalkers[static_cast<size_t>(otherWalker)].Get(), false);
    eng::SceneObject* walker = nullptr;
    if (next < static_cast<int>(otherWalkers.size())) {
        otherWalker = next;
        walker = otherWalkers[static_cast<size_t>(next)].Get();
        // Both mode walkers are put away here, since either may have been the one in use.
        SetActive(Holder(firstPersonReference.Get(), firstPersonController.Get()), false);
        SetActive(Holder(thirdPersonReference.Get(), thirdPersonController.Get()), false);
    } else {
        otherWalker = -1;
        walker = firstPersonMode ? firstPersonReference.Get() : thirdPersonReference.Get();
        SetActive(firstPersonController.Get(), firstPersonMode);
        SetActive(thirdPersonController.Get(), !firstPersonMode);
    }
    if (walker && old && walker != old) {
        walker->transform().SetPositionAndRotation(old->transform().position(), old->transform().rotation());
    }
    // Needed for a further walker, which OnStart switched off; on the way back it also makes sure
    // the mode walker itself is active.
    SetActive(walker, true);
    Select(walker);
}

void CharacterManager::FallCheck() {
    eng::SceneObject* walker = selectedCharacter.Get();
    eng::SceneObject* respawn = respawnPosition.Get();
    // The limit itself still counts as in the world: at the default, y = -10 stays and -10.1
    // respawns.
    if (!walker || walker->transform().position().y >= fallThreshold) return;
    // Without a respawn object that has a child there is nowhere to go, and the walker keeps
    // falling.
    if (!respawn || respawn->transform().childCount() == 0) return;
    const eng::Transform& point = *respawn->transform().GetChild(0);
    // The mover leaves the world while it is moved, so it is not swept through what lies
    // between the fall and the respawn point.
    eng::CharacterMover* mover = walker->GetComponent<eng::CharacterMover>();
    if (mover) mover->SetEnabled(false);
    // Only the point's heading is taken: it may ride on a car lying on its side, and a walker
    // stands upright whatever the car does.
    const eng::Vec3 f = point.forward();
    const eng::Quat heading =
        f.x * f.x + f.z * f.z > 1e-6f ? eng::LookRotation({f.x, 0.0f, f.z}) : walker->transform().rotation();
    walker->transform().SetPositionAndRotation(point.position(), heading);
    if (mover) mover->SetEnabled(true);
    // The speed gathered in the fall would otherwise carry on at the respawn point.
    if (auto* body = walker->GetComponent<eng::RigidBody>()) body->SetVelocity(eng::Vec3(0.0f));
}

}  // namespace game
