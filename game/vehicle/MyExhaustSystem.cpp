/*
 * Decides each frame whether the exhaust flame burns, and drives particles, light and pop sound
 * together. The timer flameTime runs while the trigger holds and ends the flame after
 * FLAME_SECONDS. Only a frame without the trigger resets it, so holding the trigger, boost
 * included, gives one flame.
 */
#include "game/vehicle/MyExhaustSystem.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEmitter.h"
#include "game/vehicle/VehicleController.h"

namespace game {

namespace {
constexpr float FLAME_SECONDS = 0.5f;  // one flame burns this long
constexpr float MIN_GLOW = 2.0f, MAX_GLOW = 5.0f;
}  // namespace

void MyExhaustSystem::OnStart() {
    carController = object().GetComponentInParent<VehicleController>();
    auto* source = object().AddComponent<eng::AudioSource>();
    source->spatialBlend = 1.0f;
    flameSource = source;
}

void MyExhaustSystem::OnFrame() {
    VehicleController* car = carController.Get();
    eng::ParticleEmitter* particle = flameParticle.Get();
    if (!car || !particle) return;
    eng::Light* light = flameLight.Get();
    const size_t g = static_cast<size_t>(std::max(car->currentGear, 0));
    // A gear without an entry gets an infinite top speed, so the lift test cannot pass. With a top
    // of 100, lifting counts above 60.
    const float bandTop = g < car->gearSpeed.size() ? car->gearSpeed[g] : INFINITY;
    const bool lifted =
        car->carSpeed > 0.6f * bandTop && car->currentGear > 0 && std::fabs(car->motorInput) < 0.1f;
    if (lifted || car->boostKey) {
        flameTime += engine().time.frameTime;
        if (flameTime < FLAME_SECONDS) {
            particle->emissionEnabled = true;
            // A fresh random value each frame makes the glow flicker.
            if (light) light->intensity = engine().random.Range(MIN_GLOW, MAX_GLOW);
            eng::AudioSource* s = flameSource.Get();
            // A new clip waits for the last one to end, so short clips can follow each other
            // within one flame.
            if (s && !s->isPlaying() && !car->flameClips.empty()) {
                const int pick = engine().random.Range(0, static_cast<int>(car->flameClips.size()));
                // The clamp keeps the index valid even if the random range includes its upper
                // bound.
                s->clip = car->flameClips[static_cast<size_t>(
                    eng::math::Clamp(pick, 0, static_cast<int>(car->flameClips.size()) - 1))];
                if (s->clip) s->Play();
            }
        } else {
            particle->emissionEnabled = false;
            if (light) light->intensity = 0.0f;
        }
    } else {
        particle->emissionEnabled = false;
        flameTime = 0.0f;
        if (light) light->intensity = 0.0f;
    }
}

}  // namespace game
