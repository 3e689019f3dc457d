// The car's visible signals, run every frame in the driving setting: lamps and indicators,
// exhaust smoke, the boost reserve with its exhaust and blow-off, and the exhaust flames.
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

namespace game {

using eng::math::Clamp01;

namespace {

constexpr float INDICATOR_RATE = 3.0f;          // half-blinks per second: 1/3 s on, 1/3 s off
constexpr float BOOST_RESERVE_SECONDS = 10.0f;  // a full reserve lasts this many physics-step lengths
constexpr float BACKFIRE_SECONDS = 0.6f;        // flame after one lift-off
constexpr float REV_LIMIT_CYCLE = 0.3f;         // s, flicker period at the top speed
constexpr float REV_LIMIT_FLAME = 0.1f;         // s of flame within each cycle

// A missing object is skipped, and SetActive runs only when the state changes, so callers can pass
// the wanted state on every frame.
void Show(const eng::Ref<eng::SceneObject>& o, bool shown) {
    if (eng::SceneObject* s = o.Get()) {
        if (s->IsActiveSelf() != shown) s->SetActive(shown);
    }
}

}  // namespace

// Folds time into a triangle wave between 0 and 1 and reports its upper half. At 0.25 s t is 0.75,
// so the lamps are on; at 0.6 s t is 1.8, which folds to 0.2, so they are off.
bool VehicleController::IndicatorPhase(double seconds) {
    double t = std::fmod(INDICATOR_RATE * seconds, 2.0);
    // fmod keeps the sign of its first argument, so a negative time is shifted back into 0..2.
    if (t < 0.0) t += 2.0;
    const double pingPong = t > 1.0 ? 2.0 - t : t;
    return pingPong > 0.5;
}

void VehicleController::Lights() {
    eng::AudioSource* tick = indicatorSound.Get();
    if (!canControl) {
        Show(headLights, false);
        Show(brakeLights, false);
        Show(reverseLights, false);
        Show(indicatorLights, false);
        if (tick) tick->mute = true;
        for (size_t i = 0; i < 4 && i < indicatorLightsArray.size(); ++i)
            Show(indicatorLightsArray[i], false);
        return;
    }
    Show(headLights, headLightsKey);
    // Besides braking, the lamps light while the car is at most barely rolling with no throttle;
    // reversing suppresses them in both cases.
    Show(brakeLights, (brakeKey || (std::fabs(motorInput) < 0.1f && !isMoving)) && !isReverse);
    Show(reverseLights, isReverse);

    const bool blink = IndicatorPhase(engine().time.time);
    for (size_t i = 0; i < indicatorLightsArray.size(); ++i) {
        const bool left = i < 2 && leftIndicatorKey;
        const bool right = (i == 2 || i == 3) && rightIndicatorKey;
        Show(indicatorLightsArray[i], blink && (left || right || middleIndicatorKey));
    }
    const bool anyIndicator = leftIndicatorKey || rightIndicatorKey || middleIndicatorKey;
    if (tick) {
        // The tick is muted rather than stopped, and Play is called only if it is silent, so it is
        // not restarted on every frame.
        tick->mute = !anyIndicator;
        if (anyIndicator && !tick->isPlaying()) tick->Play();
    }
    Show(indicatorLights, anyIndicator);
}

void VehicleController::ExhaustGas() {
    if (!canControl) {
        Show(smokeExhaustGas, false);
        Show(normalExhaustGas, false);
        Show(heavyExhaustGas, false);
        return;
    }
    Show(smokeExhaustGas, carSpeed < 30.0f);
    Show(normalExhaustGas, carSpeed < 20.0f);
    Show(heavyExhaustGas, carSpeed < 30.0f && std::fabs(motorInput) > 0.1f);
}

// Drains or refills the reserve first, then decides from the new value whether boost may go on.
// The result is written back to boostKey, which the exhaust, the manager and the blow-off below
// all read.
void VehicleController::ExhaustBoost() {
    const float step = engine().time.physicsStep / BOOST_RESERVE_SECONDS;
    if (!canControl) {
        boostTimer = Clamp01(boostTimer + step);
        Show(boostExhaustGas, false);
        return;
    }
    boostTimer += (boostKey && boostTimer > 0.0f) ? -step : step;
    boostTimer = Clamp01(eng::math::Finite(boostTimer));
    if (boostKey) {
        // prevMotorInput holds the last non-zero throttle, so a drop straight from 1 to 0 keeps
        // the boost, while easing through 0.05 stores that value and ends it.
        boostKey = boostTimer > 0.0f && (std::fabs(motorInput) > 0.1f || std::fabs(prevMotorInput) > 0.1f);
    }
    if (motorInput != 0.0f) prevMotorInput = motorInput;
    Show(boostExhaustGas, boostKey);
    if (MainManager* m = mainManager.Get()) {
        // On-screen controls let go of the boost button for the car once the reserve runs low.
        m->boost = boostKey && !(boostTimer < 0.1f && m->mobileController);
    }
    // Comparing with the previous call plays the blow-off once, as the boost ends.
    if (wasBoosting && !boostKey) PlayRandomClip(blowoutSound, blowoutClip);
    wasBoosting = boostKey;
}

void VehicleController::PlayFlamePop(float minPitch, float maxPitch) {
    eng::AudioSource* s = flameSound.Get();
    if (!s || s->isPlaying() || flameClips.empty()) return;
    s->pitch = engine().random.Range(minPitch, maxPitch);
    const int pick = engine().random.Range(0, static_cast<int>(flameClips.size()));
    s->clip =
        flameClips[static_cast<size_t>(eng::math::Clamp(pick, 0, static_cast<int>(flameClips.size()) - 1))];
    if (s->clip) s->Play();
}

void VehicleController::ExhaustFire() {
    if (!canControl) {
        flameTimer = 0.0f;
        Show(fireExhaustGas, false);
        return;
    }
    const float dt = engine().time.frameTime;
    // The max keeps a negative gear from becoming a huge unsigned index.
    const size_t next = static_cast<size_t>(std::max(currentGear + 1, 0));
    // Without an entry for the gear the limit is infinite, so no finite speed counts as a
    // lift-off.
    const float bandTop = next < gearSpeed.size() ? gearSpeed[next] : INFINITY;
    // With a band top of 100, releasing the throttle at 80 or more counts, except during a gear
    // change.
    const bool liftOff = carSpeed >= 0.8f * bandTop && std::fabs(motorInput) < 0.1f && !changingGear;
    if (liftOff) {
        // The timer keeps growing past its limit, so one lift-off gives a single burst; it is
        // cleared when neither flame case holds or the engine is off.
        flameTimer += dt;
        const bool shown = flameTimer < BACKFIRE_SECONDS;
        Show(fireExhaustGas, shown);
        if (shown) PlayFlamePop(0.85f, 1.2f);
    } else if (carSpeed >= maxSpeed && lastVelocity > 5.0f && std::fabs(motorInput) > 0.1f) {
        // At top speed under throttle the flame shows for the first 0.1 s of each 0.3 s cycle; the
        // lastVelocity test rules out reversing.
        flameCycleTimer += dt;
        if (flameCycleTimer >= REV_LIMIT_CYCLE) flameCycleTimer = 0.0f;
        const bool shown = flameCycleTimer < REV_LIMIT_FLAME;
        Show(fireExhaustGas, shown);
        if (shown) PlayFlamePop(0.9f, 1.3f);
    } else {
        flameTimer = 0.0f;
        Show(fireExhaustGas, false);
    }
}

}  // namespace game
