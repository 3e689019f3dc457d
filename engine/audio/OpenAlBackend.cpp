// The sound device back end (OpenAL Soft). Kept out of every header so game code never sees
// the audio library.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"

namespace eng {

namespace {

constexpr int ONE_SHOT_VOICES = 24;
// Frames mixed per call while recording; a 60 Hz frame is 735 of them.
constexpr int RENDER_CHUNK = 1024;

// The audio library's device-less mixing, looked up at run time (an extension).
struct Loopback {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    bool Load() {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
        open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return open && supported && render;
    }
};

// Our world is left-handed (z forward); the device's is right-handed.
void ToDevice(const Vec3& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

class OpenAlBackend : public AudioBackend {
  public:
    OpenAlBackend() {
        device_ = alcOpenDevice(nullptr);
        if (!device_) {
            Log::Warning("Audio: no sound device could be opened; the game runs silently");
            return;
        }
        context_ = alcCreateContext(device_, nullptr);
        if (!context_ || !alcMakeContextCurrent(context_)) {
            Log::Warning("Audio: the sound device refused a context; the game runs silently");
            if (context_) alcDestroyContext(context_);
            alcCloseDevice(device_);
            device_ = nullptr;
            context_ = nullptr;
            return;
        }
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
        deviceName_ = name ? name : "default";
    }

    // Mixes into the writer instead of a sound card; available() is false (error set) when the
    // library cannot.
    OpenAlBackend(std::unique_ptr<WavWriter> sink, const std::string& path, std::string& error)
        : sink_(std::move(sink)) {
        if (!loopback_.Load()) {
            error = "the audio library cannot mix without a sound device, so " + path + " cannot be recorded";
            return;
        }
        device_ = loopback_.open(nullptr);
        if (!device_) {
            error = "the audio library refused to mix for the recording " + path;
            return;
        }
        const ALCint channels =
            loopback_.supported(device_, RECORDING_SAMPLE_RATE, ALC_MONO_SOFT, ALC_SHORT_SOFT)
                ? ALC_MONO_SOFT
                : ALC_STEREO_SOFT;
        const ALCint attributes[] = {
            ALC_FORMAT_CHANNELS_SOFT, channels, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY,
            RECORDING_SAMPLE_RATE,    0};
        context_ = alcCreateContext(device_, attributes);
        if (!context_ || !alcMakeContextCurrent(context_)) {
            error = "the audio library refused to mix for the recording " + path;
            if (context_) alcDestroyContext(context_);
            alcCloseDevice(device_);
            device_ = nullptr;
            context_ = nullptr;
            return;
        }
        recordChannels_ = channels == ALC_MONO_SOFT ? 1 : 2;
        if (!sink_->Open(path, RECORDING_SAMPLE_RATE, recordChannels_, error)) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context_);
            alcCloseDevice(device_);
            device_ = nullptr;
            context_ = nullptr;
            return;
        }
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        deviceName_ = "recording to " + path;
        renderBuffer_.resize(static_cast<size_t>(RENDER_CHUNK * recordChannels_));
    }

    ~OpenAlBackend() override {
        if (!context_) return;
        for (auto& [id, src] : voices_) alDeleteSources(1, &src);
        for (ALuint s : oneShots_) alDeleteSources(1, &s);
        for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b.buffer);
        // A back end that replaced this one has made its own context current.
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    std::string name() const override { return context_ ? "OpenAL (" + deviceName_ + ")" : "OpenAL (none)"; }
    bool available() const override { return context_ != nullptr; }

    int CreateVoice() override {
        int id = nextVoice_++;
        if (!context_) return id;
        ALuint src = 0;
        alGenSources(1, &src);
        if (alGetError() != AL_NO_ERROR) return id;  // out of device voices: this one stays silent
        voices_[id] = src;
        return id;
    }

    void DestroyVoice(int voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        alSourceStop(it->second);
        alDeleteSources(1, &it->second);
        voices_.erase(it);
    }

    void Play(int voice, const AudioClipPtr& clip, float offset, const VoiceParams& p) override {
        ALuint src = Source(voice);
        if (!src || !clip) return;
        alSourceStop(src);
        alSourcei(src, AL_BUFFER, static_cast<ALint>(Buffer(clip)));
        Apply(src, p);
        alSourcef(src, AL_SEC_OFFSET, std::max(offset, 0.0f));
        alSourcePlay(src);
    }

    void Stop(int voice) override {
        if (ALuint src = Source(voice)) alSourceStop(src);
    }
    void Pause(int voice) override {
        if (ALuint src = Source(voice)) alSourcePause(src);
    }
    void Resume(int voice) override {
        ALuint src = Source(voice);
        if (!src) return;
        ALint state = 0;
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED) alSourcePlay(src);
    }
    void Update(int voice, const VoiceParams& p) override {
        if (ALuint src = Source(voice)) Apply(src, p);
    }

    void PlayOneShot(const AudioClipPtr& clip, const VoiceParams& p) override {
        if (!context_ || !clip) return;
        ALuint src = FreeOneShot();
        if (!src) return;  // every one-shot voice busy: drop the sound rather than cut another
        alSourcei(src, AL_BUFFER, static_cast<ALint>(Buffer(clip)));
        VoiceParams q = p;
        q.loop = false;
        Apply(src, q);
        alSourcePlay(src);
    }

