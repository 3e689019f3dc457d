/*
 * Checks where screenshots go and how capture requests are answered. The folder test writes a
 * user-dirs.dirs file, sets the environment and asks for the pictures folder, case by case. The
 * request test follows ids through ScreenCapture: a request waits until Deliver brings pixels or
 * FailPending gives a reason, and Find then returns its result. Files go into a temporary folder
 * that the fixture makes and removes, and the environment is process-wide, so EnvironmentGuard
 * restores it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Png.h"
#include "engine/render/ScreenCapture.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class EnvironmentGuard {
  public:
    // The constructor only saves; changes are made through Set. List each variable a test is going
    // to set, since the destructor restores no others.
    explicit EnvironmentGuard(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            // The value is copied into a string because the pointer from getenv may go stale once
            // setenv changes the variable. nullopt records that it was unset, which is not the
            // same as set but empty.
            saved_.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    ~EnvironmentGuard() {
        for (const auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    static void Set(const char* name, const std::optional<std::string>& value) {
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

  private:
    // The names are kept as bare pointers, so they must outlive the guard; string literals do.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class ScreenCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Anything left under the same id by an earlier run is deleted before the folder
        // is made.
        dir = fs::temp_directory_path() / ("sideslip-capture-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        Log::SetEcho(true);
    }
    fs::path dir;
};

}  // namespace

TEST_F(ScreenCaptureTest, PicturesFolderFollowsTheXdgRulesAndRunsNothingFromTheFile) {
    EnvironmentGuard guard({"HOME", "XDG_PICTURES_DIR", "XDG_CONFIG_HOME"});
    const std::string home = (dir / "home").string();
    const std::string config = (dir / "config").string();
    // In the three variables nullopt means unset, not empty. Where both a variable and a file are
    // given, the expected folder shows which of them wins.
    struct Case {
        const char* what;
        std::optional<std::string> homeVar, picturesVar, configVar;
        const char* file;  // user-dirs.dirs in the config folder; nullptr: none
        std::string expected;
    } cases[] = {
        {"the variable wins", home, "/srv/photos", config, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/srv/photos"},
        {"a relative variable is ignored", home, "photos", config, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         home + "/Bilder"},
        {"the last valid line counts", home, std::nullopt, config,
         "# written by the desktop\nXDG_PICTURES_DIR=\"$HOME/Old\"\n  XDG_PICTURES_DIR=\"/data/Resimler\"\n",
         "/data/Resimler"},
        {"a relative folder in the file", home, std::nullopt, config, "XDG_PICTURES_DIR=\"Bilder\"\n",
         home + "/Pictures"},
        {"nothing in the file is run", home, std::nullopt, config, "XDG_PICTURES_DIR=\"$(touch pwned)/x\"\n",
         home + "/Pictures"},
        {"$HOMEX is not $HOME", home, std::nullopt, config, "XDG_PICTURES_DIR=\"$HOMEX/p\"\n",
         home + "/Pictures"},
        {"unquoted values are not taken", home, std::nullopt, config, "XDG_PICTURES_DIR=/data/p\n",
         home + "/Pictures"},
        {"no file", home, std::nullopt, config, nullptr, home + "/Pictures"},
        {"the default config folder", home, std::nullopt, std::nullopt, "XDG_PICTURES_DIR=\"$HOME/Foto\"\n",
         home + "/Foto"},
        {"no home at all", std::nullopt, std::nullopt, std::nullopt, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both places a file may have been written to are emptied, so that no case reads the file
        // of the one before it.
        fs::remove_all(dir / "config");
        fs::remove_all(dir / "home");
        // Mirrors the lookup under test: without XDG_CONFIG_HOME the file belongs in .config under
        // the home folder.
        const fs::path configDir = c.configVar ? fs::path(*c.configVar) : fs::path(home) / ".config";
        if (c.file) {
            fs::create_directories(configDir);
            std::ofstream(configDir / "user-dirs.dirs") << c.file;
        }
        EnvironmentGuard::Set("HOME", c.homeVar);
        EnvironmentGuard::Set("XDG_PICTURES_DIR", c.picturesVar);
        EnvironmentGuard::Set("XDG_CONFIG_HOME", c.configVar);
        EXPECT_EQ(ScreenCapture::UserPicturesFolder(), c.expected);
    }
    // Had the command in the file been run, touch would have made this file in the working
    // directory, which is where the relative path looks.
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(ScreenCaptureTest, RequestsAreAnsweredOnceWithThePictureOrAReasonNamingThePlace) {
    Engine engine;
    ScreenCapture& capture = engine.Module<ScreenCapture>();
    // Four RGBA pixels, 2 x 2: red, green, blue and near black. All differ, so swapped rows,
    // columns or channels would show when the PNG is read back and compared.
    const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};

    // The test does not create these folders, so a successful write shows that the capture made
    // them itself.
    const std::string good = (dir / "Pictures/Sideslip/one.png").string();
    fs::create_directories(dir / "blocked");
    // An ordinary file stands where the second path needs a folder, so that write has to fail
    // while the first one succeeds.
    std::ofstream(dir / "blocked/file") << "not a folder";
    const std::string blocked = (dir / "blocked/file/two.png").string();
    const int a = capture.RequestSceneCapture(good);
    const int b = capture.RequestSceneCapture(blocked);
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(capture.wanted());
    EXPECT_EQ(capture.Find(a), nullptr) << "nothing is written before the frame is drawn";
    // One delivery settles both waiting requests: each gets its own result, and the failed write
    // does not stop the good one.
    capture.Deliver(pixels, 2, 2);
    EXPECT_FALSE(capture.wanted());

    const ScreenCapture::Result* ra = capture.Find(a);
    ASSERT_NE(ra, nullptr);
    EXPECT_TRUE(ra->ok) << ra->error;
    std::vector<std::uint8_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPng(good, back, w, h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(back, pixels);

    const ScreenCapture::Result* rb = capture.Find(b);
    ASSERT_NE(rb, nullptr);
    EXPECT_FALSE(rb->ok) << "a folder that is a file cannot take the picture";
    // The error names the folder that could not be used, so the user learns which place is at
    // fault.
    EXPECT_NE(rb->error.find((dir / "blocked/file").string()), std::string::npos) << rb->error;

    // A frame with no 3D view answers every waiting request with the reason.
    const int c = capture.RequestSceneCapture((dir / "three.png").string());
    // The failed request still gets a result under its id, with the path in its error, and no file
    // is left behind.
    capture.FailPending("the 3D view could not start");
    ASSERT_NE(capture.Find(c), nullptr);
    EXPECT_FALSE(capture.Find(c)->ok);
    EXPECT_NE(capture.Find(c)->error.find("three.png"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "three.png"));

    // Headless runs have no renderer to ask: the answer comes at once.
    engine.application.headless = true;
    const int d = capture.RequestSceneCapture((dir / "four.png").string());
    ASSERT_NE(capture.Find(d), nullptr);
    EXPECT_FALSE(capture.Find(d)->ok);
    // The request was answered on the spot, so nothing is left waiting for a frame.
    EXPECT_FALSE(capture.wanted());
}
