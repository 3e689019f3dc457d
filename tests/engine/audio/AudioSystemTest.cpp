/*
 * Drives audio sources through whole engine frames and checks what arrives at a recording back end
 * in place of a sound card. Tests set fields on a source and run frames, which carry the changes
 * to the back end. They then look at three things: the logged events, the live state of a voice,
 * and the samples that Mix returns. The clips are plain sine tones of full amplitude, so the peak
 * of a mix gives the gain and its zero crossings give the pitch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Engine.h"

using namespace eng;

namespace {
constexpr int RATE = 22050;

// A tone of 440 Hz over 2 s is 44100 samples holding 880 whole cycles, so it loops without a jump.
// The peak is 1, which makes a mix's peak equal to the gain applied.
AudioClipPtr Sine(const std::string& name, float hz, float seconds) {
    std::vector<float> s(static_cast<size_t>(seconds * RATE));
    for (size_t i = 0; i < s.size(); ++i) s[i] = std::sin(2.0f * math::PI * hz * i / RATE);
    return AudioClip::FromFloats(name, RATE, s);
}

float Peak(const std::vector<float>& v) {
    float m = 0.0f;
    for (float x : v) m = std::max(m, std::abs(x));
    return m;
}

// Upward zero crossings per second: the frequency of a clean tone.
float Frequency(const std::vector<float>& v) {
    // Half a second of 660 Hz holds about 330 crossings, and each one counts for 2 Hz, so a
    // tolerance of 6 Hz forgives three miscounted crossings. The input must not be empty, as its
    // size is the divisor.
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        if (v[i - 1] < 0.0f && v[i] >= 0.0f) ++n;
    }
    return n * static_cast<float>(RATE) / v.size();
}

struct AudioFixture : ::testing::Test {
    Engine engine;
    RecordingAudioBackend* rec = nullptr;
    // The engine takes ownership of the back end, so the raw pointer is taken before the move. It
    // stays good for as long as this back end is installed.
    void SetUp() override {
        auto backend = std::make_unique<RecordingAudioBackend>();
        rec = backend.get();
        engine.Module<AudioSystem>().SetBackend(std::move(backend));
    }
    AudioSource* Source(const std::string& name, AudioClipPtr clip) {
        auto* s = engine.CreateObject(name)->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        return s;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
    }
    // Returns copies, so a result holds what had been logged at the time of the call and later
    // frames don't add to it.
    std::vector<RecordingAudioBackend::Event> EventsOf(RecordingAudioBackend::EventKind kind) {
        std::vector<RecordingAudioBackend::Event> out;
        for (auto& e : rec->events()) {
            if (e.kind == kind) out.push_back(e);
        }
        return out;
    }
};
}  // namespace

TEST_F(AudioFixture, SourcesStartPitchedAndMixAsAsked) {
    AudioSource* a = Source("Engine", Sine("a440", 440.0f, 2.0f));
    a->volume = 0.5f;
    a->pitch = 1.5f;
    a->loop = true;
    a->Play();
    Frames(1);
    auto plays = EventsOf(RecordingAudioBackend::EventKind::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "a440");
    EXPECT_FLOAT_EQ(plays[0].gain, 0.5f);
    EXPECT_FLOAT_EQ(plays[0].pitch, 1.5f);
    EXPECT_TRUE(plays[0].loop);
    // 440 Hz played at pitch 1.5 sounds at 660 Hz, and its peak is the volume, 0.5.
    std::vector<float> one = rec->Mix(RATE / 2);
    EXPECT_NEAR(Peak(one), 0.5f, 0.01f);
    EXPECT_NEAR(Frequency(one), 660.0f, 6.0f);

    // A second source adds on top: both tones at their own volume.
    AudioSource* b = Source("Horn", Sine("a220", 220.0f, 2.0f));
    b->volume = 0.25f;
    b->loop = true;
    b->Play();
    Frames(1);
    std::vector<float> both = rec->Mix(RATE / 2);
    EXPECT_GT(Peak(both), 0.6f);
    // The two peaks can at best coincide, at 0.5 + 0.25 = 0.75.
    EXPECT_LE(Peak(both), 0.75f + 1e-3f);
    // Changing pitch and volume while playing reaches the device next frame.
    a->pitch = 0.5f;
    a->volume = 1.0f;
    // The second tone is itself 220 Hz, the very pitch expected of the first (440 * 0.5), so it
    // has to be silent before measuring.
    b->Stop();
    Frames(1);
    std::vector<float> changed = rec->Mix(RATE / 2);
    EXPECT_NEAR(Peak(changed), 1.0f, 0.01f);
    EXPECT_NEAR(Frequency(changed), 220.0f, 6.0f);
}

TEST_F(AudioFixture, PitchAndVolumeAreClampedToWhatTheDeviceAccepts) {
    struct Case {
        float pitch, volume, listener;
        float wantPitch, wantGain;
    };
    // Pitch ends up between 0.05 and 8, with a negative sign dropped (-2 gives 2) and NaN read as
    // 1. A volume of 2 is cut to 1, while negative and infinite ones give 0. The listener's volume
    // is limited before it multiplies: 0.8 with a listener at 7 stays 0.8, whereas limiting just
    // the product 5.6 would give 1.
    const Case cases[] = {
        {0.0f, 0.5f, 1.0f, 0.05f, 0.5f}, {-2.0f, 0.5f, 1.0f, 2.0f, 0.5f},    {100.0f, 2.0f, 1.0f, 8.0f, 1.0f},
        {NAN, -1.0f, 1.0f, 1.0f, 0.0f},  {1.0f, INFINITY, 1.0f, 1.0f, 0.0f}, {1.0f, 0.8f, 0.5f, 1.0f, 0.4f},
        {1.0f, 0.8f, 7.0f, 1.0f, 0.8f},
    };
    AudioSource* s = Source("S", Sine("tone", 100.0f, 1.0f));
    s->loop = true;
    s->Play();
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.volume << " " << c.listener);
        s->pitch = c.pitch;
        s->volume = c.volume;
        engine.audioListener.volume = c.listener;
        Frames(1);
        const auto* v = rec->voice(s->voice());
        ASSERT_NE(v, nullptr);
        EXPECT_NEAR(v->params.pitch, c.wantPitch, 1e-6f);
        EXPECT_NEAR(v->params.gain, c.wantGain, 1e-6f);
    }
}

TEST_F(AudioFixture, ClipsEndOneShotsOverlapAndMuteSilences) {
    AudioSource* s = Source("Crash", Sine("short", 300.0f, 0.25f));
    s->Play();
    Frames(1);
    EXPECT_TRUE(s->isPlaying());
    // With the first frame that makes 21 / 60 = 0.35 s, past the clip's 0.25 s. The single Stop
    // event below shows that a clip reaching its own end is reported once.
    Frames(20);  // a third of a second
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(EventsOf(RecordingAudioBackend::EventKind::Stop).size(), 1u);

    auto pop = Sine("pop", 500.0f, 0.5f);
    // One-shots reach the back end at once, with no frame in between, and keep the source playing
    // although its own clip has ended. Started together, they are in phase, so their halves add up
    // to 1.
    s->PlayOneShot(pop, 0.5f);
    s->PlayOneShot(pop, 0.5f);
    EXPECT_TRUE(s->isPlaying());
    auto shots = EventsOf(RecordingAudioBackend::EventKind::OneShot);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_FLOAT_EQ(shots[1].gain, 0.5f);
    // Both sound at once: twice the level of one.
    EXPECT_NEAR(Peak(rec->Mix(RATE / 10)), 1.0f, 0.02f);
    Frames(40);
    EXPECT_FALSE(s->isPlaying());

    AudioSource* m = Source("Muted", Sine("m", 300.0f, 1.0f));
    m->mute = true;
    m->loop = true;
    m->Play();
    Frames(1);
    EXPECT_TRUE(m->isPlaying());
    // Muting zeroes the gain but leaves the voice running.
    EXPECT_FLOAT_EQ(rec->voice(m->voice())->params.gain, 0.0f);
}

TEST_F(AudioFixture, ListenerPauseHoldsEverythingButInterfaceSounds) {
    AudioSource* game = Source("Game", Sine("g", 200.0f, 1.0f));
    AudioSource* ui = Source("Ui", Sine("u", 200.0f, 1.0f));
    ui->ignoreListenerPause = true;
    game->Play();
    ui->Play();
    Frames(6);
    // Both sources started together, so this time stands for either. The 12 paused frames last 0.2
    // s, which the interface sound alone moves through; the 1 s clips are long enough not to end
    // meanwhile.
    float before = game->time();
    engine.audioListener.paused = true;
    Frames(12);
    EXPECT_NEAR(game->time(), before, 1e-6f);
    EXPECT_GT(ui->time(), before + 0.15f);
    EXPECT_TRUE(rec->voice(game->voice())->paused);
    EXPECT_FALSE(rec->voice(ui->voice())->paused);
    engine.audioListener.paused = false;
    Frames(1);
    EXPECT_FALSE(rec->voice(game->voice())->paused);
    EXPECT_GT(game->time(), before);
}

TEST_F(AudioFixture, PositionalSourcesFadeWithDistance) {
    SceneObject* listener = engine.CreateObject("Listener");
    engine.Module<AudioSystem>().SetListener(&listener->transform());
    AudioSource* near = Source("Near", Sine("n", 300.0f, 1.0f));
    AudioSource* far = Source("Far", Sine("f", 300.0f, 1.0f));
    for (AudioSource* s : {near, far}) {
        s->spatialBlend = 1.0f;
        s->minDistance = 1.0f;
        s->loop = true;
    }
    // At 10 m with a minimum distance of 1 m the level falls to 1 / 10. The near source shares the
    // listener's spot at the origin. Comparing the two peaks cancels whatever gain they have in
    // common.
    far->transform().SetPosition({0, 0, 10});
    near->Play();
    Frames(1);
    float nearPeak = Peak(rec->Mix(RATE / 10));
    near->Stop();
    far->Play();
    Frames(1);
    float farPeak = Peak(rec->Mix(RATE / 10));
    EXPECT_NEAR(farPeak / nearPeak, 0.1f, 0.01f);
}

TEST_F(AudioFixture, DisablingOrDestroyingASourceSilencesIt) {
    AudioSource* s = Source("S", Sine("s", 300.0f, 1.0f));
    s->loop = true;
    s->playOnAwake = true;
    // The flag was set after the component had been created, so the source is switched off and on
    // to make it take effect.
    s->SetEnabled(false);
    s->SetEnabled(true);  // play on awake starts it when enabled
    Frames(1);
    EXPECT_TRUE(s->isPlaying());
    // Kept so that the back end can still be asked about this voice after the source is disabled.
    int voice = s->voice();
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(rec->voice(voice)->playing);
    s->SetEnabled(true);
    // The source has just been enabled again and is playing; the destruction takes effect during
    // the next frame, after which the mix must be exactly zero.
    engine.Destroy(&s->object());
    Frames(1);
    EXPECT_TRUE(rec->Mix(100) == std::vector<float>(100, 0.0f));
}
