// Lamps, indicators, the boost reserve and the exhaust flames of a car driven on the test
// ground, judged by what is shown and heard.
#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEmitter.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/FlareManager.h"
#include "game/vehicle/ParticleManager.h"
#include "game/vehicle/SelfDestruct.h"
#include "game/vehicle/VehicleController.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::VehicleController;
using vehicle_test::CarTestBed;
using vehicle_test::FRAME;
using vehicle_test::STRAIGHT_HEADING;
using vehicle_test::STRAIGHT_START;

namespace {

// An empty reference counts as hidden, so a false result does not prove that the object exists.
bool Shown(const eng::Ref<eng::SceneObject>& o) {
    return o && o->IsActiveInTree();
}

// Puts the car on the straight and reads its effects from outside: which objects are shown and
// which sounds the recording backend has logged.
class VehicleEffectsTest : public CarTestBed {
  protected:
    // The spec is taken by value with a default, so a test can pass an altered copy. The half
    // second lets the car settle before its effects are judged.
    void Spawn(content::CarSpec spec = DefaultSpec()) {
        SpawnCar(spec, STRAIGHT_START, STRAIGHT_HEADING);
        RunSeconds(0.5f);
    }
    int OneShots(const std::string& clip) {
        // The cast is to a reference, so it throws std::bad_cast if the engine runs with another
        // backend, instead of quietly counting nothing.
        auto& b = dynamic_cast<eng::RecordingAudioBackend&>(engine->Module<eng::AudioSystem>().backend());
        int n = 0;
        // Counts over the whole recording, not just since the last call. Each matching event adds
        // the 1 that its true comparison converts to.
        for (const auto& e : b.events())
            n += e.kind == eng::RecordingAudioBackend::EventKind::OneShot && e.clip == clip;
        return n;
    }
};

TEST(IndicatorPhaseTest, OnForAThirdOfASecondThenOffForAThird) {
    // The values fit a cycle of two thirds of a second that starts in the middle of an off phase:
    // on from 1/6 to 1/2, off until 5/6, on again until 7/6. Hence 0.17 is on, 0.5 is off and 1.2
    // is off again.
    const struct {
        double t;
        bool on;
    } cases[] = {{0.0, false}, {0.1, false}, {0.17, true}, {0.3, true}, {0.34, true}, {0.5, false},
                 {0.6, false}, {0.7, false}, {0.9, true},  {1.1, true}, {1.2, false}};
    for (const auto& c : cases) EXPECT_EQ(VehicleController::IndicatorPhase(c.t), c.on) << c.t;
}

TEST_F(VehicleEffectsTest, IndicatorsBlinkTheirOwnSideAndHazardsAllInOnePhase) {
    Spawn();
    ASSERT_EQ(car->indicatorLightsArray.size(), 4u);
    // Lamps 0 and 1 belong to the left side, 2 and 3 to the right. The last case shows that the
    // hazard flag wins over a single indicator.
    const struct {
        bool left, right, hazard;
        bool lit[4];
    } cases[] = {{true, false, false, {true, true, false, false}},
                 {false, true, false, {false, false, true, true}},
                 {false, false, true, {true, true, true, true}},
                 {true, false, true, {true, true, true, true}}};
    for (const auto& c : cases) {
        manager->leftindicator = c.left;
        manager->rightindicator = c.right;
        manager->middleindicator = c.hazard;
        // One frame lets the car take up the new flags before lit frames are counted.
        RunFrames(1);
        int on[4] = {0, 0, 0, 0}, frames = 0, together = 0;
        // Two seconds hold three whole cycles of two thirds of a second, so a blinking lamp is lit
        // for half the frames wherever in the cycle the count begins.
        RunWatching(2.0f, [&] {
            ++frames;
            bool first = false;
            bool same = true;
            for (int i = 0; i < 4; ++i) {
                const bool lit = Shown(car->indicatorLightsArray[static_cast<size_t>(i)]);
                on[i] += lit;
                if (c.lit[i]) {
                    if (!first) first = lit, same = true;
                    same = same && lit == first;
                }
            }
            together += same;
            // The parent object stays shown and the sound unmuted during the dark phases too; the
            // blinking is done by the four lamps beneath it.
            EXPECT_TRUE(Shown(car->indicatorLights));
            EXPECT_FALSE(car->indicatorSound->mute);
        });
        for (int i = 0; i < 4; ++i) {
            if (c.lit[i]) {
                EXPECT_NEAR(on[i] / static_cast<float>(frames), 0.5f, 0.08f) << i;
            } else {
                EXPECT_EQ(on[i], 0) << i;
            }
        }
        EXPECT_EQ(together, frames);
    }
}

TEST_F(VehicleEffectsTest, HeadlightsAreRealLightsAndTheEngineOffDarkensEverything) {
    Spawn();
    manager->GetKey("Lights");
    // Set outright after the key call, so the lights are on whatever that call left in the flag.
    manager->lights = true;
    RunFrames(2);
    ASSERT_TRUE(Shown(car->headLights));
    auto lights = car->headLights->GetComponentsInChildren<eng::Light>();
    ASSERT_FALSE(lights.empty());
    EXPECT_EQ(lights[0]->type, eng::LightType::Spot);
    // A standing car without throttle shows its brake lights.
    EXPECT_TRUE(Shown(car->brakeLights));
    EXPECT_FALSE(Shown(car->reverseLights));
    // canControl false is the engine-off state. Headlights and brake lights were both seen lit
    // just before, so their going dark is a real change.
    car->canControl = false;
    RunFrames(2);
    EXPECT_FALSE(Shown(car->headLights) || Shown(car->brakeLights) || Shown(car->reverseLights) ||
                 Shown(car->indicatorLights));
}

TEST_F(VehicleEffectsTest, BoostDrainsForTenSecondsOfStepsAndRefillsWhenOff) {
    Spawn();
    manager->GetAxis("Gas Active");
    RunSeconds(0.5f);
    manager->GetKey("Boost Active");
    // The control has to reach the car first; the reserve is read only after the frame that
    // switches the boost on.
    RunFrames(1);
    const float start = car->boostTimer;
    RunFrames(100);
    // Once per frame by one physics step's share of a tenth.
    EXPECT_NEAR(start - car->boostTimer, 100 * 0.02f / 10.0f, 1e-3f);
    EXPECT_TRUE(car->boostKey);
    EXPECT_TRUE(Shown(car->boostExhaustGas));
    // With on-screen controls the button lets go once the reserve is below 0.1.
    ASSERT_TRUE(RunUntil([&] { return !car->boostKey; }, 12.0f));
    EXPECT_NEAR(car->boostTimer, 0.1f, 0.005f);
    // The manager's own flag must drop as well as boostKey, otherwise the held control would
    // switch the boost on again in the next frame.
    EXPECT_FALSE(manager->boost);
    EXPECT_EQ(OneShots("blow off"), 1);
    // Engine off: refills even with the control held.
    car->canControl = false;
    const float low = car->boostTimer;
    // Set by hand to show that the engine-off state decides: 50 frames at 0.002 must add 0.1 to
    // the reserve even with the key on.
    car->boostKey = true;
    RunFrames(50);
    EXPECT_NEAR(car->boostTimer - low, 50 * 0.002f, 1e-3f);
    EXPECT_FALSE(Shown(car->boostExhaustGas));
}

TEST_F(VehicleEffectsTest, BoostWithoutThrottleIsDroppedAtOnceAndMakesNoSound) {
    Spawn();
    manager->GetKey("Boost Active");
    RunFrames(1);
    EXPECT_FALSE(car->boostKey);
    RunFrames(30);
    EXPECT_FALSE(Shown(car->boostExhaustGas));
    EXPECT_EQ(OneShots("blow off"), 0);
    // A single frame of drain would take 0.002, far more than the tolerance, so the reserve must
    // end full.
    EXPECT_NEAR(car->boostTimer, 1.0f, 1e-6f);
}

TEST_F(VehicleEffectsTest, AtTopSpeedTheFlamesFlickerATenthInEveryThreeTenths) {
    auto spec = DefaultSpec();
    // A low top speed lets the car reach its limit within the three seconds of throttle.
    spec.maxSpeed = 40.0f;
    Spawn(spec);
    manager->GetAxis("Gas Active");
    RunSeconds(3.0f);
    int frames = 0, lit = 0;
    RunWatching(3.0f, [&] {
        KeepOnStraight();
        // Held just past the limit, as down a slope.
        Body()->SetVelocity(car->transform().forward() * (0.5f * car->maxSpeed + 0.5f));
        // Frames below the limit are left out of both counts, so the share of lit frames describes
        // the flicker alone. The minimum of 60 frames keeps that share from resting on a handful
        // of samples.
        if (car->carSpeed < car->maxSpeed) return;
        ++frames;
        lit += Shown(car->fireExhaustGas);
    });
    ASSERT_GT(frames, 60);
    EXPECT_NEAR(lit / static_cast<float>(frames), 1.0f / 3.0f, 0.08f);
}

TEST_F(VehicleEffectsTest, LiftingOffHighInAGearGivesOneFlameOfSixTenths) {
    Spawn();
    manager->GetAxis("Gas Active");
    // Gear 1 runs from about 30 to 60 with the default bands, so 52 is high in it with no upshift
    // due yet. A change under way is excluded, as it would mix its own effects with the lift-off.
    ASSERT_TRUE(RunUntil([&] { return car->currentGear == 1 && !car->changingGear && car->carSpeed > 52.0f; },
                         15.0f));
    manager->GetAxis("Gas Inactive");
    // Zeroes the throttle axis directly, so the lift-off is complete whatever value the release
    // left there.
    manager->vertical = 0.0f;
    float litFor = 0.0f;
    // Adds up lit time over the whole two seconds, so a second flame of the same length would
    // double the sum and fail the check.
    RunWatching(2.0f, [&] { litFor += Shown(car->fireExhaustGas) ? FRAME : 0.0f; });
    EXPECT_NEAR(litFor, 0.6f, 0.05f);
}

TEST(FlareManagerTest, BrightnessFadesWithAngleAndDistance) {
    using game::FlareManager;
    EXPECT_FLOAT_EQ(FlareManager::Brightness(2.0f, 45.0f, 4.0f, 90.0f, 1.0f), 1.0f);  // 4 / 2 * 0.5
    // At 180 degrees the viewer is outside the 90 degree cone. The linear fade would give 4 * (1 -
    // 180 / 90) = -4, so the result has to be held at 0.
    EXPECT_FLOAT_EQ(FlareManager::Brightness(1.0f, 180.0f, 4.0f, 90.0f, 1.0f), 0.0f);
    // Straight ahead there is no angle loss, and the result of 2.125 shows that brightness is not
    // capped at 1.
    EXPECT_FLOAT_EQ(FlareManager::Brightness(4.0f, 0.0f, 17.0f, 100.0f, 0.5f), 17.0f / 4.0f * 0.5f);
    EXPECT_FLOAT_EQ(FlareManager::Brightness(1.0f, 10.0f, 4.0f, 0.0f, 1.0f), 0.0f);  // no fade cone
    // At distance zero the division by distance would give infinity, so the function has to guard
    // against it.
    EXPECT_TRUE(std::isfinite(FlareManager::Brightness(0.0f, 0.0f, 4.0f, 90.0f, 1.0f)));
}

TEST_F(VehicleEffectsTest, FlaresDimBehindTheLampAndParticlesOfHiddenEffectsAreCleared) {
    Spawn();
    eng::SceneObject* camObject = engine->CreateObject("Camera");
    camObject->AddComponent<eng::Camera>();
    auto* flares = car->GetComponent<game::FlareManager>();
    ASSERT_NE(flares, nullptr);
    // The camera list is replaced with the test's own camera, so its position alone decides the
    // angle and distance.
    flares->activeCameras = {camObject->GetComponent<eng::Camera>()};
    // Gives every front flare the same starting brightness of 1, so the thresholds below do not
    // depend on how the car was set up.
    flares->frontInitialBrightness.assign(flares->frontFlares.size(), 1.0f);
    ASSERT_FALSE(flares->frontFlares.empty());
    // In front of the car, on its axis, then behind it.
    camObject->transform().SetPosition(car->transform().position() + car->transform().forward() * 10.0f);
    RunFrames(1);
    EXPECT_GT(flares->frontFlares[0]->brightness, 0.3f);
    camObject->transform().SetPosition(car->transform().position() - car->transform().forward() * 10.0f);
    RunFrames(1);
    EXPECT_LT(flares->frontFlares[0]->brightness, 0.01f);
    EXPECT_FALSE(flares->frontFlares[0]->enabled());

    auto* cleaner = car->object().GetComponentInChildren<game::ParticleManager>(true);
    ASSERT_NE(cleaner, nullptr);
    ASSERT_FALSE(cleaner->targetParticles.empty());
    eng::ParticleEmitter* smoke = car->normalExhaustGas->GetComponent<eng::ParticleEmitter>();
    // Emitted by hand so that there are surely particles left to clear when the smoke is hidden.
    smoke->Emit(20);
    car->canControl = false;  // hides the smoke
    RunSeconds(2.5f);
    EXPECT_EQ(smoke->particleCount(), 0);
}

TEST_F(VehicleEffectsTest, SelfDestructRemovesAFinishedEffectAfterItsDelay) {
    eng::SceneObject* fx = engine->CreateObject("Sparks");
    auto* e = fx->AddComponent<eng::ParticleEmitter>();
    // Emission for 0.2 s and a lifetime of 0.2 s mean the effect is over after about 0.4 s, before
    // the delay of 0.5 s has passed. So the delay decides when the object goes.
    e->loop = false;
    e->duration = 0.2f;
    e->startLifetime = 0.2f;
    e->Play();
    fx->AddComponent<game::SelfDestruct>()->selfDestructTime = 0.5f;
    // The reference turns false once the object is destroyed; the raw pointer could not tell and
    // must not be used after that.
    eng::Ref<eng::SceneObject> ref(fx);
    RunSeconds(0.5f);
    EXPECT_TRUE(ref);
    RunSeconds(0.6f);
    EXPECT_FALSE(ref);
}

}  // namespace