    void SetListener(const Vec3& position, const Vec3& forward, const Vec3& up) override {
        if (!context_) return;
        ALfloat pos[3], ori[6];
        ToDevice(position, pos);
        ToDevice(forward, ori);
        ToDevice(up, ori + 3);
        alListenerfv(AL_POSITION, pos);
        alListenerfv(AL_ORIENTATION, ori);
        alListenerf(AL_GAIN, 1.0f);
    }

    std::string failure() const override { return sink_ ? sink_->failure() : std::string(); }

    void EndFrame(float dt) override {
        if (!context_) return;
        if (sink_) Record(dt);
        // Free the buffers of clips nobody holds any more (and no voice plays).
        if (++frame_ % 300 != 0) return;
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (it->second.clip.expired() && !BufferInUse(it->second.buffer)) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }

  private:
    // Mixes the frame's time of sound. The owed fraction of a sample carries over, so the file's
    // length follows the summed frame times to the sample.
    void Record(float dt) {
        if (sink_->failed() || !(dt > 0.0f) || !std::isfinite(dt)) return;
        owedFrames_ += static_cast<double>(dt) * RECORDING_SAMPLE_RATE;
        auto due = static_cast<long long>(std::floor(owedFrames_));
        owedFrames_ -= static_cast<double>(due);
        while (due > 0 && !sink_->failed()) {
            const int n = static_cast<int>(std::min<long long>(due, RENDER_CHUNK));
            loopback_.render(device_, renderBuffer_.data(), n);
            sink_->Write(renderBuffer_.data(), static_cast<size_t>(n));
            due -= n;
        }
        if (sink_->failed() && !failureLogged_) {
            Log::Error("Audio: " + sink_->failure());
            failureLogged_ = true;
        }
    }

    struct BufferEntry {
        ALuint buffer;
        std::weak_ptr<AudioClip> clip;
    };

    ALuint Source(int voice) const {
        auto it = voices_.find(voice);
        return it == voices_.end() ? 0 : it->second;
    }

    ALuint Buffer(const AudioClipPtr& clip) {
        auto it = buffers_.find(clip->id());
        if (it != buffers_.end()) return it->second.buffer;
        ALuint b = 0;
        alGenBuffers(1, &b);
        const auto& s = clip->samples();
        alBufferData(b, AL_FORMAT_MONO16, s.data(), static_cast<ALsizei>(s.size() * sizeof(std::int16_t)),
                     clip->sampleRate());
        buffers_[clip->id()] = {b, clip};
        return b;
    }

    bool BufferInUse(ALuint buffer) const {
        auto uses = [&](ALuint src) {
            ALint b = 0;
            alGetSourcei(src, AL_BUFFER, &b);
            return static_cast<ALuint>(b) == buffer;
        };
        for (auto& [id, src] : voices_) {
            if (uses(src)) return true;
        }
        for (ALuint s : oneShots_) {
            if (uses(s)) return true;
        }
        return false;
    }

    ALuint FreeOneShot() {
        for (ALuint s : oneShots_) {
            ALint state = 0;
            alGetSourcei(s, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING && state != AL_PAUSED) return s;
        }
        if (static_cast<int>(oneShots_.size()) >= ONE_SHOT_VOICES) return 0;
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) return 0;
        oneShots_.push_back(s);
        return s;
    }

    static void Apply(ALuint src, const VoiceParams& p) {
        alSourcef(src, AL_GAIN, p.gain);
        alSourcef(src, AL_PITCH, p.pitch);
        alSourcei(src, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        if (p.spatial) {
            ALfloat pos[3];
            ToDevice(p.position, pos);
            alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
            alSourcefv(src, AL_POSITION, pos);
            alSourcef(src, AL_REFERENCE_DISTANCE, p.minDistance);
            alSourcef(src, AL_MAX_DISTANCE, p.maxDistance);
            alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
        } else {
            // Flat sounds sit on the listener.
            alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(src, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
        }
    }

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::string deviceName_;
    std::unordered_map<int, ALuint> voices_;
    std::vector<ALuint> oneShots_;
    std::unordered_map<std::uint64_t, BufferEntry> buffers_;
    int nextVoice_ = 0;
    unsigned frame_ = 0;
    // Recording only.
    std::unique_ptr<WavWriter> sink_;
    Loopback loopback_;
    int recordChannels_ = 1;
    double owedFrames_ = 0.0;
    std::vector<std::int16_t> renderBuffer_;
    bool failureLogged_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateDeviceAudioBackend() {
    return std::make_unique<OpenAlBackend>();
}

std::unique_ptr<AudioBackend> CreateWavRecordingBackend(const std::string& path, std::string& error) {
    error.clear();
    auto backend = std::make_unique<OpenAlBackend>(std::make_unique<WavWriter>(), path, error);
    if (!backend->available()) {
        if (error.empty()) error = "cannot record audio to " + path;
        return nullptr;
    }
    return backend;
}

}  // namespace eng
