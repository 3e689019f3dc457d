/*
 * Moves a CPU particle list forward in time, fills it from rate, distance and burst emission, and
 * holds the settings of the ready-made looks. A frame goes from OnFrame to Simulate, which ages
 * and removes old particles first and then hands the new count to Spawn, which asks
 * RandomDirection for a start point and heading. Two flags carry the state: playing_ stays set
 * while a stopping system still has live particles, and stopping_ blocks timed emission meanwhile.
 * Prewarm runs the same Simulate in a loop, so it emits nothing unless Play came first.
 */
#include "engine/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/RenderWorld.h"

namespace eng {

namespace {
constexpr float GRAVITY = 9.81f;
// Ceiling for one Emit call or one simulation step. The excess is dropped, not carried over to the
// next step.
constexpr int MAX_SPAWN_PER_STEP = 4096;

float Pick(Random& r, const FloatRange& range) {
    return r.Range(range.min, range.max);
}
}  // namespace

void ParticleEmitter::OnCreate() {
    // Mixing in the creation index gives emitters different sequences, while the same creation
    // order repeats the same ones. Seeding comes before Play so that no value is drawn from an
    // unseeded generator.
    random_.Seed(0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(creationIndex()));
    if (playOnAwake) Play();
}

void ParticleEmitter::OnEnable() {
    auto& w = engine().Module<RenderWorld>();
    w.Add(w.emitters, this);
    // Forgets the old position, so a move made while disabled does not count as distance travelled
    // and release a burst of particles.
    hasLastPosition_ = false;
}

void ParticleEmitter::OnDisable() {
    if (auto* w = engine().FindModule<RenderWorld>()) w->Remove(w->emitters, this);
}

void ParticleEmitter::OnFrame() {
    Simulate(engine().time.frameTime);
}

void ParticleEmitter::Play() {
    // Play after Pause resumes where the cycle was: the timers, carries and burst index are kept.
    if (paused_) {
        paused_ = false;
        return;
    }
    // A system that is still emitting ignores Play. One that is stopping starts a new cycle and
    // keeps its live particles.
    if (playing_ && !stopping_) return;
    playing_ = true;
    stopping_ = false;
    cycleTime_ = 0.0f;
    delayLeft_ = std::max(startDelay, 0.0f);
    emitCarry_ = 0.0f;
    distanceCarry_ = 0.0f;
    nextBurst_ = 0;
}

void ParticleEmitter::Stop(bool clear) {
    if (!playing_) return;
    // Must be set before Clear, which ends playback when it sees this flag. The pause is lifted
    // because a paused Simulate returns early and the remaining particles would not age to their
    // end.
    stopping_ = true;
    paused_ = false;
    if (clear) Clear();
    if (particles_.empty()) playing_ = false;
}

void ParticleEmitter::Pause() {
    if (playing_) paused_ = true;
}

void ParticleEmitter::Clear() {
    particles_.clear();
    if (stopping_) playing_ = false;
}

void ParticleEmitter::Emit(int count) {
    if (count <= 0) return;
    // Takes the transform as it is now; matrix_ holds the pose of the last step and may lag
    // behind.
    const Mat4& m = transform().localToWorldMatrix();
    Spawn(std::min(count, MAX_SPAWN_PER_STEP), m);
}

// Writes a start point in emitter space to localPos and returns a unit heading in the same space.
// Spawn applies the world transform and the speed.
Vec3 ParticleEmitter::RandomDirection(Vec3& localPos) {
    Random& r = random_;
    auto unit = [&]() {
        // Uniform on the sphere from a uniform height and angle.
        float z = r.Range(-1.0f, 1.0f), a = r.Range(0.0f, 2.0f * math::PI);
        float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
        return Vec3(s * std::cos(a), s * std::sin(a), z);
    };
    switch (shape) {
        case EmitterShape::Point:
            localPos = Vec3(0.0f);
            return unit();
        case EmitterShape::Sphere: {
            Vec3 d = unit();
            // The cube root spreads points evenly through the volume: a draw of 0.125 lands at
            // half the radius, which encloses an eighth of the sphere.
            localPos = d * (radius * std::cbrt(r.Range(0.0f, 1.0f)));
            return d;
        }
        case EmitterShape::Box:
            localPos = Vec3(r.Range(-0.5f, 0.5f) * boxSize.x, r.Range(-0.5f, 0.5f) * boxSize.y,
                            r.Range(-0.5f, 0.5f) * boxSize.z);
            return kForward;
        case EmitterShape::Cone:
        default: {
            // The square root spreads points evenly over the disc: a draw of 0.25 lands at half
            // the radius. The angle a is used again for the heading, so particles lean outward
            // from the axis on their own side.
            float a = r.Range(0.0f, 2.0f * math::PI), d = radius * std::sqrt(r.Range(0.0f, 1.0f));
            localPos = Vec3(std::cos(a) * d, std::sin(a) * d, 0.0f);
            float tilt = std::clamp(angle, 0.0f, 90.0f) * math::DEG2RAD * std::sqrt(r.Range(0.0f, 1.0f));
            return Vec3(std::sin(tilt) * std::cos(a), std::sin(tilt) * std::sin(a), std::cos(tilt));
        }
    }
}

void ParticleEmitter::Spawn(int count, const Mat4& world) {
    Random& r = random_;
    // Negative when maxParticles was lowered below the live count; the loop then spawns nothing
    // and the surplus dies of age.
    int room = std::max(maxParticles, 0) - static_cast<int>(particles_.size());
    count = std::min(count, room);
    for (int i = 0; i < count; ++i) {
        Particle p;
        Vec3 localPos;
        Vec3 dir = RandomDirection(localPos);
        float speed = Pick(r, startSpeed);
        if (simulationSpace == ParticleSpace::World) {
            p.position = Vec3(world * Vec4(localPos, 1.0f));
            // With w = 0 the emitter's translation does not affect the heading. Normalizing
            // removes its scale, so startSpeed stays in world metres per second.
            p.velocity = Normalized(Vec3(world * Vec4(dir, 0.0f))) * speed;
        } else {
            p.position = localPos;
            p.velocity = dir * speed;
        }
        p.lifetime = std::max(Pick(r, startLifetime), 0.01f);
        p.size = std::max(Pick(r, startSize), 0.0f);
        p.rotation = Pick(r, startRotation);
        p.angularVelocity = Pick(r, angularVelocity);
        p.color = Color::Lerp(startColor, startColorMax, r.Range(0.0f, 1.0f));
        particles_.push_back(p);
    }
}

void ParticleEmitter::Simulate(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    // Refreshed even while paused, so emitterMatrix() keeps following the transform.
    matrix_ = transform().localToWorldMatrix();
    if (paused_) return;
    Vec3 here(matrix_[3]);

    // Age and move the living.
    Vec3 gravity(0.0f, -GRAVITY * gravityModifier, 0.0f);
    Vec3 wind = constantVelocity;
    if (simulationSpace == ParticleSpace::Local) {
        // Local particles move in emitter axes, so gravity and wind are turned into that space.
        // They then still act along world directions when the emitter is rotated.
        Mat4 inv = glm::inverse(matrix_);
        gravity = Vec3(inv * Vec4(gravity, 0.0f));
        wind = Vec3(inv * Vec4(wind, 0.0f));
    }
    // Exponential decay makes the damping independent of the step length: two steps of 0.05 s slow
    // a particle as much as one of 0.1 s. Wind is added to the movement later and is not damped.
    float keep = drag > 0.0f ? std::exp(-drag * dt) : 1.0f;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += (p.velocity + wind) * dt;
        p.rotation += p.angularVelocity * dt;
    }
    // Removal comes before emission, so expired particles free room under maxParticles in the same
    // step.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (playing_ && !stopping_) {
        if (delayLeft_ > 0.0f) {
            // Emission begins on the step after the delay runs out; the overshoot is not credited
            // to the cycle.
            delayLeft_ -= dt;
        } else {
            float before = cycleTime_;
            cycleTime_ += dt;
            if (emissionEnabled) {
                emitCarry_ += std::max(rateOverTime, 0.0f) * dt;
                if (rateOverDistance > 0.0f && hasLastPosition_) {
                    distanceCarry_ += glm::length(here - lastPosition_) * rateOverDistance;
                }
                // Whole particles are spawned and the fractions kept. At 10 per second and 0.016 s
                // steps the carry grows by 0.16, reaches 1.12 on the seventh step, spawns one and
                // keeps 0.12.
                int n = static_cast<int>(emitCarry_) + static_cast<int>(distanceCarry_);
                emitCarry_ -= std::floor(emitCarry_);
                distanceCarry_ -= std::floor(distanceCarry_);
                for (size_t i = nextBurst_; i < bursts.size(); ++i) {
                    // The window includes its start and excludes its end, so neighbouring steps do
                    // not fire a burst twice. Bursts need ascending times, since firing one skips
                    // the entries before it for the rest of the cycle.
                    if (bursts[i].time >= before && bursts[i].time < cycleTime_) {
                        n += bursts[i].count;
                        nextBurst_ = i + 1;
                    }
                }
                if (n > 0) Spawn(std::min(n, MAX_SPAWN_PER_STEP), matrix_);
            }
            if (cycleTime_ >= std::max(duration, 0.01f)) {
                if (loop) {
                    // Keeps the overshoot so the cycle length does not drift: with a duration of
                    // 5, a time of 5.02 becomes 0.02.
                    cycleTime_ = std::fmod(cycleTime_, std::max(duration, 0.01f));
                    nextBurst_ = 0;
                } else {
                    stopping_ = true;
                }
            }
        }
    }
    // Also updated during the start delay, so movement made then is not counted once emission
    // begins.
    lastPosition_ = here;
    hasLastPosition_ = true;
    // A finished or stopped system counts as playing until its last particle is gone.
    if (stopping_ && particles_.empty()) playing_ = false;
}

