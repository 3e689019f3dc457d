/*
 * Plays an engine note through the real device back end into a WAV file and measures how loud the
 * file is. The test runs twice, first audible and then muted, rewriting the same file. Each run
 * points the library's configuration at that file, builds an engine, lets real time pass while
 * frames run, and drops the back end before reading. ReadWav turns the file into floats and Rms
 * reduces them to one level per run, compared at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace eng;

namespace {

// Samples of a WAV file as floats (16-bit PCM or 32-bit float), all channels interleaved.
std::vector<float> ReadWav(const std::string& path) {
    // Walks the chunks that follow the 12-byte RIFF header. The format chunk has to come before
    // the data, or the samples are read as 16-bit PCM. Other sample formats, and files shorter
    // than the header, give an empty result.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out;
    if (b.size() < 12) return out;
    auto u16 = [&](size_t i) {
        // Little-endian, built from unsigned bytes: a plain char of 0x80 or above could be
        // negative, and its sign bits would spoil the other half.
        return static_cast<std::uint16_t>(static_cast<unsigned char>(b[i]) |
                                          static_cast<unsigned char>(b[i + 1]) << 8);
    };
    auto u32 = [&](size_t i) {
        return static_cast<std::uint32_t>(u16(i) | static_cast<std::uint32_t>(u16(i + 2)) << 16);
    };
    int bits = 16;
    bool isFloat = false;
    for (size_t i = 12; i + 8 <= b.size();) {
        std::string id(&b[i], 4);
        std::uint32_t size = u32(i + 4);
        size_t body = i + 8;
        if (id == "fmt ") {
            std::uint16_t format = u16(body);
            bits = u16(body + 14);
            // Format 3 is IEEE float. The extensible format, 0xfffe, carries the actual one at the
            // start of its subformat field, 24 bytes into the chunk.
            isFloat = format == 3 || (format == 0xfffe && size >= 40 && u16(body + 24) == 3);
        } else if (id == "data") {
            // Held to the file's real length, as the size in the header may run past it.
            size_t end = std::min(b.size(), body + size);
            for (size_t k = body; k + bits / 8 <= end; k += static_cast<size_t>(bits / 8)) {
                if (isFloat && bits == 32) {
                    std::uint32_t raw = u32(k);
                    float f;
                    std::memcpy(&f, &raw, 4);
                    out.push_back(f);
                } else if (bits == 16) {
                    out.push_back(static_cast<std::int16_t>(u16(k)) / 32768.0f);
                }
            }
            break;
        }
        // Chunks are padded to an even length: a size of 5 takes up 6 bytes.
        i = body + size + (size & 1);
    }
    return out;
}

double Rms(const std::vector<float>& v) {
    double s = 0.0;
    for (float x : v) s += static_cast<double>(x) * x;
    return v.empty() ? 0.0 : std::sqrt(s / static_cast<double>(v.size()));
}

}  // namespace

// The sound-device back end, through the audio library's file-writing device (the same code
// path a sound card takes): a playing source reaches the output, a muted one does not.
TEST(DeviceAudioTest, APlayingSourceReachesTheDeviceAndMuteSilencesIt) {
    // The process id keeps test processes running side by side out of each other's files.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sideslip-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Run {
        bool mute;
        double rms;
    };
    std::vector<Run> runs{{false, 0.0}, {true, 0.0}};
    for (size_t r = 0; r < runs.size(); ++r) {
        // The library reads its configuration once per process, so every run writes the same
        // file, read back after each run.
        std::filesystem::path wav = dir / "out.wav";
        std::filesystem::path conf = dir / "alsoft.conf";
        // Without this, a second run that wrote nothing would be judged by the first run's sound.
        std::filesystem::remove(wav);
        // The temporary stream closes at the end of the statement, so the configuration is
        // complete on disk before the back end is created.
        std::ofstream(conf) << "[general]\ndrivers = wave\n[wave]\nfile = " << wav.string() << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        {
            Engine engine;
            Log::SetEcho(false);
            auto backend = CreateDeviceAudioBackend();
            if (!backend->available()) {
                // Skipping returns from the test right here, so the log echo is restored first.
                Log::SetEcho(true);
                GTEST_SKIP() << "the audio library has no file-writing device";
            }
            engine.Module<AudioSystem>().SetBackend(std::move(backend));
            auto* s = engine.CreateObject("Engine Sound")->AddComponent<AudioSource>();
            s->clip = ClipSynth::EngineNote(ClipSynth::EngineLayer::Low);
            s->loop = true;
            s->volume = 0.8f;
            s->mute = runs[r].mute;
            s->Play();
            // The device mixes in real time: let a few tenths of a second go by.
            for (int i = 0; i < 20; ++i) {
                // Twenty rounds with a 20 ms sleep give the device at least 0.4 s of real time,
                // while the engine's own clock moves on by 0.33 s.
                engine.Frame(1.0f / 60.0f);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // The back end is let go before the file is read below.
            engine.Module<AudioSystem>().SetBackend(nullptr);
            Log::SetEcho(true);
        }
        std::vector<float> samples = ReadWav(wav.string());
        // Rms gives 0 for an empty file, so without this check the muted run would pass even if
        // the device had written nothing.
        ASSERT_GT(samples.size(), 4000u) << "the device wrote no audio";
        runs[r].rms = Rms(samples);
    }
    EXPECT_GT(runs[0].rms, 0.02);
    EXPECT_LT(runs[1].rms, 1e-4);
    std::filesystem::remove_all(dir);
}
