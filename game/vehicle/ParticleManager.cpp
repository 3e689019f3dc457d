/*
 * Clears particles from a set of emitters, on a repeating timer for those on inactive objects and,
 * if resetOnDisable is set, for all of them on disable. Enabling starts the timer routine and
 * disabling stops it.
 */
#include "game/vehicle/ParticleManager.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ParticleEmitter.h"

namespace game {

void ParticleManager::OnCreate() {
    if (!targetParticles.empty()) return;
    for (eng::ParticleEmitter* e : object().GetComponentsInChildren<eng::ParticleEmitter>(true))
        targetParticles.emplace_back(e);
}

void ParticleManager::OnStart() {
    // Copied once, so a later change to rateDelay does not alter the routine's wait.
    waitForSeconds = rateDelay;
}

void ParticleManager::OnEnable() {
    if (enableTimedCleanup) routine_ = StartRoutine(CleanupRoutine());
}

void ParticleManager::OnDisable() {
    StopRoutine(routine_);
    if (resetOnDisable) CleanAllParticles();
}

eng::Routine ParticleManager::CleanupRoutine() {
    eng::Ref<ParticleManager> self(this);
    while (self && self->enableTimedCleanup) {
        // Before start the wait is not made yet and lasts one frame.
        if (self->waitForSeconds > 0.0f) {
            co_await eng::Wait(self->waitForSeconds);
        } else {
            co_await eng::NextFrame();
        }
        // The manager may have been destroyed during the wait, so it is tested again before use.
        // Switching enableTimedCleanup off during a wait still lets this one pass run.
        if (!self) co_return;
        self->CleanInactiveParticles();
    }
}

void ParticleManager::CleanAllParticles() {
    for (const auto& p : targetParticles)
        if (eng::ParticleEmitter* e = p.Get()) e->Clear();
}

void ParticleManager::CleanInactiveParticles() {
    for (const auto& p : targetParticles) {
        eng::ParticleEmitter* e = p.Get();
        if (e && !e->object().IsActiveInTree()) e->Clear();
    }
}

}  // namespace game
