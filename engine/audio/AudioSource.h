#pragma once
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace eng {

// Plays a clip at its object's position. The playback clock runs in the engine on unscaled
// time, so isPlaying() and time() read the same with the sound device, the recording back end
// and none at all.
class AudioSource : public Component {
  public:
    AudioClipPtr clip;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback speed, 0.05..8 (values outside are clamped when sent)
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;
    // 0 plays flat (2D, music and interface), 1 is fully positional (3D).
    float spatialBlend = 0.0f;
    float minDistance = 1.0f;    // metres at full volume
    float maxDistance = 500.0f;  // metres where attenuation stops
    // Keeps playing while the listener is paused (interface clicks on the pause page).
    bool ignoreListenerPause = false;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Plays the clip once on top of whatever plays, without changing clip; shots overlap.
    void PlayOneShot(const AudioClipPtr& shot, float volumeScale = 1.0f);

    bool isPlaying() const { return (playing_ || oneShotLeft_ > 0.0) && !paused_; }
    bool isPaused() const { return paused_; }
    // Seconds into the clip.
    float time() const { return static_cast<float>(time_); }
    void SetTime(float seconds);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Audio system bookkeeping.
    int voice() const { return voice_; }
    void SetVoice(int v) { voice_ = v; }
    // Advances the clock (seconds of real time, before pitch); a non-looping clip that reaches
    // its end stops. Returns whether the source still plays.
    bool Advance(double seconds);
    // Keeps isPlaying() true while a one-shot of this length (seconds at pitch 1) sounds.
    void NoteOneShot(float seconds);
    // Set when Play/Stop/Pause/UnPause were called since the audio system last looked.
    int pendingCommand = 0;
    enum : int { CommandNone = 0, CommandPlay = 1, CommandStop = 2, CommandPause = 3, CommandUnPause = 4 };

  private:
    bool playing_ = false;
    bool paused_ = false;
    double time_ = 0.0;
    double oneShotLeft_ = 0.0;
    int voice_ = -1;
};

}  // namespace eng
