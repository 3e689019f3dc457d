#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <array>
#include <limits>

namespace eng {

namespace {

constexpr std::size_t HEADER_BYTES = 44;
// The RIFF sizes are 32-bit: past this the file stops growing rather than wrapping its header.
constexpr std::uint64_t MAX_DATA_BYTES = std::numeric_limits<std::uint32_t>::max() - HEADER_BYTES;

void Put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v & 0xFF);
    at[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
void Put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::array<std::uint8_t, HEADER_BYTES> Header(int sampleRate, int channels, std::uint32_t dataBytes) {
    std::array<std::uint8_t, HEADER_BYTES> h{};
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto ch = static_cast<std::uint32_t>(channels);
    std::copy_n("RIFF", 4, h.begin());
    Put32(&h[4], 36 + dataBytes);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    Put32(&h[16], 16);  // PCM format chunk
    Put16(&h[20], 1);
    Put16(&h[22], ch);
    Put32(&h[24], rate);
    Put32(&h[28], rate * ch * 2);
    Put16(&h[32], ch * 2);
    Put16(&h[34], 16);
    std::copy_n("data", 4, h.begin() + 36);
    Put32(&h[40], dataBytes);
    return h;
}

}  // namespace

WavWriter::~WavWriter() {
    Close();
}

bool WavWriter::Open(const std::string& path, int sampleRate, int channels, std::string& error) {
    Close();
    failure_.clear();
    frames_ = 0;
    if (sampleRate < 8000 || sampleRate > 192000 || (channels != 1 && channels != 2)) {
        error = "unsupported WAV format for " + path;
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write audio recording " + path;
        return false;
    }
    path_ = path;
    sampleRate_ = sampleRate;
    channels_ = channels;
    const auto h = Header(sampleRate, channels, 0);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size() || std::fflush(file_) != 0) {
        error = "cannot write audio recording " + path;
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

bool WavWriter::Write(const std::int16_t* samples, std::size_t frames) {
    if (!file_ || failed()) return false;
    const std::uint64_t bytesPerFrame = static_cast<std::uint64_t>(channels_) * 2;
    if ((frames_ + frames) * bytesPerFrame > MAX_DATA_BYTES) {
        failure_ = "audio recording " + path_ + " reached the largest size a WAV file can hold";
        return false;
    }
    // Samples go out little-endian whatever the machine.
    std::uint8_t buffer[4096];
    std::size_t count = frames * static_cast<std::size_t>(channels_);
    for (std::size_t done = 0; done < count;) {
        std::size_t n = std::min(count - done, sizeof(buffer) / 2);
        for (std::size_t i = 0; i < n; ++i)
            Put16(&buffer[2 * i], static_cast<std::uint16_t>(samples[done + i]));
        if (std::fwrite(buffer, 2, n, file_) != n) {
            failure_ = "cannot write audio recording " + path_ + " (the disk may be full)";
            return false;
        }
        done += n;
    }
    frames_ += frames;
    return PatchSizes();
}

bool WavWriter::PatchSizes() {
    const auto dataBytes = static_cast<std::uint32_t>(frames_ * static_cast<std::uint64_t>(channels_) * 2);
    const auto h = Header(sampleRate_, channels_, dataBytes);
    long end = std::ftell(file_);
    bool ok = end >= 0 && std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(&h[4], 1, 4, file_) == 4 &&
              std::fseek(file_, 40, SEEK_SET) == 0 && std::fwrite(&h[40], 1, 4, file_) == 4 &&
              std::fseek(file_, end, SEEK_SET) == 0 && std::fflush(file_) == 0;
    if (!ok) failure_ = "cannot write audio recording " + path_ + " (the disk may be full)";
    return ok;
}

void WavWriter::Close() {
    if (!file_) return;
    if (std::fclose(file_) != 0 && failure_.empty())
        failure_ = "cannot write audio recording " + path_ + " (the disk may be full)";
    file_ = nullptr;
}

}  // namespace eng
