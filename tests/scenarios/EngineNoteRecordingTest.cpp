// The game's sound recorded to a WAV file over a scripted 20-second drive on the proving
// ground: the engine note is there all along and grows louder under throttle.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/store/Store.h"

namespace fs = std::filesystem;

namespace {

struct Wav {
    int sampleRate = 0, channels = 0, bits = 0;
    std::vector<std::int16_t> samples;  // interleaved
};

std::uint32_t Le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// Reads a PCM WAV file chunk by chunk; false when it is not one.
bool ReadWav(const std::string& path, Wav& out) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < 12 || std::string(d.begin(), d.begin() + 4) != "RIFF" ||
        std::string(d.begin() + 8, d.begin() + 12) != "WAVE")
        return false;
    if (Le(&d[4], 4) + 8 != d.size()) return false;  // the RIFF size must match the file
    for (size_t at = 12; at + 8 <= d.size();) {
        const std::string id(d.begin() + at, d.begin() + at + 4);
        const size_t size = Le(&d[at + 4], 4);
        if (at + 8 + size > d.size()) return false;
        const unsigned char* body = &d[at + 8];
        if (id == "fmt ") {
            if (Le(body, 2) != 1) return false;  // PCM
            out.channels = static_cast<int>(Le(body + 2, 2));
            out.sampleRate = static_cast<int>(Le(body + 4, 4));
            out.bits = static_cast<int>(Le(body + 14, 2));
        } else if (id == "data") {
            out.samples.resize(size / 2);
            for (size_t i = 0; i < out.samples.size(); ++i)
                out.samples[i] = static_cast<std::int16_t>(Le(body + 2 * i, 2));
        }
        at += 8 + size + (size & 1);
    }
    return out.sampleRate > 0 && out.bits == 16;
}

// RMS of each whole second, full scale = 1.
std::vector<double> RmsPerSecond(const Wav& w) {
    std::vector<double> rms;
    const size_t perSecond = static_cast<size_t>(w.sampleRate) * static_cast<size_t>(w.channels);
    for (size_t start = 0; start + perSecond <= w.samples.size(); start += perSecond) {
        double sum = 0.0;
        for (size_t i = start; i < start + perSecond; ++i) {
            const double s = w.samples[i] / 32768.0;
            sum += s * s;
        }
        rms.push_back(std::sqrt(sum / static_cast<double>(perSecond)));
    }
    return rms;
}

class EngineNoteRecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("sideslip-audio-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    int Run(const std::string& args) {
        const std::string command = std::string(SIDESLIP_EXE) + " --headless --store " +
                                    (folder_ / "store.db").string() + " " + args + " > " +
                                    (folder_ / "output.txt").string() + " 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() const {
        std::ifstream f(folder_ / "output.txt");
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    fs::path folder_;
};

}  // namespace

TEST_F(EngineNoteRecordingTest, TheEngineNoteIsRecordedAndFollowsTheThrottle) {
    // The proving ground: the player's car alone on an open ground, heard from behind it.
    {
        auto store = eng::Store::Open((folder_ / "store.db").string());
        ASSERT_TRUE(store);
        store->SetFloat("GameSound", 1.0f);
        store->SetFloat("GameMusic", 0.0f);
        store->Save();
    }
    // Idle, full throttle, lift off and coast, full throttle again, coast: twenty seconds.
    const std::string script = (folder_ / "drive.txt").string();
    std::ofstream(script)
        << "wait 3\nkey down w\nwait 4\nkey up w\nwait 4\nkey down w\nwait 4\nkey up w\nwait 5\n";
    const std::string wav = (folder_ / "engine.wav").string();
    ASSERT_EQ(Run("--scene ProvingGround --script " + script + " --record-audio " + wav), 0) << Output();

    Wav w;
    ASSERT_TRUE(ReadWav(wav, w)) << "a PCM WAV file";
    EXPECT_EQ(w.sampleRate, 44100);
    const std::vector<double> rms = RmsPerSecond(w);
    ASSERT_EQ(rms.size(), 20u) << "one second of sound per second of game time";
    std::string figures;
    for (size_t i = 0; i < rms.size(); ++i) {
        char line[48];
        std::snprintf(line, sizeof line, "%s%zu:%.4f", i ? " " : "", i, rms[i]);
        figures += line;
    }
    RecordProperty("rmsPerSecond", figures);
    std::printf("RMS per second: %s\n", figures.c_str());
    for (size_t i = 0; i < rms.size(); ++i) {
        EXPECT_GT(rms[i], 0.005) << "second " << i << " is silent";
        EXPECT_LT(rms[i], 0.7) << "second " << i << " is near full scale";
    }
    // Seconds wholly under throttle against the coasting seconds that follow each: louder.
    auto mean = [&](size_t from, size_t to) {
        double s = 0.0;
        for (size_t i = from; i < to; ++i) s += rms[i];
        return s / static_cast<double>(to - from);
    };
    // Second 0 holds the starter; the engine idles in seconds 1 and 2.
    const double idle = mean(1, 3), firstPull = mean(4, 7), firstCoast = mean(8, 11);
    const double secondPull = mean(12, 15), secondCoast = mean(16, 20);
    EXPECT_GT(firstPull, 1.3 * firstCoast) << figures;
    EXPECT_GT(secondPull, 1.3 * secondCoast) << figures;
    EXPECT_GT(firstPull, 1.3 * idle) << figures;
}

TEST_F(EngineNoteRecordingTest, ARecordingThatCannotBeWrittenStopsTheRunAtTheStart) {
    const std::string wav = (folder_ / "no such folder" / "engine.wav").string();
    EXPECT_EQ(Run("--seconds 1 --record-audio \"" + wav + "\""), 2);
    EXPECT_NE(Output().find("engine.wav"), std::string::npos) << Output();
}