void ParticleEmitter::Prewarm(float seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0f) return;
    constexpr float STEP = 0.1f;
    // A minute of simulation at most: a long lifetime must not stall the frame that asks.
    seconds = std::min(seconds, 60.0f);
    // The last step is shortened to fit: 0.25 s runs as 0.1, 0.1 and 0.05.
    for (float done = 0.0f; done < seconds; done += STEP) Simulate(std::min(STEP, seconds - done));
}

// Presets -----------------------------------------------------------------------------------

namespace {
MaterialPtr ParticleMaterial(RenderMode mode, const Color& tint) {
    // A new material for each call, so changing one emitter's tint leaves the others alone.
    auto m = std::make_shared<Material>("Particle");
    m->renderMode = mode;
    m->SetColor("_TintColor", tint);
    return m;
}
}  // namespace

void ApplyParticlePreset(ParticleEmitter& e, ParticlePreset preset) {
    // Set before the switch because some looks override these values: Snow adds wind, Smoke and
    // Dust add drag, and Sparks turns looping off and adds a burst.
    e.bursts.clear();
    e.constantVelocity = Vec3(0.0f);
    e.rateOverDistance = 0.0f;
    e.drag = 0.0f;
    e.loop = true;
    e.simulationSpace = ParticleSpace::World;
    switch (preset) {
        case ParticlePreset::Rain:
            e.shape = EmitterShape::Box;
            e.boxSize = Vec3(40.0f, 40.0f, 0.5f);  // laid flat by the emitter facing down
            e.startSpeed = {14.0f, 18.0f};
            e.startLifetime = {1.2f, 1.6f};
            e.startSize = {0.02f, 0.03f};
            e.rateOverTime = 900.0f;
            // Above the largest steady count, 900 per second times 1.6 s = 1440, so the cap does
            // not thin the rain.
            e.maxParticles = 2500;
            e.startColor = Color(0.75f, 0.8f, 0.9f, 0.55f);
            e.startColorMax = e.startColor;
            e.endColor = Color(1, 1, 1, 0.8f);
            e.billboard = ParticleBillboard::Stretched;
            e.lengthScale = 0.03f;
            e.material = ParticleMaterial(RenderMode::Transparent, Color(0.5f, 0.5f, 0.5f, 0.5f));
            break;
        case ParticlePreset::Snow:
            e.shape = EmitterShape::Box;
            e.boxSize = Vec3(40.0f, 40.0f, 0.5f);
            e.startSpeed = {1.5f, 2.5f};
            e.startLifetime = {6.0f, 9.0f};
            e.startSize = {0.06f, 0.12f};
            e.rateOverTime = 300.0f;
            e.maxParticles = 3000;
            e.constantVelocity = Vec3(0.6f, 0.0f, 0.3f);
            e.startColor = Color(1, 1, 1, 0.9f);
            e.startColorMax = e.startColor;
            e.endColor = Color(1, 1, 1, 0.6f);
            e.billboard = ParticleBillboard::Facing;
            e.material = ParticleMaterial(RenderMode::Transparent, Color(0.5f, 0.5f, 0.5f, 0.5f));
            break;
        case ParticlePreset::Smoke:
        case ParticlePreset::ExhaustSmoke: {
            bool exhaust = preset == ParticlePreset::ExhaustSmoke;
            e.shape = EmitterShape::Cone;
            e.angle = exhaust ? 12.0f : 25.0f;
            e.radius = exhaust ? 0.04f : 0.25f;
            e.startSpeed = exhaust ? FloatRange(0.8f, 1.6f) : FloatRange(0.5f, 1.5f);
            e.startLifetime = exhaust ? FloatRange(0.8f, 1.4f) : FloatRange(1.5f, 2.5f);
            e.startSize = exhaust ? FloatRange(0.15f, 0.25f) : FloatRange(0.6f, 1.0f);
            e.endSize = exhaust ? 4.0f : 3.5f;
            e.rateOverTime = exhaust ? 25.0f : 40.0f;
            e.maxParticles = 200;
            e.drag = 1.2f;
            // Negative gravity makes the smoke rise, at about 0.29 m/s^2.
            e.gravityModifier = -0.03f;
            e.startRotation = {0.0f, 360.0f};
            e.angularVelocity = {-40.0f, 40.0f};
            e.startColor = exhaust ? Color(0.55f, 0.55f, 0.58f, 0.35f) : Color(0.85f, 0.85f, 0.88f, 0.55f);
            e.startColorMax = exhaust ? Color(0.45f, 0.45f, 0.48f, 0.3f) : Color(0.95f, 0.95f, 0.95f, 0.6f);
            e.endColor = Color(1, 1, 1, 0);
            e.billboard = ParticleBillboard::Facing;
            e.material = ParticleMaterial(RenderMode::Transparent, Color(0.5f, 0.5f, 0.5f, 0.5f));
            break;
        }
        case ParticlePreset::Dust:
        case ParticlePreset::GrassDust: {
            bool grass = preset == ParticlePreset::GrassDust;
            e.shape = EmitterShape::Sphere;
            e.radius = 0.2f;
            e.startSpeed = {0.3f, 1.0f};
            e.startLifetime = {1.0f, 2.0f};
            e.startSize = {0.4f, 0.8f};
            e.endSize = 3.0f;
            e.rateOverTime = 30.0f;
            e.maxParticles = 150;
            e.drag = 1.5f;
            e.startRotation = {0.0f, 360.0f};
            e.startColor = grass ? Color(0.45f, 0.38f, 0.22f, 0.5f) : Color(0.8f, 0.8f, 0.82f, 0.45f);
            e.startColorMax = grass ? Color(0.35f, 0.45f, 0.2f, 0.45f) : Color(0.9f, 0.9f, 0.9f, 0.5f);
            e.endColor = Color(1, 1, 1, 0);
            e.billboard = ParticleBillboard::Facing;
            e.material = ParticleMaterial(RenderMode::Transparent, Color(0.5f, 0.5f, 0.5f, 0.5f));
            break;
        }
        case ParticlePreset::Sparks:
            e.shape = EmitterShape::Cone;
            e.angle = 60.0f;
            e.radius = 0.05f;
            e.loop = false;
            e.duration = 0.3f;
            e.rateOverTime = 0.0f;
            // The whole effect is this one burst of 40 at the start of the cycle. With looping
            // off, playback ends once the last spark has died.
            e.bursts = {{0.0f, 40}};
            e.startSpeed = {3.0f, 9.0f};
            e.startLifetime = {0.25f, 0.6f};
            e.startSize = {0.03f, 0.05f};
            e.gravityModifier = 1.0f;
            e.maxParticles = 100;
            e.startColor = Color(1.0f, 0.85f, 0.4f, 1.0f);
            e.startColorMax = Color(1.0f, 0.6f, 0.15f, 1.0f);
            e.endColor = Color(1.0f, 0.3f, 0.1f, 0.0f);
            e.billboard = ParticleBillboard::Stretched;
            e.lengthScale = 0.02f;
            e.material = ParticleMaterial(RenderMode::Additive, Color(0.5f, 0.5f, 0.5f, 0.5f));
            break;
        case ParticlePreset::Flames:
        case ParticlePreset::Boost: {
            bool boost = preset == ParticlePreset::Boost;
            e.shape = EmitterShape::Cone;
            e.angle = 6.0f;
            e.radius = 0.03f;
            e.startSpeed = boost ? FloatRange(4.0f, 6.0f) : FloatRange(2.5f, 4.0f);
            e.startLifetime = {0.08f, 0.16f};
            e.startSize = boost ? FloatRange(0.12f, 0.2f) : FloatRange(0.15f, 0.25f);
            e.endSize = 0.3f;
            e.rateOverTime = 120.0f;
            e.maxParticles = 100;
            e.startRotation = {0.0f, 360.0f};
            e.startColor = boost ? Color(0.4f, 0.6f, 1.0f, 1.0f) : Color(1.0f, 0.75f, 0.3f, 1.0f);
            e.startColorMax = boost ? Color(0.7f, 0.8f, 1.0f, 1.0f) : Color(1.0f, 0.4f, 0.1f, 1.0f);
            e.endColor = Color(1.0f, 0.2f, 0.05f, 0.0f);
            e.billboard = ParticleBillboard::Facing;
            e.material = ParticleMaterial(RenderMode::Additive, Color(0.5f, 0.5f, 0.5f, 0.5f));
            break;
        }
    }
}

}  // namespace eng
