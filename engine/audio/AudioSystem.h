#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"

namespace eng {

class AudioSource;
class Transform;

// Drives every audio source each frame: runs their clocks, applies the listener's volume and
// pause (Engine::audioListener), and sends what changed to the back end. Without a back end
// set by the host it records (RecordingAudioBackend), so headless runs behave the same.
class AudioSystem : public EngineModule {
  public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }

    // The listener follows this transform (the active camera's by default when empty).
    void SetListener(Transform* listener);

    void Register(AudioSource& source);
    void Unregister(AudioSource& source);
    // Immediate one-shot from a source (called by AudioSource::PlayOneShot).
    void PlayOneShot(AudioSource& source, const AudioClipPtr& clip, float volumeScale);

    void EndFrame() override;
    void ObjectDestroyed(SceneObject& object) override;

    // Pitch and gain as the device accepts them (non-finite values fall back to 1 and 0).
    static float ClampPitch(float pitch);
    static float ClampGain(float gain);

  private:
    VoiceParams ParamsFor(const AudioSource& s) const;
    Vec3 ListenerPosition() const;

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioSource*> sources_;
    Ref<SceneObject> listener_;
    bool wasPaused_ = false;
};

}  // namespace eng
