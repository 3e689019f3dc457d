// The game executable run as a user would, with a hard time limit: every hang and every false
// success found on the command line, in scripts and in the data files ends quickly, with a
// non-zero status and a message that names the option, the line or the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content/Assets.h"
#include "content/GameSettings.h"

// POSIX leaves it to the program to declare this variable. `Run` copies it to build the child's
// environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// What one run of the game left behind. The status also stays -1, with zero seconds, when the
// program could not be started; `output` then says so.
struct RunResult {
    int status = -1;  // exit status; -1 when killed for running too long
    std::string output;
    double seconds = 0.0;
};

class CommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders.
        // Clearing the folder first removes what an earlier process with the same id may have
        // left.
        folder_ = fs::temp_directory_path() / ("sideslip-cli-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Writes a file into the test's folder, creating parent folders as needed, and returns its
    // full path so that the call can stand directly in an argument list.
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = (folder_ / name).string();
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
        return path;
    }

    // Runs the game headless on a store of its own, killed after limitSeconds.
    RunResult Run(std::vector<std::string> args, double limitSeconds = 20.0,
                  const std::map<std::string, std::string>& env = {}) {
        // These four entries come before the caller's arguments, which therefore start at index 4.
        // With `--scene` at 4, its over-long value is the "argument 5" expected by one of the
        // cases below.
        args.insert(args.begin(), {SIDESLIP_EXE, "--headless", "--store", (folder_ / "store.db").string()});
        std::vector<char*> argv;
        // The pointers refer into the strings of `args`, so the vector must not change from here
        // until the child has started. The list ends with a null pointer, as posix_spawn requires.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            // Leaves out inherited variables that `env` sets again, so the child finds one value
            // for each name and not two.
            if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
        }
        for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
        std::vector<char*> envp;
        // Taken only once `envText` is complete: a later push_back could move the strings and
        // leave these pointers dangling.
        for (std::string& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string outPath = (folder_ / "output.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output goes to a file and not a pipe, because nobody reads while the child runs, and a
        // full pipe would block it and look like a hang.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Must follow the open above: it makes stderr a copy of the already redirected stdout, so
        // messages from both land in the same file.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const auto start = std::chrono::steady_clock::now();
        RunResult r;
        // posix_spawn returns an error number directly, with zero for success, and takes the
        // program path as given without searching PATH.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            r.output = "cannot start " + std::string(argv[0]);
            return r;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        for (;;) {
            // WNOHANG returns at once while the child is still running. A blocking wait could not
            // enforce the time limit.
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limitSeconds)) {
                kill(pid, SIGKILL);
                // SIGKILL cannot be caught, so this blocking wait ends soon. It collects the dead
                // child, which would otherwise remain as a zombie; the status is then replaced by
                // -1 to mark the timeout.
                waitpid(pid, &status, 0);
                status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A normal exit gives its own code and a death by signal gives 128 plus the signal number,
        // as shells do. A crash with signal 11 thus reads 139 and cannot pass for one of the
        // expected statuses.
        r.status = status == -1 ? -1 : (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        // Read only after the child has ended and been waited for, so its output is complete.
        std::ifstream f(outPath);
        std::stringstream s;
        s << f.rdbuf();
        r.output = s.str();
        return r;
    }

    fs::path folder_;
};

}  // namespace

