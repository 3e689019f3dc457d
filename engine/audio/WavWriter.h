#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace eng {

// A 16-bit PCM WAV file written as it goes. The header's sizes are brought up to date after
// every write, so a file cut short by a crash or a kill still opens with what was written.
// Failures (the folder missing, the disk full) are reported once and later writes do nothing.
class WavWriter {
  public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // sampleRate in Hz (8000..192000), channels 1 or 2.
    bool Open(const std::string& path, int sampleRate, int channels, std::string& error);
    // frames interleaved frames of `channels` samples each.
    bool Write(const std::int16_t* samples, std::size_t frames);
    void Close();

    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    std::uint64_t framesWritten() const { return frames_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }

  private:
    bool PatchSizes();

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string failure_;
    int sampleRate_ = 0, channels_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace eng
