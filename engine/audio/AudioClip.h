#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// A mono sound held in memory as 16-bit samples. Every clip of the game is synthesised in code
// at start-up (ClipSynth), so there are no audio files.
class AudioClip {
  public:
    AudioClip(std::string name, int sampleRate, std::vector<std::int16_t> samples);
    // From floats in -1..1 (clipped).
    static std::shared_ptr<AudioClip> FromFloats(std::string name, int sampleRate,
                                                 const std::vector<float>& samples);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int sampleCount() const { return static_cast<int>(samples_.size()); }
    float length() const {
        return sampleRate_ > 0 ? static_cast<float>(samples_.size()) / sampleRate_ : 0.0f;
    }
    const std::vector<std::int16_t>& samples() const { return samples_; }
    // Linear interpolation at a time in seconds; 0 outside the clip (or wrapped when loop).
    float SampleAt(double seconds, bool loop) const;
    std::uint64_t id() const { return id_; }

  private:
    std::string name_;
    int sampleRate_;
    std::vector<std::int16_t> samples_;
    std::uint64_t id_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace eng
