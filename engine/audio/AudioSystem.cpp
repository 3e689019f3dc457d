/*
 * Keeps one back-end voice for each registered audio source and brings the two into step once a
 * frame. Play, stop and pause requests wait in the source's pendingCommand until EndFrame sends
 * them, while PlayOneShot goes to the back end at once. Both paths build their voice settings in
 * ParamsFor. The source list holds plain pointers, so a source has to be unregistered before it is
 * destroyed.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
// OpenAL refuses a pitch of 0 and resamples badly far above a few octaves.
constexpr float MIN_PITCH = 0.05f;
constexpr float MAX_PITCH = 8.0f;
}  // namespace

AudioSystem::AudioSystem(Engine& engine)
    : engine_(engine), backend_(std::make_unique<RecordingAudioBackend>()) {}

AudioSystem::~AudioSystem() {
    for (AudioSource* s : sources_) {
        if (s->voice() >= 0) backend_->DestroyVoice(s->voice());
        s->SetVoice(-1);
    }
}

float AudioSystem::ClampPitch(float pitch) {
    // std::clamp would let NaN through, hence the test first. The sign is dropped below: -2 plays
    // at 2, and 0 becomes 0.05.
    if (!std::isfinite(pitch)) return 1.0f;
    return std::clamp(std::abs(pitch), MIN_PITCH, MAX_PITCH);
}

float AudioSystem::ClampGain(float gain) {
    if (!std::isfinite(gain)) return 0.0f;
    return std::clamp(gain, 0.0f, 1.0f);
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) backend = std::make_unique<RecordingAudioBackend>();
    for (AudioSource* s : sources_) {
        // A voice number belongs to the back end that issued it, so old voices are destroyed
        // through backend_ before it is replaced below.
        if (s->voice() >= 0) backend_->DestroyVoice(s->voice());
        s->SetVoice(backend->CreateVoice());
        // Whatever played continues on the new device from where it was.
        if (s->isPlaying()) s->pendingCommand = AudioSource::CommandPlay;
    }
    backend_ = std::move(backend);
    Log::Info("Audio: " + backend_->name() + (backend_->available() ? "" : " (no device, silent)"));
}

void AudioSystem::SetListener(Transform* listener) {
    listener_.Reset(listener ? &listener->object() : nullptr);
}

void AudioSystem::Register(AudioSource& source) {
    // A source listed twice would have its clock advanced twice per frame.
    if (std::find(sources_.begin(), sources_.end(), &source) != sources_.end()) return;
    sources_.push_back(&source);
    if (source.voice() < 0) source.SetVoice(backend_->CreateVoice());
}

void AudioSystem::Unregister(AudioSource& source) {
    auto it = std::find(sources_.begin(), sources_.end(), &source);
    if (it == sources_.end()) return;
    sources_.erase(it);
    if (source.voice() >= 0) {
        backend_->Stop(source.voice());
        backend_->DestroyVoice(source.voice());
        source.SetVoice(-1);
    }
}

VoiceParams AudioSystem::ParamsFor(const AudioSource& s) const {
    VoiceParams p;
    p.position = s.transform().position();
    float listenerVolume = ClampGain(engine_.audioListener.volume);
    p.gain = s.mute ? 0.0f : ClampGain(ClampGain(s.volume) * listenerVolume);
    p.pitch = ClampPitch(s.pitch);
    p.loop = s.loop;
    // The back end gets a plain flag, so a blend of 0.4 plays flat and 0.5 fully positional.
    p.spatial = s.spatialBlend >= 0.5f;
    p.minDistance = std::max(0.01f, std::isfinite(s.minDistance) ? s.minDistance : 1.0f);
    // Never below the minimum: distances of 10 and 5 are sent as 10 and 10.
    p.maxDistance = std::max(p.minDistance, std::isfinite(s.maxDistance) ? s.maxDistance : 500.0f);
    return p;
}

Vec3 AudioSystem::ListenerPosition() const {
    if (SceneObject* o = listener_.Get()) return o->transform().position();
    return Vec3(0.0f);
}

void AudioSystem::PlayOneShot(AudioSource& source, const AudioClipPtr& clip, float volumeScale) {
    if (!clip) return;
    bool held = engine_.audioListener.paused && !source.ignoreListenerPause;
    if (held) return;  // a paused game makes no new sounds
    VoiceParams p = ParamsFor(source);
    p.loop = false;
    // A scale above 1 can lift a quiet source, but only to full gain: 0.4 times 2 gives 0.8, 0.4
    // times 3 gives 1.
    p.gain = ClampGain(p.gain * (std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f));
    backend_->PlayOneShot(clip, p);
    source.NoteOneShot(clip->length());
}

void AudioSystem::EndFrame() {
    float dt = engine_.time.unscaledFrameTime;
    bool paused = engine_.audioListener.paused;
    // The listener follows the object the host chose, else the main camera's object.
    Transform* lt = nullptr;
    if (SceneObject* o = listener_.Get()) {
        lt = &o->transform();
    } else if (SceneObject* cam = engine_.FindByTag("MainCamera")) {
        lt = &cam->transform();
    }
    if (lt) backend_->SetListener(lt->position(), lt->forward(), lt->up());

    for (AudioSource* s : sources_) {
        int v = s->voice();
        if (v < 0) {
            v = backend_->CreateVoice();
            s->SetVoice(v);
        }
        bool held = paused && !s->ignoreListenerPause;
        VoiceParams p = ParamsFor(*s);
        switch (s->pendingCommand) {
            case AudioSource::CommandPlay:
                if (s->clip) backend_->Play(v, s->clip, s->time(), p);
                // Started and then paused at once, so the voice is ready for the Resume sent when
                // the listener's pause ends.
                if (held) backend_->Pause(v);
                break;
            case AudioSource::CommandStop:
                backend_->Stop(v);
                break;
            case AudioSource::CommandPause:
                backend_->Pause(v);
                break;
            case AudioSource::CommandUnPause:
                if (!held) backend_->Resume(v);
                break;
            default:
                break;
        }
        s->pendingCommand = AudioSource::CommandNone;

        // Acts only on the frame where the listener's pause changes. Sources paused on their own
        // don't count as playing, so ending the listener's pause leaves them paused.
        if (paused != wasPaused_ && !s->ignoreListenerPause && s->isPlaying()) {
            if (paused) {
                backend_->Pause(v);
            } else {
                backend_->Resume(v);
            }
        }
        // The clock of a held source stands still, so it continues from the same place.
        if (!held) {
            bool was = s->isPlaying();
            // Stop is sent only on the frame where the source runs out, not on every silent frame
            // after it.
            if (!s->Advance(dt) && was && !s->isPlaying()) backend_->Stop(v);
        }
        backend_->Update(v, p);
    }
    // Updated after the loop so that every source sees the same change.
    wasPaused_ = paused;
    backend_->EndFrame(dt);
}

void AudioSystem::ObjectDestroyed(SceneObject& object) {
    // With the reference cleared, EndFrame falls back to the main camera.
    if (listener_.Get() == &object) listener_.Reset();
}

}  // namespace eng
