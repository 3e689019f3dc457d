/*
 * Stores mono sound as 16-bit samples and reads it back as floats at arbitrary times. FromFloats
 * scales by 32767 and SampleAt divides by the same number, so full scale survives the round trip.
 * The constructor raises the sample rate to at least 1 and takes a fresh id from an atomic
 * counter.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace eng {

namespace {
std::uint64_t NextClipId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}
}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(std::max(sampleRate, 1)),
      samples_(std::move(samples)),
      id_(NextClipId()) {}

std::shared_ptr<AudioClip> AudioClip::FromFloats(std::string name, int sampleRate,
                                                 const std::vector<float>& samples) {
    std::vector<std::int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // NaN and infinity become silence; the clamp keeps the scaled value within 16 bits.
        float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        pcm[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
    }
    return std::make_shared<AudioClip>(std::move(name), sampleRate, std::move(pcm));
}

float AudioClip::SampleAt(double seconds, bool loop) const {
    if (samples_.empty() || !std::isfinite(seconds)) return 0.0f;
    double pos = seconds * sampleRate_;
    double n = static_cast<double>(samples_.size());
    if (loop) {
        pos = std::fmod(pos, n);
        if (pos < 0) pos += n;
    } else if (pos < 0 || pos >= n) {
        return 0.0f;
    }
    size_t i = static_cast<size_t>(pos);
    // At 10 samples a second, 0.25 s is position 2.5, halfway between samples 2 and 3. After the
    // last sample a loop blends into the first; otherwise the last is held.
    size_t j = loop ? (i + 1) % samples_.size() : std::min(i + 1, samples_.size() - 1);
    float t = static_cast<float>(pos - static_cast<double>(i));
    return (samples_[i] * (1.0f - t) + samples_[j] * t) / 32767.0f;
}

}  // namespace eng
