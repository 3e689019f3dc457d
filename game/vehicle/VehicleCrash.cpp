// What a knock sounds and looks like: a crash sound scaled by the impact speed and a burst of
// sparks at the contact point.
#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"
#include "game/vehicle/VehicleController.h"

namespace game {

namespace {
constexpr float CRASH_MIN_SPEED = 2.0f;    // m/s of impact below which a touch is no crash
constexpr float CRASH_FULL_SPEED = 20.0f;  // m/s at which the crash sound is at full volume
constexpr float FROM_BELOW = 0.5f;         // up share of the contact normal of a landing
constexpr float SPARK_SECONDS = 2.0f;
}  // namespace

void VehicleController::OnCollision(const eng::Collision& collision) {
    const float now = static_cast<float>(engine().time.time);
    if (now < lastCrashTime + crashCooldown) return;
    const float speed = eng::math::Finite(eng::Magnitude(collision.relativeVelocity));
    if (speed < CRASH_MIN_SPEED || collision.contacts.empty()) return;
    const eng::ContactPoint& first = collision.contacts.front();
    if (transform().InverseTransformDirection(first.normal).y > FROM_BELOW) return;  // a landing
    lastCrashTime = now;
    if (eng::AudioSource* s = crashSound.Get()) {
        s->volume = std::min(speed / CRASH_FULL_SPEED, 1.0f);
        PlayRandomClip(crashSound, crashClips);
    }
    if (!sparkParticleFX.empty() && engine().HasTemplate(sparkParticleFX)) {
        // Facing along the contact normal; a straight-up normal needs another reference axis.
        const eng::Vec3 normal = eng::Magnitude(first.normal) > 0.0f ? first.normal : eng::kUp;
        const eng::Vec3 up =
            std::abs(eng::Normalized(normal).y) > 0.99f ? eng::Vec3(0.0f, 0.0f, 1.0f) : eng::kUp;
        eng::SceneObject* sparks =
            engine().Instantiate(sparkParticleFX, first.point, eng::LookRotation(normal, up));
        if (sparks) engine().Destroy(sparks, SPARK_SECONDS);
    }
}

}  // namespace game