TEST_F(CommandLineTest, HangsAndFalseSuccessesEndFastNamingTheirCause) {
    const std::string dir = folder_.string();
    const std::string fine = File("fine.txt", "wait 0.5\n");
    struct Case {
        const char* label;
        std::vector<std::string> args;
        int status;
        std::string named;  // the option, line or file the message must name
    };
    // Building this list also writes the script files, before the first run. The expected statuses
    // form three groups: 2 for an option, setting or script text that is not accepted, 1 for a
    // command or output that fails, and 0 for a run that ends well.
    const std::vector<Case> cases = {
        {"empty script", {"--script", File("empty.txt", "")}, 2, "has no commands"},
        {"comments-only script", {"--script", File("comments.txt", "# later\n\n")}, 2, "has no commands"},
        {"a folder as the script", {"--script", dir}, 2, dir + " is not a regular file"},
        {"wait 1e30", {"--script", File("huge.txt", "wait 1e30\n")}, 2, "line 1"},
        {"wait 0x10", {"--script", File("hex.txt", "wait 0x10\n")}, 2, "line 1"},
        {"a wait beyond --seconds",
         {"--seconds", "5", "--script", File("beyond.txt", "wait 9\n")},
         2,
         "line 1"},
        {"--dt 1e-300", {"--dt", "1e-300", "--frames", "10"}, 2, "--dt"},
        {"--dt 0", {"--dt", "0", "--frames", "10"}, 2, "--dt"},
        {"a 10 MB click label",
         {"--script", File("label.txt", "click " + std::string(10'000'000, 'A') + "\n")},
         2,
         "label.txt"},
        {"a long line",
         {"--script", File("line.txt", "click " + std::string(5000, 'A') + "\n")},
         2,
         "line 1"},
        {"an over-long argument", {"--scene", std::string(100'000, 'S')}, 2, "argument 5"},
        {"an unknown key", {"--script", File("key.txt", "wait 0.1\nkey down NOSUCHKEY\n")}, 1, "line 2"},
        {"telemetry to a full disk", {"--script", fine, "--telemetry", "/dev/full"}, 1, "/dev/full"},
        {"a screenshot without a window", {"--script", File("shot.txt", "screenshot x.png\n")}, 1, "line 1"},
        {"a switch that is no switch",
         {"--set", "mobileController=banana", "--frames", "2"},
         2,
         "mobileController"},
        {"a number that is no number",
         {"--set", "provingGroundPreset=9", "--frames", "2"},
         2,
         "provingGroundPreset"},
        {"an address that is none",
         {"--set", "websiteUrl=file:///etc/passwd", "--frames", "2"},
         2,
         "websiteUrl"},
        // And the good cases end well: a script ends the run after its last command.
        {"a script alone", {"--script", fine}, 0, ""},
        {"--seconds outlasts the script", {"--script", fine, "--seconds", "2"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult r = Run(c.args);
        // Stops the test at the first hang, so the remaining cases do not each use up the limit as
        // well.
        ASSERT_NE(r.status, -1) << "the run did not end within its limit";
        // Only the start of the output is printed, since some cases pass in labels of up to 10 MB
        // that a message might repeat.
        EXPECT_EQ(r.status, c.status) << r.output.substr(0, 2000);
        EXPECT_NE(r.output.find(c.named), std::string::npos) << r.output.substr(0, 2000);
        // Below the 20 s at which `Run` kills the game, so a run that ends by itself but slowly
        // fails too.
        EXPECT_LT(r.seconds, 15.0);
    }
}

TEST_F(CommandLineTest, AnUnknownSettingIsAWarningAndTheRunGoesOn) {
    // The name is unknown here, not the value wrong. A known setting with a bad value ends with
    // status 2 instead, as in the cases above.
    const RunResult r = Run({"--set", "fuelColour=green", "--frames", "3"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("unknown setting fuelColour"), std::string::npos) << r.output;
}

TEST_F(CommandLineTest, ABrokenDataFileEndsAHeadlessRunWithStatusFourNamingTheFile) {
    // The data is damaged in a copy, and the child is pointed to it through SIDESLIP_ASSETS, so
    // the real assets stay as they are for other tests.
    const fs::path assets = folder_ / "assets";
    fs::copy(content::AssetsDir(), assets, fs::copy_options::recursive);
    nlohmann::json world = nlohmann::json::parse(std::ifstream(assets / "world.json"));
    // A number where a text belongs, in the second road: counting from zero, the message must say
    // roads[1].name.
    world["roads"][1]["name"] = 17;
    std::ofstream(assets / "world.json") << world.dump();
    const std::string script = File("drive.txt", "wait 3\n");
    const RunResult r =
        Run({"--scene", "Main", "--script", script}, 20.0, {{"SIDESLIP_ASSETS", assets.string()}});
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_NE(r.output.find((assets / "world.json").string() + ": roads[1].name: expected a text"),
              std::string::npos)
        << r.output;

    // world.json is still broken at this point, so the second run uses another scene and the check
    // looks only for the message about cars.json.
    fs::remove(assets / "cars.json");
    const RunResult noCars =
        Run({"--scene", "ProvingGround", "--frames", "30"}, 20.0, {{"SIDESLIP_ASSETS", assets.string()}});
    EXPECT_EQ(noCars.status, 4) << noCars.output;
    EXPECT_NE(noCars.output.find("cars.json: cannot be read"), std::string::npos) << noCars.output;
}

TEST_F(CommandLineTest, WarningsAndErrorsOfARunLandInTheLogBesideTheStore) {
    // The order of the two runs matters: the second starts a new sideslip.log and the first one's
    // log is kept as sideslip.log.1, so the warning is looked for in the older file.
    Run({"--set", "fuelColour=green", "--frames", "3"});
    Run({"--script", File("key.txt", "key down NOSUCHKEY\n")});
    std::ifstream current(folder_ / "sideslip.log"), previous(folder_ / "sideslip.log.1");
    std::stringstream a, b;
    a << current.rdbuf();
    b << previous.rdbuf();
    EXPECT_NE(a.str().find("[Error] script line 1 (key down NOSUCHKEY)"), std::string::npos) << a.str();
    EXPECT_NE(b.str().find("[Warning] unknown setting fuelColour"), std::string::npos) << b.str();
}

TEST_F(CommandLineTest, HelpNamesTheAssetsFolderTheSettingsAndTheExitStatuses) {
    const RunResult r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    // Short fragments are searched for, so the help text can be reworded around them.
    for (const char* part : {"SIDESLIP_ASSETS", "sideslip.log", "mobileController", "Exit status", "0.0001",
                             "unless --seconds or --frames"}) {
        EXPECT_NE(r.output.find(part), std::string::npos) << part;
    }
}

// Calls the check directly without starting the game, so it needs no folder or time limit. The
// values sit on both sides of each limit: preset 7 passes and 8 fails, weather 4 passes and 5
// fails. "2x" shows that a number followed by other characters is refused as a whole.
TEST(GameSettingsTest, KnownSettingsAreCheckedByKind) {
    struct Case {
        const char* key;
        const char* value;
        bool ok;
    };
    const Case cases[] = {
        {"mobileController", "false", true},
        {"mobileController", "0", true},
        {"mobileController", "yes!", false},
        {"provingGroundPreset", "7", true},
        {"provingGroundPreset", "8", false},
        {"provingGroundPreset", "-1", false},
        {"provingGroundScheme", "2x", false},
        {"websiteUrl", "https://a.example/", true},
        {"websiteUrl", "javascript:alert(1)", false},
        {"productName", "anything at all", true},
        {"currentWeather", "4", true},
        {"currentWeather", "5", false},
        {"currentWeather", "-1", false},
        {"currentWeather", "rain", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        // An empty result means accepted; otherwise the text must name the key. Warnings are kept
        // for unknown names, so neither a good nor a bad value of a known setting may add one.
        const std::string error = content::CheckGameSettings({{c.key, c.value}}, warnings);
        EXPECT_EQ(error.empty(), c.ok) << c.key << "=" << c.value << ": " << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.key), std::string::npos) << error;
        }
        EXPECT_TRUE(warnings.empty());
    }
    std::vector<std::string> warnings;
    // An unknown name gives no error, just one warning that names it, which is why the command
    // line run with fuelColour can go on.
    EXPECT_EQ(content::CheckGameSettings({{"noSuchSetting", "1"}}, warnings), "");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("noSuchSetting"), std::string::npos);
}
