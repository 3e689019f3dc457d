#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace eng {

// Keeps what every voice was asked to play instead of making a sound, and can mix the voices
// into samples in software; used by headless runs and tests.
class RecordingAudioBackend : public AudioBackend {
  public:
    enum class EventKind { Play, Stop, Pause, Resume, OneShot };
    struct Event {
        EventKind kind;
        int voice;  // -1 for one-shots
        std::string clip;
        float gain;
        float pitch;
        bool loop;
    };
    struct Voice {
        bool alive = false;
        bool playing = false;
        bool paused = false;
        AudioClipPtr clip;
        VoiceParams params;
        double cursor = 0.0;  // seconds into the clip, advanced by Mix
        bool oneShot = false;
    };

    std::string name() const override { return "recording"; }
    bool available() const override { return true; }
    int CreateVoice() override;
    void DestroyVoice(int voice) override;
    void Play(int voice, const AudioClipPtr& clip, float offsetSeconds, const VoiceParams& params) override;
    void Stop(int voice) override;
    void Pause(int voice) override;
    void Resume(int voice) override;
    void Update(int voice, const VoiceParams& params) override;
    void PlayOneShot(const AudioClipPtr& clip, const VoiceParams& params) override;
    void SetListener(const Vec3& position, const Vec3& forward, const Vec3& up) override;

    // Mixes every playing voice (gain, pitch, distance attenuation for spatial voices) into
    // count mono samples at sampleRate, advancing the voices; finished one-shots are dropped.
    std::vector<float> Mix(int count, int sampleRate = 22050);

    const std::vector<Event>& events() const { return events_; }
    const std::vector<Voice>& voices() const { return voices_; }
    const Voice* voice(int id) const;
    Vec3 listenerPosition() const { return listener_; }
    void ClearEvents() { events_.clear(); }

  private:
    std::vector<Voice> voices_;
    std::vector<Event> events_;
    Vec3 listener_{0.0f};
};

}  // namespace eng
