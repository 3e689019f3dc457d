/*
 * Poses the visible model of one wheel from its physics wheel and turns ground contact into dust,
 * skid marks and skid sound. The frame callback runs the pose and dust, the physics callback the
 * marks and sound. The pose steps depend on their order: position and rotation are written afresh
 * from the physics wheel, then camber and track width adjust what was just written. Dust, marks
 * and sound read the slip of the same contact and the car's spinNeutral flag, each with its own
 * thresholds. Between calls the component keeps the spin angle, the live dust effect and the end
 * of the skid trail.
 */
#include "game/vehicle/WheelAlignment.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/SkidMarks.h"
#include "game/vehicle/VehicleController.h"

namespace game {

using eng::math::Clamp01;

namespace {

constexpr float BURNOUT_WHEEL_SPIN = 720.0f;  // degrees per second of the visible wheel in a burnout
constexpr float PARTICLE_FADE = 2.0f;         // s a stopped dust effect lives on
constexpr float SKID_POINT_SPACING = 0.1f;    // m between two skid-mark sections

// The match is exact, so any other tag, an empty one included, counts as hard ground. It picks
// both the dust effect and the skid clip, which keeps the two in agreement.
bool SoftGround(const std::string& tag) {
    return tag == "Grass" || tag == "Dirt";
}

}  // namespace

void WheelAlignment::OnCreate() {
    carRigidbody = object().GetComponentInParent<eng::RigidBody>();
    vehicle = object().GetComponentInParent<VehicleController>();
    skidmarks = engine().FindComponent<eng::SkidMarks>();
    // The height base is taken only here, so wheelCollider has to be assigned before creation;
    // otherwise the base stays 0.
    if (eng::PhysicsWheel* pw = wheelCollider.Get())
        originalWheelYPosition = pw->transform().localPosition().y;
}

void WheelAlignment::OnStart() {
    // The skid-mark builder may be created after the car in the same scene.
    if (!skidmarks) skidmarks = engine().FindComponent<eng::SkidMarks>();
}

void WheelAlignment::OnFrame() {
    UpdateWheelVisuals();
    HandleParticles();
}

void WheelAlignment::OnPhysicsStep() {
    HandleSkidmarks();
    HandleAudio();
}

bool WheelAlignment::Braking() const {
    const VehicleController* car = vehicle.Get();
    return car && (car->brakeKey || car->handbrakeKey);
}

// Wheel pose ---------------------------------------------------------------------------------

void WheelAlignment::UpdateWheelVisuals() {
    eng::PhysicsWheel* pw = wheelCollider.Get();
    if (!pw || !wheelTransform.Get()) return;
    // The height must be set before the pose is read, so that the pose comes from the moved
    // physics wheel.
    UpdateColliderHeight();
    eng::Vec3 position;
    eng::Quat rotation;
    pw->GetWorldPose(position, rotation);
    ApplyScaleAndPosition(position);
    ApplyRotation(rotation);
    ApplyLateralOffset();
}

void WheelAlignment::UpdateColliderHeight() {
    eng::PhysicsWheel* pw = wheelCollider.Get();
    if (!pw) return;
    eng::Vec3 p = pw->transform().localPosition();
    // Computed from the height at creation rather than the current one, so repeated frames don't
    // add up: a base of 0.4 with wheelDistance 0.1 gives 0.44 every time.
    float y = eng::math::Finite(originalWheelYPosition * (1.0f + wheelDistance), originalWheelYPosition);
    if (p.y != y) pw->transform().SetLocalPosition(eng::Vec3(p.x, y, p.z));
}

// With a radius of 0.35 m and a size of 1.2 the model is lifted by 0.35 * 0.2 = 0.07 m along the
// physics wheel's up axis.
void WheelAlignment::ApplyScaleAndPosition(const eng::Vec3& worldPosition) {
    eng::PhysicsWheel* pw = wheelCollider.Get();
    eng::SceneObject* visual = wheelTransform.Get();
    if (!pw || !visual) return;
    float size = eng::math::Finite(wheelSize, 1.0f);
    // A bigger wheel is lifted by its extra radius so that it still stands on the ground.
    visual->transform().SetPosition(worldPosition + pw->transform().up() * (pw->radius * (size - 1.0f)));
    visual->transform().SetLocalScale(eng::Vec3(size));
}

// The spin has three sources: a fixed rate in a burnout, the physics wheel's rpm when
// shouldRPMRotation is set, or else the physics pose as it is. Only the first two advance
// rotationValue, and they share it, so switching between them carries on from the same angle.
void WheelAlignment::ApplyRotation(const eng::Quat& physicsRotation) {
    eng::PhysicsWheel* pw = wheelCollider.Get();
    eng::SceneObject* visual = wheelTransform.Get();
    if (!pw || !visual) return;
    const float dt = engine().time.frameTime;
    const VehicleController* car = vehicle.Get();
    eng::Quat rotation = physicsRotation;
    if (car && car->spinNeutral) {
        rotationValue = eng::math::WrapAngle360(rotationValue + BURNOUT_WHEEL_SPIN * dt);
        rotation =
            pw->transform().rotation() * eng::QuatFromEuler(eng::Vec3(rotationValue, pw->steerAngle, 0.0f));
    } else if (shouldRPMRotation) {
        // Revolutions per minute become degrees for this frame: 60 rpm over 0.02 s is 0.02 * 60 /
        // 60 * 360 = 7.2 degrees.
        float spin = eng::math::Finite(dt * pw->rpm() / 60.0f * 360.0f);
        rotationValue = eng::math::WrapAngle360(rotationValue + spin);
        float steer = eng::math::Clamp(pw->steerAngle, -40.0f, 40.0f);
        rotation = pw->transform().rotation() * eng::QuatFromEuler(eng::Vec3(rotationValue, steer, 0.0f));
    }
    visual->transform().SetRotation(rotation);
    // The sign flips between the sides so that a positive camber leans the two wheels of an axle
    // in mirrored directions.
    float camber = eng::math::Finite(isLeftWheel ? wheelCamber : -wheelCamber);
    // Camber multiplies from the left, which tilts the already spun and steered wheel about its
    // parent's z axis. On the right-hand side the lean would turn round with the spin.
    visual->transform().SetLocalRotation(eng::QuatFromEuler(eng::Vec3(0.0f, 0.0f, camber)) *
                                         visual->transform().localRotation());
}

// Scales the local x that ApplyScaleAndPosition has just renewed. Without that fresh position the
// factor would compound from frame to frame.
void WheelAlignment::ApplyLateralOffset() {
    eng::SceneObject* visual = wheelTransform.Get();
    if (!visual) return;
    eng::Vec3 p = visual->transform().localPosition();
    visual->transform().SetLocalPosition(eng::Vec3(p.x * eng::math::Finite(wheelSide, 1.0f), p.y, p.z));
}

// Dust ---------------------------------------------------------------------------------------

void WheelAlignment::HandleParticles() {
    eng::PhysicsWheel* pw = wheelCollider.Get();
    VehicleController* car = vehicle.Get();
    eng::WheelHit hit;
    bool grounded = pw && pw->GetGroundHit(hit);
    // Forward slip counts half: sideways 0.3 with forward 0.2 gives 0.4, over the limit of 0.35,
    // and raises dust once carSpeed is above 20. A burnout needs ground contact but neither slip
    // nor speed.
    bool skidding =
        grounded && car &&
        ((std::fabs(hit.sidewaysSlip) + std::fabs(0.5f * hit.forwardSlip) > 0.35f && car->carSpeed > 20.0f) ||
         car->spinNeutral);
    if (!skidding) {
        StopAndDestroyParticle();
        return;
    }
    // The car is known to exist here, since skidding requires it.
    const std::string kind = SoftGround(car->wheelTag) ? "Soft" : "Hard";
    // An effect of the right kind keeps running; only a change of ground replaces it.
    if (activeParticleTag == kind) return;
    StopAndDestroyParticle();
    const std::string& effect = kind == "Soft" ? car->grassParticleFX : car->asphaltParticleFX;
    // The tag is still empty on this way out, so a missing effect is looked up again on the next
    // skidding frame.
    if (effect.empty() || !engine().HasTemplate(effect)) return;
    eng::Vec3 at = wheelTransform.Get() ? wheelTransform->transform().position() : transform().position();
    eng::SceneObject* dust = engine().Instantiate(effect, at, eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!dust) return;
    dust->transform().SetParent(&transform(), true);
    currentParticle = dust;
    activeParticleTag = kind;
}

// Emission stops first and the object goes later, so dust already in the air can fade. The
// reference is dropped at once, which lets a new effect start while the old one dies away. With no
// live effect this only clears the state.
void WheelAlignment::StopAndDestroyParticle() {
    if (eng::SceneObject* dust = currentParticle.Get()) {
        for (eng::ParticleEmitter* e : dust->GetComponentsInChildren<eng::ParticleEmitter>(true)) e->Stop();
        engine().Destroy(dust, PARTICLE_FADE);
    }
    currentParticle.Reset();
    activeParticleTag.clear();
}

// Skid marks and sound -----------------------------------------------------------------------

void WheelAlignment::HandleSkidmarks() {
    eng::PhysicsWheel* pw = wheelCollider.Get();
    eng::SkidMarks* marks = skidmarks.Get();
    VehicleController* car = vehicle.Get();
    eng::WheelHit hit;
    // Losing the contact breaks the trail, so the next mark doesn't join up with one laid before a
    // jump.
    if (!pw || !marks || !car || !pw->GetGroundHit(hit) || !hit.collider) {
        lastSkidmark = -1;
        return;
    }
    if (car->spinNeutral) {
        intensity = 0.02f;
    } else {
        float a = std::fabs(hit.sidewaysSlip);
        // Sideways slip up to 0.15 leaves no mark by itself; below that only braking while moving
        // does, measured by forward slip instead.
        if (a <= 0.15f) {
            if (Braking() && car->isMoving) {
                a = std::fabs(hit.forwardSlip);
            } else {
                intensity = 0.0f;
                lastSkidmark = -1;
                return;
            }
        }
        // A slip of 0.5 gives 0.02, the same strength as a burnout.
        intensity = eng::math::Finite(a / 25.0f);
        if (!(intensity > 0.0f)) {
            lastSkidmark = -1;
            return;
        }
    }
    eng::Vec3 wheel = wheelTransform.Get() ? wheelTransform->transform().position() : transform().position();
    eng::Vec3 velocity = carRigidbody.Get() ? carRigidbody->velocity() : eng::Vec3(0.0f);
    // The height comes from the contact point, which keeps the mark on the ground and not at the
    // wheel's centre.
    eng::Vec3 point = eng::Vec3(wheel.x, hit.point.y, wheel.z) + velocity * engine().time.frameTime;
    // Closer points are skipped but the trail stays open, so slow movement still yields one joined
    // strip with sections more than 0.1 m apart.
    if (eng::Magnitude(point - lastSkidPoint) > SKID_POINT_SPACING) {
        lastSkidmark = marks->AddSkidMark(point, hit.normal, intensity, lastSkidmark);
        lastSkidPoint = point;
    }
}

void WheelAlignment::HandleAudio() {
    VehicleController* car = vehicle.Get();
    eng::AudioSource* sound = car ? car->skidSound.Get() : nullptr;
    if (!sound) return;
    const float dt = engine().time.frameTime;
    eng::PhysicsWheel* pw = wheelCollider.Get();
    eng::WheelHit hit;
    if (!pw || !pw->GetGroundHit(hit)) {
        // In the air pitch and volume fall by 2 per second, so a full volume fades out in half a
        // second.
        sound->pitch = eng::math::MoveTowards(sound->pitch, 0.0f, 2.0f * dt);
        sound->volume = eng::math::MoveTowards(sound->volume, 0.0f, 2.0f * dt);
        return;
    }
    size_t clipIndex = SoftGround(car->wheelTag) ? 1 : 0;
    // Clip 0 is for hard ground and clip 1 for soft. If the slot is missing or empty, the current
    // clip stays and the volume is still updated.
    if (clipIndex < car->skidClips.size() && car->skidClips[clipIndex]) {
        if (sound->clip != car->skidClips[clipIndex]) sound->clip = car->skidClips[clipIndex];
        if (!sound->isPlaying()) sound->Play();
    }
    float side = std::fabs(hit.sidewaysSlip), forward = std::fabs(hit.forwardSlip);
    float v = 0.0f;
    if (car->spinNeutral) {
        v = 1.0f;
    } else if (side > 0.15f && car->carSpeed > 1.0f) {
        v = std::min(side + 0.5f * forward, 1.0f);
    } else if (Braking()) {
        // Braking without much side slip scales with speed: 30 of a maximum 120 asks for 0.25. The
        // guard avoids dividing by a zero maximum.
        v = car->maxSpeed > 0.0f ? car->carSpeed / car->maxSpeed : 0.0f;
    }
    targetVolume = eng::math::Finite(v);
    sound->pitch = 0.8f + 0.2f * Clamp01(targetVolume);
    // The volume eases towards its target by a share of the gap, 0.2 of it for a dt of 0.02, while
    // the pitch is set directly between 0.8 and 1.
    sound->volume = eng::math::Lerp(sound->volume, targetVolume, 10.0f * dt);
}

}  // namespace game
