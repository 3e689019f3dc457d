// Web addresses: the desktop's opener runs in a process the game leaves no zombie of, and a
// headless run never starts one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace {

// Puts a stand-in opener first on $PATH that writes the address it was given to a file.
class OpenUrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::SetEcho(false);
        folder_ = fs::temp_directory_path() / ("sideslip-url-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        record_ = (folder_ / "opened.txt").string();
        const fs::path opener = folder_ / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nsleep 0.2\nprintf '%s' \"$1\" > '" << record_ << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        setenv("PATH", (folder_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        fs::remove_all(folder_);
        eng::Log::SetEcho(true);
    }
    std::string Opened(double patienceSeconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(patienceSeconds);
        while (std::chrono::steady_clock::now() < until) {
            std::ifstream f(record_);
            std::stringstream s;
            s << f.rdbuf();
            if (!s.str().empty()) return s.str();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    fs::path folder_;
    std::string record_, oldPath_;
};

}  // namespace

TEST_F(OpenUrlTest, TheOpenerRunsAndLeavesNoChildToReap) {
    eng::Application app;
    ASSERT_TRUE(app.OpenURL("https://sideslip.example/privacy"));
    // The opener is still running (it sleeps), yet the game has no child of its own: the
    // opener belongs to init, so it can never stay behind as a zombie of the game.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(Opened(5.0), "https://sideslip.example/privacy");
}

TEST_F(OpenUrlTest, AHeadlessRunLogsTheAddressInsteadOfOpeningIt) {
    eng::Application app;
    app.headless = true;
    std::string logged;
    const int id =
        eng::Log::AddListener([&](eng::LogLevel, const std::string& m, const std::string&) { logged = m; });
    EXPECT_FALSE(app.OpenURL("https://sideslip.example/games"));
    eng::Log::RemoveListener(id);
    EXPECT_NE(logged.find("https://sideslip.example/games"), std::string::npos) << logged;
    EXPECT_EQ(Opened(0.6), "") << "a headless run started the opener";
}
