#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"

namespace eng {

// What a voice is asked to sound like this frame. Values are already clamped to what the
// device accepts.
struct VoiceParams {
    Vec3 position{0.0f};
    float gain = 1.0f;   // 0..1 after source volume, mute and the listener's volume
    float pitch = 1.0f;  // 0.05..8
    bool loop = false;
    bool spatial = false;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
};

// A sound device. Voices are numbered by the back end; a voice plays one clip at a time.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual std::string name() const = 0;
    // False when no device could be opened (the game then runs silently).
    virtual bool available() const = 0;

    virtual int CreateVoice() = 0;
    virtual void DestroyVoice(int voice) = 0;
    virtual void Play(int voice, const AudioClipPtr& clip, float offsetSeconds,
                      const VoiceParams& params) = 0;
    virtual void Stop(int voice) = 0;
    virtual void Pause(int voice) = 0;
    virtual void Resume(int voice) = 0;
    virtual void Update(int voice, const VoiceParams& params) = 0;
    // Fire and forget: the back end finds a free voice and lets it end on its own.
    virtual void PlayOneShot(const AudioClipPtr& clip, const VoiceParams& params) = 0;
    virtual void SetListener(const Vec3& position, const Vec3& forward, const Vec3& up) = 0;
    // Called once a frame after all updates, with the frame's unscaled time in seconds.
    virtual void EndFrame(float dt) {}
    // Why the back end stopped doing its job (a recording that could not be written); empty
    // while all is well.
    virtual std::string failure() const { return {}; }
};

// Opens the default sound device through the system's audio library; returns a back end whose
// available() is false when there is none.
std::unique_ptr<AudioBackend> CreateDeviceAudioBackend();

// The same back end mixing into a WAV file instead of a sound card (16-bit mono at
// RECORDING_SAMPLE_RATE, stereo where the audio library cannot mix mono): every frame adds
// exactly its own time of sound, so a headless run's file lasts as long as its game time and
// repeats exactly. Null with error set when the file cannot be created or the audio library
// cannot mix without a device.
inline constexpr int RECORDING_SAMPLE_RATE = 44100;
std::unique_ptr<AudioBackend> CreateWavRecordingBackend(const std::string& path, std::string& error);

}  // namespace eng
