#include "engine/audio/RecordingAudioBackend.h"

#include <algorithm>
#include <cmath>

namespace eng {

int RecordingAudioBackend::CreateVoice() {
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (!voices_[i].alive && !voices_[i].oneShot) {
            voices_[i] = Voice{};
            voices_[i].alive = true;
            return static_cast<int>(i);
        }
    }
    Voice v;
    v.alive = true;
    voices_.push_back(v);
    return static_cast<int>(voices_.size() - 1);
}

void RecordingAudioBackend::DestroyVoice(int voice) {
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
    voices_[static_cast<size_t>(voice)] = Voice{};
}

void RecordingAudioBackend::Play(int voice, const AudioClipPtr& clip, float offsetSeconds,
                                 const VoiceParams& params) {
    events_.push_back(
        {EventKind::Play, voice, clip ? clip->name() : "", params.gain, params.pitch, params.loop});
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
    Voice& v = voices_[static_cast<size_t>(voice)];
    v.clip = clip;
    v.params = params;
    v.cursor = std::max(0.0f, offsetSeconds);
    v.playing = clip != nullptr;
    v.paused = false;
}

void RecordingAudioBackend::Stop(int voice) {
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
    Voice& v = voices_[static_cast<size_t>(voice)];
    if (v.playing)
        events_.push_back({EventKind::Stop, voice, v.clip ? v.clip->name() : "", v.params.gain,
                           v.params.pitch, v.params.loop});
    v.playing = false;
    v.paused = false;
    v.cursor = 0.0;
}

void RecordingAudioBackend::Pause(int voice) {
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
    Voice& v = voices_[static_cast<size_t>(voice)];
    if (!v.playing || v.paused) return;
    v.paused = true;
    events_.push_back({EventKind::Pause, voice, v.clip ? v.clip->name() : "", v.params.gain, v.params.pitch,
                       v.params.loop});
}

void RecordingAudioBackend::Resume(int voice) {
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
    Voice& v = voices_[static_cast<size_t>(voice)];
    if (!v.paused) return;
    v.paused = false;
    events_.push_back({EventKind::Resume, voice, v.clip ? v.clip->name() : "", v.params.gain, v.params.pitch,
                       v.params.loop});
}

void RecordingAudioBackend::Update(int voice, const VoiceParams& params) {
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
    voices_[static_cast<size_t>(voice)].params = params;
}

void RecordingAudioBackend::PlayOneShot(const AudioClipPtr& clip, const VoiceParams& params) {
    if (!clip) return;
    events_.push_back({EventKind::OneShot, -1, clip->name(), params.gain, params.pitch, false});
    Voice v;
    v.alive = true;
    v.playing = true;
    v.oneShot = true;
    v.clip = clip;
    v.params = params;
    v.params.loop = false;
    for (Voice& slot : voices_) {
        if (!slot.alive && !slot.oneShot) {
            slot = v;
            return;
        }
    }
    voices_.push_back(v);
}

void RecordingAudioBackend::SetListener(const Vec3& position, const Vec3&, const Vec3&) {
    listener_ = position;
}

const RecordingAudioBackend::Voice* RecordingAudioBackend::voice(int id) const {
    if (id < 0 || id >= static_cast<int>(voices_.size())) return nullptr;
    return &voices_[static_cast<size_t>(id)];
}

std::vector<float> RecordingAudioBackend::Mix(int count, int sampleRate) {
    std::vector<float> out(static_cast<size_t>(std::max(count, 0)), 0.0f);
    if (sampleRate <= 0) return out;
    double step = 1.0 / sampleRate;
    for (Voice& v : voices_) {
        if (!v.playing || v.paused || !v.clip) continue;
        float gain = v.params.gain;
        if (v.params.spatial) {
            // Inverse distance, clamped between the near and far distances.
            float d = glm::length(v.params.position - listener_);
            d = std::clamp(d, v.params.minDistance, v.params.maxDistance);
            gain *= v.params.minDistance / d;
        }
        double len = v.clip->length();
        for (float& s : out) {
            if (!v.params.loop && v.cursor >= len) {
                v.playing = false;
                break;
            }
            s += v.clip->SampleAt(v.cursor, v.params.loop) * gain;
            v.cursor += step * v.params.pitch;
        }
        if (v.params.loop && len > 0) v.cursor = std::fmod(v.cursor, len);
        if (!v.params.loop && v.cursor >= len) v.playing = false;
        if (v.oneShot && !v.playing) v = Voice{};
    }
    return out;
}

}  // namespace eng
