// The car's continuous sounds, run every physics step after the brakes: the three engine
// layers, brake squeal, wind, suspension bumps and the reverse beeper.
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWheel.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"

namespace game {

using eng::math::Clamp;
using eng::math::Clamp01;
using eng::math::Lerp;
using eng::math::MoveTowards;

namespace {

eng::PhysicsWheel* PhysicsOf(const eng::Ref<WheelAlignment>& w) {
    WheelAlignment* a = w.Get();
    return a ? a->wheelCollider.Get() : nullptr;
}

constexpr float LAYER_FOLLOW = 5.0f;     // per second, engine layers' pitch and volume follow
constexpr float REVERSE_ATTACK = 10.0f;  // per second, the beeper opening while reversing
constexpr float REVERSE_RELEASE = 0.8f;  // per second, its fade once out of reverse

}  // namespace

// Chases a target pitch and volume for each source, a fraction of the way per step, so the sounds
// glide instead of jumping. The engine note worked out at the end of one step is the one used in
// the next.
void VehicleController::Audio() {
    const float dt = engine().time.frameTime;
    eng::AudioSource* idle = engineSoundIdle.Get();
    eng::AudioSource* low = engineSoundLow.Get();
    eng::AudioSource* high = engineSoundHigh.Get();

    if (idle && low && high && canControl) {
        const float m = std::fabs(motorInput);
        // Raises pitch and loudness when the engine runs free: throttle given off the ground, or a
        // burnout.
        float d = 0.0f;
        if (!isGround && m > 0.1f) {
            d = 1.0f;
        } else if (spinNeutral) {
            d = 1.25f;
        }
        const float T = tempEngineAudioPitch;
        const float h = 0.5f * T;
        // Idle is full when standing without throttle and gone from carSpeed 20 on. At carSpeed 10
        // and half throttle it is 0.5 * 0.5 = 0.25.
        const float idleTarget = Clamp01((1.0f - carSpeed / 20.0f) * (1.0f - motorInput));
        // Throttle shifts loudness from the low layer to the high one. With T = 1 and m = 0.4, low
        // is 0.5 * 0.6 = 0.3 and high is 0.1 + 0.2 = 0.3.
        const float lowTarget = Clamp01(h * (1.0f - m));
        const float highTarget = Clamp01(d + Clamp01(0.2f * h + h * m));

        // While a gear engages under throttle the note holds where it was.
        const bool holding = changingGear && motorInput != 0.0f && !spinNeutral;
        if (!holding) {
            const float target = d + T * (boostKey ? 1.1f : 1.0f);
            // The note moves at most 1 from the low layer's present pitch, and the layers then
            // ease toward it.
            engineAudioPitch = MoveTowards(low->pitch, target, 1.0f);
        }
        const float follow = LAYER_FOLLOW * dt;
        low->pitch = Lerp(low->pitch, Clamp(engineAudioPitch, 0.0f, 2.0f), follow);
        high->pitch = Lerp(high->pitch, Clamp(engineAudioPitch, 0.0f, 2.0f), follow);
        idle->pitch = Lerp(idle->pitch, Clamp01(engineAudioPitch), follow);
        idle->volume = Lerp(idle->volume, std::max(idleTarget, 0.0f), follow);
        low->volume = Lerp(low->volume, std::max(lowTarget, 0.0f), follow);
        high->volume = Lerp(high->volume, std::max(highTarget, 0.0f), follow);

        const size_t next = static_cast<size_t>(currentGear + 1);
        // A gear without a table entry gets factor 0, which leaves the note at its lowest pitch.
        const float factor = next < speedFactors.size() ? speedFactors[next] : 0.0f;
        tempEngineAudioPitch =
            minPitchSound + (maxPitchSound - minPitchSound) * Clamp01(carSpeed * factor * rateOfPitchChange);
        tempEngineAudioPitch = eng::math::Finite(tempEngineAudioPitch);
    } else {
        // Engine off or a layer missing: a slow fade to silence, about one second.
        for (eng::AudioSource* s : {idle, low, high}) {
            if (!s) continue;
            s->volume = Lerp(s->volume, 0.0f, dt);
            s->pitch = Lerp(s->pitch, 0.0f, dt);
        }
    }

    if (eng::AudioSource* s = brakeSound.Get()) {
        eng::PhysicsWheel* f0 = frontWheelColliders.size() > 0 ? PhysicsOf(frontWheelColliders[0]) : nullptr;
        eng::PhysicsWheel* f1 = frontWheelColliders.size() > 1 ? PhysicsOf(frontWheelColliders[1]) : nullptr;
        const float torque = (f0 ? f0->brakeTorque : 0.0f) + (f1 ? f1->brakeTorque : 0.0f);
        // Mean brake torque of the two front wheels as a share of full braking. Full braking at 25
        // rpm gives 1 * 25 / 50 = half volume; a negative rpm is clamped to silence.
        const float share = brakeTorque > 0.0f ? torque / (2.0f * brakeTorque) : 0.0f;
        s->volume = Clamp01(eng::math::Finite(share * (f0 ? f0->rpm() : 0.0f) / 50.0f));
    }

    if (eng::AudioSource* s = windSound.Get()) {
        s->volume = 0.5f * (maxSpeed > 0.0f ? Clamp01(carSpeed / maxSpeed) : 0.0f);
        // A new random target at each step makes the wind waver, while the slow follow hides the
        // jumps.
        s->pitch = Lerp(s->pitch, engine().random.Range(0.75f, 1.0f), LAYER_FOLLOW * dt);
    }

    if (eng::AudioSource* s = wheelSound.Get()) {
        if (lastSuspensionForces.size() < allWheelColliders.size())
            lastSuspensionForces.resize(allWheelColliders.size(), 0.0f);
        for (size_t i = 0; i < allWheelColliders.size(); ++i) {
            if (!isGround) {
                // The landing after a jump then counts as one bump.
                lastSuspensionForces[i] = 0.0f;
                continue;
            }
            eng::PhysicsWheel* pw = PhysicsOf(allWheelColliders[i]);
            eng::WheelHit hit;
            const float force = (pw && pw->GetGroundHit(hit)) ? eng::math::Finite(hit.force) : 0.0f;
            // Only the rise since the last step counts, so a steady load stays silent. With a
            // threshold of 4000 a rise of 6000 plays at 6000 / 12000 = half volume, and a
            // threshold of 0 or less turns bumps off.
            const float jump = force - lastSuspensionForces[i];
            if (bumpForceThreshold > 0.0f && jump > bumpForceThreshold && s->clip)
                s->PlayOneShot(s->clip, Clamp01(jump / (3.0f * bumpForceThreshold)));
            lastSuspensionForces[i] = force;
        }
    }

    if (eng::AudioSource* s = reverseSound.Get()) {
        // The beeper swells quickly in reverse and dies away slowly afterwards. It is stopped once
        // its volume falls below 0.01, since the easing alone approaches zero without reaching it.
        float c = 0.0f, r = REVERSE_RELEASE;
        if (isReverse) {
            c = Clamp01(carSpeed / 40.0f);
            r = REVERSE_ATTACK;
            if (!s->isPlaying()) s->Play();
        }
        s->pitch = Lerp(s->pitch, c, r * dt);
        s->volume = Lerp(s->volume, c, r * dt);
        if (!isReverse && s->volume < 0.01f && s->isPlaying()) {
            s->Stop();
            s->volume = 0.0f;
        }
    }
}

}  // namespace game
