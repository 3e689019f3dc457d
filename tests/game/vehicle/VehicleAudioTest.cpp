// The car's sounds as the recording back end receives them: what each voice is asked to play,
// at which pitch and gain, while the car is driven through the control bus.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody.h"
#include "game/driving/DrivingHud.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::VehicleController;
using vehicle_test::CarTestBed;
using vehicle_test::STRAIGHT_HEADING;
using vehicle_test::STRAIGHT_START;

namespace {

class VehicleAudioTest : public CarTestBed {
  protected:
    void Spawn() {
        SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
        // The listener rides in the car, so distance takes nothing off the gains.
        engine->Module<eng::AudioSystem>().SetListener(&car->transform());
        RunSeconds(0.5f);
    }
    eng::RecordingAudioBackend& Backend() {
        return dynamic_cast<eng::RecordingAudioBackend&>(engine->Module<eng::AudioSystem>().backend());
    }
    // What the back end holds for a source's voice.
    const eng::RecordingAudioBackend::Voice& VoiceOf(const eng::Ref<eng::AudioSource>& s) {
        const eng::RecordingAudioBackend::Voice* v = Backend().voice(s.Get()->voice());
        EXPECT_NE(v, nullptr);
        static const eng::RecordingAudioBackend::Voice none;
        return v ? *v : none;
    }
    float PitchTarget() const {
        const size_t next = static_cast<size_t>(car->currentGear + 1);
        return 0.75f + 1.0f * std::clamp(car->carSpeed * car->speedFactors[next], 0.0f, 1.0f);
    }
};

TEST_F(VehicleAudioTest, StandingStillTheLayersSettleAtTheIdleMix) {
    Spawn();
    RunSeconds(3.0f);
    // T = 0.75 at rest: idle 1, low 0.5 * 0.75, high 0.2 * 0.5 * 0.75.
    EXPECT_NEAR(VoiceOf(car->engineSoundIdle).params.gain, 1.0f, 0.02f);
    EXPECT_NEAR(VoiceOf(car->engineSoundLow).params.gain, 0.375f, 0.02f);
    EXPECT_NEAR(VoiceOf(car->engineSoundHigh).params.gain, 0.075f, 0.01f);
    EXPECT_TRUE(VoiceOf(car->engineSoundIdle).playing);
    EXPECT_TRUE(VoiceOf(car->engineSoundIdle).params.loop);
    EXPECT_NEAR(VoiceOf(car->engineSoundLow).params.pitch, 0.75f, 0.02f);
}

TEST_F(VehicleAudioTest, AtFullThrottleThePitchClimbsThroughEachGearAndDropsAtEachShift) {
    Spawn();
    manager->GetAxis("Gas Active");
    std::vector<float> peakPerGear(6, 0.0f);
    int drops = 0, samples = 0;
    float last = 0.0f;
    int lastGear = car->currentGear;
    double settled = 0.0;  // the note holds through a shift and takes a moment to fall after it
    RunWatching(14.0f, [&] {
        KeepOnStraight();
        if (car->changingGear) settled = engine->time.time + 1.0;
        const float pitch = VoiceOf(car->engineSoundHigh).params.pitch;
        if (car->currentGear != lastGear) {
            if (car->currentGear > lastGear && pitch < last + 0.05f) ++drops;
            lastGear = car->currentGear;
        }
        last = pitch;
        peakPerGear[static_cast<size_t>(car->currentGear)] =
            std::max(peakPerGear[static_cast<size_t>(car->currentGear)], pitch);
        // Away from the shifts the heard pitch follows the gear's rev curve closely.
        if (engine->time.time > settled && car->carSpeed > 5.0f && engine->time.time > 2.0) {
            ++samples;
            EXPECT_NEAR(pitch, PitchTarget(), 0.2f)
                << "speed " << car->carSpeed << " gear " << car->currentGear;
            EXPECT_EQ(VoiceOf(car->engineSoundLow).params.pitch, pitch);
            // Full throttle: the idle and low layers close, the high layer carries the note.
            EXPECT_LT(VoiceOf(car->engineSoundIdle).params.gain, 0.2f);
            EXPECT_GT(VoiceOf(car->engineSoundHigh).params.gain, 0.35f);
        }
    });
    EXPECT_GE(car->currentGear, 3);
    EXPECT_GT(samples, 200);
    EXPECT_GE(drops, 2);
    for (int g = 0; g < car->currentGear; ++g) EXPECT_GT(peakPerGear[static_cast<size_t>(g)], 1.55f) << g;
    // The rev needle reads the high layer.
    const float needle = game::DrivingHud::RevNeedleZ(car->engineSoundHigh->pitch, false);
    EXPECT_LT(needle, -65.0f - 235.0f * 0.2f);
}

TEST_F(VehicleAudioTest, ASwitchedOffEngineFadesOutInAboutASecond) {
    Spawn();
    RunSeconds(2.0f);
    const float before = VoiceOf(car->engineSoundIdle).params.gain;
    car->canControl = false;
    RunSeconds(1.0f);
    const float after = VoiceOf(car->engineSoundIdle).params.gain;
    EXPECT_GT(after, 0.25f * before);
    EXPECT_LT(after, 0.5f * before);
    RunSeconds(5.0f);
    for (auto* s : {&car->engineSoundIdle, &car->engineSoundLow, &car->engineSoundHigh}) {
        EXPECT_LT(VoiceOf(*s).params.gain, 0.01f);
    }
}

TEST_F(VehicleAudioTest, TheBeeperSoundsOnlyInReverse) {
    Spawn();
    manager->GetAxis("Gas Active");
    bool beepedForward = false;
    RunWatching(3.0f, [&] { beepedForward |= VoiceOf(car->reverseSound).playing; });
    EXPECT_FALSE(beepedForward);
    manager->GetAxis("Gas Inactive");
    manager->GetKey("Brake Active");
    RunSeconds(4.0f);
    manager->GetKey("Brake Inactive");
    manager->GetAxis("Reverse Active");
    ASSERT_TRUE(RunUntil([&] { return car->isReverse && car->carSpeed > 8.0f; }, 6.0f));
    RunSeconds(0.5f);
    EXPECT_TRUE(VoiceOf(car->reverseSound).playing);
    EXPECT_GT(VoiceOf(car->reverseSound).params.gain, 0.15f);
    manager->GetAxis("Reverse Inactive");
    EXPECT_TRUE(RunUntil([&] { return !VoiceOf(car->reverseSound).playing; }, 10.0f));
}

TEST_F(VehicleAudioTest, BrakesSquealOnlyWhenBrakedHardWhileRolling) {
    Spawn();
    manager->GetAxis("Gas Active");
    float rollingSqueal = 0.0f;
    double shifted = -1.0;
    RunWatching(5.0f, [&] {
        // A gear change cuts the throttle and the rolling brake takes hold for a moment; the
        // sound step runs before the frame's controls, so the frames just after count with it.
        if (car->changingGear || car->motorInput < 0.5f) shifted = engine->time.time;
        if (engine->time.time > shifted + 0.1)
            rollingSqueal = std::max(rollingSqueal, VoiceOf(car->brakeSound).params.gain);
    });
    EXPECT_LT(rollingSqueal, 0.01f);
    manager->GetAxis("Gas Inactive");
    manager->GetKey("Brake Active");
    float braking = 0.0f;
    RunWatching(0.6f, [&] { braking = std::max(braking, VoiceOf(car->brakeSound).params.gain); });
    EXPECT_GT(braking, 0.3f);
    ASSERT_TRUE(RunUntil([&] { return car->carSpeed < 0.5f; }, 10.0f));
    RunSeconds(0.5f);
    EXPECT_LT(VoiceOf(car->brakeSound).params.gain, 0.05f);
}

TEST_F(VehicleAudioTest, EverySoundOfTheCarAtOnceNeverClips) {
    Spawn();
    // Every source at the loudest the car ever asks of it, the one-shots on top, together.
    const eng::Ref<eng::AudioSource>* all[] = {
        &car->engineSoundIdle, &car->engineSoundLow, &car->engineSoundHigh, &car->engineStartSound,
        &car->gearSound,       &car->windSound,      &car->brakeSound,      &car->reverseSound,
        &car->skidSound,       &car->indicatorSound, &car->crashSound,      &car->wheelSound,
        &car->blowoutSound,    &car->flameSound};
    int sources = 0;
    for (auto* s : all) sources += s->Get() ? 1 : 0;
    EXPECT_EQ(sources, 14);
    for (auto* s : {&car->engineSoundIdle, &car->engineSoundLow, &car->engineSoundHigh, &car->brakeSound,
                    &car->skidSound}) {
        (*s)->volume = 1.0f;
        (*s)->pitch = 1.0f;
    }
    car->windSound->volume = 0.5f;
    car->reverseSound->volume = 1.0f;
    car->reverseSound->pitch = 1.0f;
    car->reverseSound->Play();
    car->indicatorSound->mute = false;
    car->canControl = false;  // the car's own step would pull the volumes back
    car->engineStartSound->Play();
    car->blowoutSound->PlayOneShot(car->blowoutClip[0]);
    car->crashSound->PlayOneShot(car->crashClips[0]);
    car->flameSound->PlayOneShot(car->flameClips[0]);
    car->gearSound->PlayOneShot(car->gearClips[0]);
    car->wheelSound->PlayOneShot(car->wheelSound->clip);
    engine->Frame(0.0f);
    std::vector<float> mix = Backend().Mix(22050);
    float peak = 0.0f;
    for (float v : mix) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 1.0f);
}

}  // namespace
