// What a script may ask for is checked before the run: a script that could never end, or end
// only by chance, is refused with its line named, and a command that fails fails the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Automation.h"
#include "engine/input/Input.h"

namespace fs = std::filesystem;
using eng::Automation;

namespace {

// Gives each test its own engine, and so a fresh automation module, plus a folder for script files
// that is removed afterwards.
class ScriptChecksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::SetEcho(false);
        folder_ = fs::temp_directory_path() / ("sideslip-script-" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        eng::Log::SetEcho(true);
        fs::remove_all(folder_);
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (folder_ / name).string();
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the path is handed to Load. Writing the same name again replaces the old script.
        std::ofstream(path) << text;
        return path;
    }
    eng::Engine engine;
    fs::path folder_;
};

}  // namespace

TEST_F(ScriptChecksTest, ScriptsThatCouldNotEndAreRefusedNamingTheLine) {
    struct Case {
        const char* label;
        std::string text;
        float limit;           // the run's limit in seconds
        const char* expected;  // in the error
    };
    const Case cases[] = {
        {"empty", "", Automation::MAX_RUN_SECONDS, "has no commands"},
        {"comments only", "# a note\n\n   \n# another\n", Automation::MAX_RUN_SECONDS, "has no commands"},
        {"wait of 1e30", "wait 1\nwait 1e30\n", Automation::MAX_RUN_SECONDS, "line 2: wait takes seconds"},
        {"hexadecimal wait", "wait 0x10\n", Automation::MAX_RUN_SECONDS, "line 1: wait takes seconds"},
        {"infinite wait", "wait inf\n", Automation::MAX_RUN_SECONDS, "line 1:"},
        {"not a number", "wait nan\n", Automation::MAX_RUN_SECONDS, "line 1:"},
        {"negative wait", "wait -1\n", Automation::MAX_RUN_SECONDS, "line 1:"},
        {"two numbers", "wait 1 2\n", Automation::MAX_RUN_SECONDS, "line 1:"},
        {"longer than twelve days", "wait 1000001\n", Automation::MAX_RUN_SECONDS,
         "line 1: wait 1000001 is longer"},
        {"longer than --seconds", "# a\nwait 2\nwait 11\n", 10.0f,
         "line 3: wait 11 is longer than the run's limit of 10"},
        {"a line of ten thousand characters", "wait 1\nclick " + std::string(10000, 'A') + "\n",
         Automation::MAX_RUN_SECONDS, "line 2: longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Automation& automation = engine.Module<Automation>();
        // Has to be set before Load, which measures every wait against it while reading the
        // script.
        automation.runLimitSeconds = c.limit;
        // A fresh string for each case, so a message left by the previous one cannot satisfy the
        // checks.
        std::string error;
        EXPECT_FALSE(automation.Load(Write("script.txt", c.text), error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_NE(error.find("script.txt"), std::string::npos) << error;
    }
}

TEST_F(ScriptChecksTest, APathThatIsNoRegularFileIsRefused) {
    // A folder, a device and a missing file. Reading /dev/zero would never reach an end, so the
    // refusal must come before the content is read.
    Automation& automation = engine.Module<Automation>();
    for (const std::string& path :
         {folder_.string(), std::string("/dev/zero"), (folder_ / "absent.txt").string()}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(automation.Load(path, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

// A minus sign and a leading point are accepted. Exponents, a plus sign, a lone minus, an empty
// text and spaces on either side are refused, so callers must trim a number before parsing it.
TEST_F(ScriptChecksTest, PlainDecimalsAreTheOnlyNumbersScriptsTake) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {{"2", true},      {"2.5", true},   {"0.05", true}, {"-3", true},   {".5", true},
                          {"1e3", false},   {"0x10", false}, {"inf", false}, {"nan", false}, {"", false},
                          {"1.2.3", false}, {"+1", false},   {"-", false},   {" 1", false},  {"1 ", false}};
    for (const Case& c : cases) {
        float v = 0.0f;
        EXPECT_EQ(Automation::ParseFloat(c.text, v), c.ok) << '"' << c.text << '"';
    }
}

TEST_F(ScriptChecksTest, AnUnknownKeyNameFailsTheRunAtItsLine) {
    Automation& automation = engine.Module<Automation>();
    engine.Module<eng::Input>();
    automation.LoadText("key down w\nkey up w\nkey down left shift\nkey down NOSUCHKEY\nwait 1\n");
    automation.Step();
    EXPECT_TRUE(automation.failed());
    EXPECT_NE(automation.failure().find("script line 4"), std::string::npos) << automation.failure();
    EXPECT_NE(automation.failure().find("NOSUCHKEY"), std::string::npos) << automation.failure();
    EXPECT_TRUE(engine.application.quitRequested);
}

TEST_F(ScriptChecksTest, AFailureAfterTheCommandNamesTheCommandsLine) {
    Automation& automation = engine.Module<Automation>();
    automation.RegisterCommand("snap", [](const std::vector<std::string>&, const std::string&) {
        Automation::Result r;
        r.waitFrames = 1;
        return r;
    });
    automation.LoadText("# pictures\nsnap a.png\nwait 1\n");
    automation.Step();
    // The command itself succeeded; the failure is reported only afterwards, as by work that
    // finishes later.
    ASSERT_FALSE(automation.failed());
    automation.FailLastCommand("cannot write a.png");
    EXPECT_TRUE(automation.failed());
    EXPECT_NE(automation.failure().find("script line 2 (snap a.png)"), std::string::npos)
        << automation.failure();
}
