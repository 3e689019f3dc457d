/*
 * Steps particle emitters by hand and checks counts, positions and playing state against simple
 * arithmetic. Make builds a looping-rate emitter with a 1 s lifetime and 10 particles per second,
 * and Run advances it in small fixed steps without the engine loop. Only the last test drives the
 * emitter through Engine::Frame.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/ParticleEmitter.h"

using namespace eng;

namespace {
struct ParticleFixture : ::testing::Test {
    Engine engine;
    // The settings are written between BeginBatch and EndBatch, so playOnAwake already has its
    // value when the batch closes.
    ParticleEmitter* Make(bool playOnAwake = true) {
        engine.BeginBatch();
        SceneObject* o = engine.CreateObject("Smoke");
        auto* e = o->AddComponent<ParticleEmitter>();
        e->playOnAwake = playOnAwake;
        e->startLifetime = 1.0f;
        e->rateOverTime = 10.0f;
        e->maxParticles = 1000;
        engine.EndBatch();
        return e;
    }
    // The small slack keeps rounding in the summed t from adding a step at the end: 0.5 s at 0.01
    // s is meant to be 50 steps.
    void Run(ParticleEmitter* e, float seconds, float dt = 0.01f) {
        for (float t = 0; t < seconds - 1e-6f; t += dt) e->Simulate(dt);
    }
};
}  // namespace

TEST_F(ParticleFixture, RateLifetimeAndStopLetParticlesFinish) {
    ParticleEmitter* e = Make();
    EXPECT_TRUE(e->isPlaying());
    Run(e, 0.5f);
    // 10 per second for 0.5 s gives 5; one either way allows for where the steps fall.
    EXPECT_NEAR(e->particleCount(), 5, 1);
    Run(e, 1.5f);
    // Steady state: rate x lifetime.
    EXPECT_NEAR(e->particleCount(), 10, 1);
    e->Stop();
    EXPECT_TRUE(e->isPlaying());  // still has live particles
    EXPECT_FALSE(e->isEmitting());
    Run(e, 1.1f);
    EXPECT_EQ(e->particleCount(), 0);
    EXPECT_FALSE(e->isPlaying());
    EXPECT_TRUE(e->isStopped());
}

TEST_F(ParticleFixture, BurstsClearAndEmitWhileStopped) {
    ParticleEmitter* e = Make(false);
    e->rateOverTime = 0.0f;
    // With the rate at 0, only the bursts count: 25 at the start, and 5 more once 0.5 s have
    // passed, so 30 at 0.6 s. The first 25 are still alive then, as they last 1 s.
    e->bursts = {{0.0f, 25}, {0.5f, 5}};
    e->loop = false;
    e->duration = 1.0f;
    EXPECT_FALSE(e->isPlaying());
    Run(e, 0.2f);
    EXPECT_EQ(e->particleCount(), 0);
    e->Play();
    Run(e, 0.2f);
    EXPECT_EQ(e->particleCount(), 25);
    Run(e, 0.4f);
    EXPECT_EQ(e->particleCount(), 30);
    e->Clear();
    EXPECT_EQ(e->particleCount(), 0);
    e->Stop(true);
    EXPECT_FALSE(e->isPlaying());
    e->Emit(7);
    EXPECT_EQ(e->particleCount(), 7);
}

TEST_F(ParticleFixture, EmissionSwitchAndParticleCap) {
    ParticleEmitter* e = Make();
    e->emissionEnabled = false;
    Run(e, 1.0f);
    EXPECT_EQ(e->particleCount(), 0);
    EXPECT_TRUE(e->isPlaying());
    e->emissionEnabled = true;
    // Half a second at this rate asks for 5000 particles, so the cap of 50 is what decides the
    // count.
    e->rateOverTime = 10000.0f;
    e->maxParticles = 50;
    Run(e, 0.5f);
    EXPECT_EQ(e->particleCount(), 50);
}

TEST_F(ParticleFixture, GravityPullsWorldParticlesDown) {
    ParticleEmitter* e = Make(false);
    // No start speed and a point shape leave gravity as the only cause of movement. After 0.5 s
    // the fall is 0.5 * 9.81 * 0.25 = 1.23; summing in 0.01 s steps can be off by about 0.025,
    // which the tolerance covers.
    e->startSpeed = 0.0f;
    e->shape = EmitterShape::Point;
    e->gravityModifier = 1.0f;
    e->Emit(10);
    Run(e, 0.5f);
    for (const auto& p : e->particles()) {
        EXPECT_NEAR(p.position.y, -0.5f * 9.81f * 0.25f, 0.05f);
    }
}

TEST_F(ParticleFixture, EveryPresetMakesAVisibleSystem) {
    for (ParticlePreset p : {ParticlePreset::Rain, ParticlePreset::Snow, ParticlePreset::Smoke,
                             ParticlePreset::ExhaustSmoke, ParticlePreset::Dust, ParticlePreset::GrassDust,
                             ParticlePreset::Sparks, ParticlePreset::Flames, ParticlePreset::Boost}) {
        SCOPED_TRACE(static_cast<int>(p));
        ParticleEmitter* e = Make(false);
        ApplyParticlePreset(*e, p);
        ASSERT_NE(e->material, nullptr);
        e->Play();
        Run(e, 0.1f);
        EXPECT_GT(e->particleCount(), 0);
        for (const auto& q : e->particles()) {
            EXPECT_GT(q.size, 0.0f);
            EXPECT_GT(q.color.a, 0.0f);
        }
    }
}

TEST_F(ParticleFixture, SimulationRunsInFramesWithoutARenderer) {
    ParticleEmitter* e = Make();
    // 30 frames make 0.5 s, or about 5 particles; asking for more than 2 leaves room for the frame
    // timing.
    for (int i = 0; i < 30; ++i) engine.Frame(1.0f / 60.0f);
    EXPECT_GT(e->particleCount(), 2);
}
