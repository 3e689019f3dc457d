#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"

namespace eng {

enum class EmitterShape {
    Point,
    Sphere,  // random direction from a point inside radius
    Cone,    // along forward within angle, from a disc of radius
    Box,     // random point in boxSize, moving along forward
};
enum class ParticleSpace { World, Local };
enum class ParticleBillboard {
    Facing,      // square facing the camera
    Stretched,   // along the velocity (rain, sparks)
    Horizontal,  // lying flat on the ground (splashes)
};
// Ready-made looks; ApplyParticlePreset sets the fields and a material for them.
enum class ParticlePreset { Rain, Snow, Smoke, ExhaustSmoke, Dust, GrassDust, Sparks, Flames, Boost };

// A value picked at random between min and max for each new particle.
struct FloatRange {
    float min = 0.0f, max = 0.0f;
    FloatRange() = default;
    FloatRange(float v) : min(v), max(v) {}
    FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

// A particle system simulated on the CPU, so it runs the same in headless runs (isPlaying,
// particleCount and the stop and clear calls behave alike); the renderer draws the particles
// as billboards in one batch per material.
class ParticleEmitter : public Component {
  public:
    struct Burst {
        float time = 0.0f;  // seconds into the cycle
        int count = 10;
    };
    struct Particle {
        Vec3 position{0.0f};  // world, or local with ParticleSpace::Local
        Vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 1.0f;
        float rotation = 0.0f;  // degrees, around the view axis
        float angularVelocity = 0.0f;
        Color color = Color::White();
    };

    // Main --------------------------------------------------------------------------------
    float duration = 5.0f;  // seconds of one cycle
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0.0f;
    FloatRange startLifetime{1.0f};
    FloatRange startSpeed{5.0f};
    FloatRange startSize{1.0f};
    FloatRange startRotation{0.0f};
    FloatRange angularVelocity{0.0f};  // degrees per second
    Color startColor = Color::White();
    Color startColorMax = Color::White();  // random blend between the two colours
    float gravityModifier = 0.0f;          // times 9.81 m/s^2 downward
    float drag = 0.0f;                     // per second
    ParticleSpace simulationSpace = ParticleSpace::World;
    int maxParticles = 1000;
    // Emission ----------------------------------------------------------------------------
    bool emissionEnabled = true;
    float rateOverTime = 10.0f;     // particles per second
    float rateOverDistance = 0.0f;  // particles per metre the emitter moves
    std::vector<Burst> bursts;
    // Shape -------------------------------------------------------------------------------
    EmitterShape shape = EmitterShape::Cone;
    float radius = 0.1f;  // metres
    float angle = 25.0f;  // cone half angle, degrees
    Vec3 boxSize{1.0f};
    // Over lifetime -----------------------------------------------------------------------
    // The colour and alpha are multiplied by the lerp from 1 to endColor over the lifetime.
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float endSize = 1.0f;         // size multiplier reached at the end of life
    Vec3 constantVelocity{0.0f};  // added every step (wind), world metres per second
    // Drawing -----------------------------------------------------------------------------
    MaterialPtr material;  // "Particle" shader; a default soft dot when empty
    ParticleBillboard billboard = ParticleBillboard::Facing;
    float lengthScale = 1.0f;  // stretched billboards: length per metre per second of speed

    // Control -----------------------------------------------------------------------------
    void Play();
    // Stops emitting; live particles finish their life unless clear is set.
    void Stop(bool clear = false);
    void Pause();
    // Removes every live particle.
    void Clear();
    // Spawns count particles now, even while stopped.
    void Emit(int count);
    // Advances the system by dt seconds (called every frame; tests call it directly).
    void Simulate(float dt);
    // Runs the system for seconds at once, in steps of at most a tenth of a second, so an
    // effect switched on (rain, snow) shows as if it had been running all along.
    void Prewarm(float seconds);

    // Playing: emitting or still having live particles (and not paused).
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_; }
    bool isEmitting() const { return playing_ && !stopping_ && !paused_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Local-to-world of the emitter at the last simulation step.
    const Mat4& emitterMatrix() const { return matrix_; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

  private:
    void Spawn(int count, const Mat4& world);
    Vec3 RandomDirection(Vec3& localPos);

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool stopping_ = false;
    bool paused_ = false;
    float cycleTime_ = 0.0f;
    float delayLeft_ = 0.0f;
    float emitCarry_ = 0.0f;
    float distanceCarry_ = 0.0f;
    size_t nextBurst_ = 0;
    bool hasLastPosition_ = false;
    Vec3 lastPosition_{0.0f};
    Mat4 matrix_{1.0f};
    // Own generator, so effects never shift the game's random sequence.
    Random random_;
};

// Sets the fields, material and colours of a ready-made look (leaves playOnAwake alone).
void ApplyParticlePreset(ParticleEmitter& emitter, ParticlePreset preset);

}  // namespace eng
