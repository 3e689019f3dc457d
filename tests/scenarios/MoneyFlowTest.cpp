// Nothing earned is lost and nothing is paid twice, whichever way the player leaves the driving
// scene, and opening a scene writes nothing to the store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "content/Assets.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/Options.h"
#include "engine/host/QuitSignals.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/Slider.h"
#include "game/driving/MainManager.h"
#include "game/garage/GarageManager.h"
#include "game/garage/ModificationController.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

const char* kToMenu = R"(
wait 5.2
click English
click Continue
wait 3.2
)";

const char* kIntoTheScene = R"(
click Drive
wait 3.5
expect-scene Main
)";

// A slide to the right with the on-screen buttons; the grace starts as it ends.
const char* kSlide = R"(
press Gas
wait 5
press Right
press Handbrake
wait 1
release Handbrake
wait 3
release Right
release Gas
)";

// Every row of the prefs table as the file holds it, read by a connection of its own.
std::map<std::string, std::string> Rows(const std::string& path) {
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot read " << path;
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, kind || ':' || quote(value) FROM prefs", -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW)
        rows[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

int StoredMoney(const std::string& path) {
    auto rows = Rows(path);
    auto it = rows.find("CashMoney");
    return it == rows.end() ? -1 : std::stoi(it->second.substr(it->second.find(':') + 1));
}

class MoneyFlow : public GameFixture {
  protected:
    // The accounts are about the player's own drifts: a computer car's bump after the slide
    // would start a second, unwatched drift that the scene's exit cashes in.
    MoneyFlow() { settings["traffic"] = "off"; }
    game::MainManager* Manager() {
        return engine->scenes().activeSceneName() == "Main" ? engine->FindComponent<game::MainManager>()
                                                            : nullptr;
    }
    // Runs frames until done() or maxSeconds, remembering the scene's drift money each frame.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30.0) {
        for (int i = 0; i < static_cast<int>(maxSeconds / dt); ++i) {
            if (done()) return true;
            RunFrames(1);
            Watch();
        }
        return done();
    }
    bool Script(const std::string& text, double maxSeconds = 60.0) {
        auto& automation = engine->Module<eng::Automation>();
        automation.LoadText(text);
        for (int i = 0; i < static_cast<int>(maxSeconds / dt) && !automation.finished(); ++i) {
            automation.Step();
            if (automation.finished() || engine->application.quitRequested) break;
            engine->Frame(dt);
            Watch();
        }
        EXPECT_FALSE(automation.failed()) << automation.failure();
        return !automation.failed();
    }
    void Watch() {
        if (game::MainManager* m = Manager()) {
            // A restarted scene starts from 0 again: keep what was shown before.
            shownMoney = std::max(shownMoney, m->driftMoney);
            score = std::max(score, m->driftScore);
        }
    }
    // A fresh store, the menu, the driving scene and one slide; returns with the drift in its grace.
    void DriveASlide() {
        path = TempPath("store.db");
        std::remove(path.c_str());
        shownMoney = score = 0.0f;
        Launch(path);
        ASSERT_TRUE(Script(kToMenu));
        store().SetInt("Controls", 0);
        ASSERT_TRUE(Script(kIntoTheScene));
        ASSERT_TRUE(Script(kSlide));
        ASSERT_TRUE(RunUntil([&] {
            game::MainManager* m = Manager();
            return m && m->driftScore > 0.0f && m->driftTime < game::DriftScoring::GRACE_SECONDS;
        })) << "the slide ended in a drift";
    }
    // Whole dollars the scene showed as earned, against the balance of a fresh store.
    int Expected() const { return 571 + static_cast<int>(std::trunc(shownMoney)); }

    std::string path;
    float shownMoney = 0.0f;
    float score = 0.0f;
};

}  // namespace

TEST_F(MoneyFlow, ADriftCashedInIsKeptWhenThePlayerExitsOrRestarts) {
    for (const char* way : {"Exit", "Restart"}) {
        SCOPED_TRACE(way);
        DriveASlide();
        ASSERT_TRUE(RunUntil([&] { return Manager() && Manager()->driftScore == 0.0f; }));
        ASSERT_GT(shownMoney, 10.0f);
        EXPECT_EQ(StoredMoney(path), Expected()) << "credited in the step that showed it";
        ASSERT_TRUE(Script(std::string("click Pause\nclick ") + way + "\nwait 9\n"));
        EXPECT_EQ(StoredMoney(path), Expected());
        // Later: back into the scene and out through the garage button, which saves again.
        Launch(path);
        ASSERT_TRUE(
            Script(std::string(kToMenu) + kIntoTheScene + "wait 2.5\nclick Pause\nclick Garage\nwait 9\n"));
        EXPECT_EQ(StoredMoney(path), Expected()) << "a second visit pays nothing twice";
    }
}

TEST_F(MoneyFlow, LeavingForTheGarageDuringTheGracePaysTheDriftAtOnce) {
    for (float into : {0.5f, 2.0f, 3.9f}) {
        SCOPED_TRACE(std::to_string(into) + " s into the grace");
        DriveASlide();
        ASSERT_TRUE(RunUntil([&] {
            game::MainManager* m = Manager();
            return m && m->driftTime <= game::DriftScoring::GRACE_SECONDS - into;
        }));
        ASSERT_GT(Manager()->driftScore, 0.0f) << "still in its grace";
        ASSERT_TRUE(Script("click Pause\nclick Garage\nwait 9\nexpect-scene Garage\n"));
        ASSERT_GT(shownMoney, 10.0f) << "the drift was cashed when the player left";
        EXPECT_EQ(StoredMoney(path), Expected());
        EXPECT_EQ(store().GetInt("CashMoney"), Expected());
    }
}

TEST_F(MoneyFlow, QuittingMidGracePaysTheDrift) {
    DriveASlide();
    ASSERT_TRUE(RunUntil([&] { return Manager()->driftTime <= 3.0f; }));
    const float pending = Manager()->driftScore;
    ASSERT_TRUE(Script("quit\n"));
    ASSERT_TRUE(engine->application.quitRequested);
    engine.reset();  // the process ends: the scene is torn down
    EXPECT_EQ(StoredMoney(path), 571 + static_cast<int>(std::trunc(pending / 10.0f)));
}

// A stop signal (a service stopping the game, Ctrl+C) in the middle of a grace is a quit: the
// headless run stops before its next frame and the drift is paid as the scene is torn down.
TEST_F(MoneyFlow, AStopSignalMidGraceEndsTheRunAndPaysTheDrift) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        DriveASlide();
        ASSERT_TRUE(RunUntil([&] { return Manager()->driftTime <= 3.0f; }));
        const float pending = Manager()->driftScore;
        ASSERT_GT(pending, 100.0f);
        eng::Options options;
        options.headless = true;
        options.frames = 600;
        eng::QuitSignals::Catch();
        raise(signal);
        const int frameBefore = engine->time.frameCount;
        const int status = eng::RunHeadless(*engine, options);
        eng::QuitSignals::Release();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(engine->time.frameCount, frameBefore) << "frames ran after the signal";
        engine.reset();  // main returns: the scene is torn down and the store closed
        EXPECT_EQ(StoredMoney(path), 571 + static_cast<int>(std::trunc(pending / 10.0f)));
    }
}

TEST_F(MoneyFlow, OpeningTheGarageAndTheDrivingSceneWritesNothingButFirstTimeSeeding) {
    path = TempPath("store.db");
    Launch(path);
    // The first run, and a first garage visit that seeds car 0's tuning defaults.
    ASSERT_TRUE(Script(std::string(kToMenu) + "click Garage\nwait 6\nexpect-scene Garage\n"));
    // Values no control can show: they must survive both scenes untouched.
    store().SetInt("DrawDistance", 5000);
    store().SetFloat("GameMusic", 3.0f);
    store().SetInt("Graphics", 9);
    store().SetFloat("Height Vehicle 0", 4.0f);
    store().SetFloat("Angle Vehicle 0", 1e30f);
    store().SetFloat("Damper Vehicle 0", -7.0f);
    auto before = Rows(path);
    Launch(path, "Garage");
    ASSERT_TRUE(Script("wait 3\nexpect-scene Garage\n"));
    auto* garage = engine->FindComponent<game::GarageManager>();
    ASSERT_NE(garage, nullptr);
    EXPECT_FLOAT_EQ(garage->drawDistance.Get()->value(), 1500.0f) << "shown clamped";
    auto seeded = [](const std::map<std::string, std::string>& was,
                     const std::map<std::string, std::string>& now) {
        std::vector<std::string> changed;
        for (const auto& [key, value] : now) {
            auto it = was.find(key);
            if (it == was.end() || it->second != value) changed.push_back(key + " = " + value);
        }
        for (const auto& [key, value] : was)
            if (!now.count(key)) changed.push_back(key + " removed");
        return changed;
    };
    for (const std::string& c : seeded(before, Rows(path))) ADD_FAILURE() << "opening the garage wrote " << c;
    for (const char* key :
         {"DrawDistance", "GameMusic", "Graphics", "Height Vehicle 0", "Angle Vehicle 0", "Damper Vehicle 0"})
        EXPECT_EQ(Rows(path)[key], before[key]) << key;

    before = Rows(path);
    ASSERT_TRUE(Script("click Drive\nwait 6\nexpect-scene Main\n"));
    EXPECT_FLOAT_EQ(Manager()->drawDistance.Get()->value(), 1500.0f);
    for (const std::string& c : seeded(before, Rows(path)))
        ADD_FAILURE() << "opening the driving scene wrote " << c;
}

TEST_F(MoneyFlow, ADrawDistanceSetInOneSceneIsInForceAndKeptInTheOther) {
    for (int stored : {120, 1400}) {
        SCOPED_TRACE(stored);
        path = TempPath("settings-" + std::to_string(stored) + ".db");
        Launch(path);
        ASSERT_TRUE(Script(kToMenu));
        store().SetInt("DrawDistance", stored);
        ASSERT_TRUE(Script("click Garage\nwait 6\nexpect-scene Garage\n"));
        EXPECT_FLOAT_EQ(engine->FindComponent<game::GarageManager>()->drawDistance.Get()->value(),
                        static_cast<float>(stored));
        ASSERT_TRUE(Script("click Drive\nwait 6\nexpect-scene Main\n"));
        EXPECT_FLOAT_EQ(Manager()->gameCameras[0].Get()->farClipPlane, static_cast<float>(stored));
        EXPECT_EQ(StoredMoney(path), 571);
        EXPECT_EQ(Rows(path)["DrawDistance"], "int:" + std::to_string(stored));
    }
}

TEST_F(MoneyFlow, ACarNotBoughtOrOutsideTheCatalogueDrivesAsCarZeroInItsOwnLook) {
    for (int stored : {3, 40}) {
        SCOPED_TRACE(stored);
        path = TempPath("car-" + std::to_string(stored) + ".db");
        Launch(path);
        ASSERT_TRUE(Script(kToMenu));
        store().SetInt("Vehicle", stored);
        store().SetFloat("Paint Vehicle 0", 1.0f);
        store().SetFloat("Height Vehicle 0", 0.05f);
        store().SetInt("Tuning Defaults Vehicle 0", 1);  // seeded by an earlier garage visit
        store().SetFloat("Paint Vehicle " + std::to_string(stored), 2.0f);
        store().SetFloat("Height Vehicle " + std::to_string(stored), -0.2f);
        ASSERT_TRUE(Script(kIntoTheScene));
        game::MainManager* m = Manager();
        ASSERT_NE(m, nullptr);
        auto* mods = m->modificationController.Get();
        ASSERT_NE(mods, nullptr);
        EXPECT_EQ(mods->object().name, "Vehicle");
        EXPECT_EQ(mods->vehicleIndex, 0);
        EXPECT_EQ(mods->modificationData.at(0), "Paint Vehicle 0");
        EXPECT_FLOAT_EQ(mods->selectedModifications.at(0), 1.0f);
        EXPECT_FLOAT_EQ(mods->selectedModifications.at(game::ModificationController::Height), 0.05f);
        EXPECT_EQ(store().GetInt("Vehicle"), stored) << "the garage's choice is kept";
    }
}

TEST_F(MoneyFlow, MoneyWrittenByAnotherProcessWhileTheGameRunsIsNeverOverwritten) {
    path = TempPath("store.db");
    Launch(path);
    ASSERT_TRUE(Script(std::string(kToMenu) + "click Garage\nwait 6\nexpect-scene Garage\n"));
    auto* garage = engine->FindComponent<game::GarageManager>();
    ASSERT_NE(garage, nullptr);
    store().AddInt("CashMoney", 5000 - 571);
    garage->RefreshMoney();
    // The sqlite3 shell in another process sets the balance while the garage is open.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_busy_timeout(db, 5000);
        const int rc = sqlite3_exec(db, "UPDATE prefs SET value = 10000 WHERE key = 'CashMoney'", nullptr,
                                    nullptr, nullptr);
        sqlite3_close(db);
        _exit(rc == SQLITE_OK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(garage->cashMoney, 5000) << "the screen shows what it read";
    garage->MoveDatabaseVehicle(true);
    garage->WantingToBuyTheVehicle();
    EXPECT_EQ(StoredMoney(path), 10000 - 2300);
    EXPECT_EQ(garage->cashMoney, 10000 - 2300);
    // The hidden top-up never lowers a balance.
    store().AddInt("CashMoney", 6000000 - (10000 - 2300));
    for (int i = 0; i < game::GarageManager::CHEAT_PRESSES; ++i) garage->IncreaseMoney();
    EXPECT_EQ(StoredMoney(path), 6000000);
}

// The real game process, killed outright one second of game time after a drift was cashed in.
TEST(MoneyProcess, ADriftCashedInSurvivesSigkill) {
    char dirTemplate[] = "/tmp/sideslip-kill-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const std::string store = dir + "/store.db", script = dir + "/drive.txt", telemetry = dir + "/t.jsonl";
    // The bundled drive script up to its cash-in, then the game idles in the driving scene.
    {
        std::ifstream in(content::AssetPath("scripts/drive.txt"));
        ASSERT_TRUE(in);
        std::ofstream out(script);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("click Pause", 0) == 0) break;
            out << line << "\n";
        }
        out << "wait 100000\n";
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        freopen("/dev/null", "w", stderr);
        execl(SIDESLIP_EXE, SIDESLIP_EXE, "--headless", "--store", store.c_str(), "--script", script.c_str(),
              "--telemetry", telemetry.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Telemetry writes one line per second of game time: wait for the line a second after money
    // first shows.
    double cashedAt = -1.0, money = 0.0;
    bool killed = false;
    for (int tries = 0; tries < 6000 && !killed; ++tries) {
        std::ifstream in(telemetry);
        std::string line;
        while (std::getline(in, line)) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.contains("driftMoney")) continue;
            const double t = j.value("time", 0.0);
            if (cashedAt < 0.0 && j["driftMoney"].get<double>() > 0.0) {
                cashedAt = t;
                money = j["driftMoney"].get<double>();
            }
            if (cashedAt >= 0.0 && t >= cashedAt + 1.0) {
                kill(child, SIGKILL);
                killed = true;
                break;
            }
        }
        if (!killed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int status = 0;
    if (!killed) kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ASSERT_TRUE(killed) << "no drift was cashed in";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_GT(money, 10.0);
    EXPECT_EQ(StoredMoney(store), 571 + static_cast<int>(std::trunc(money)));
    std::filesystem::remove_all(dir);
}

// The real game process, stopped by SIGTERM while it idles headless: it exits by itself, says
// why in its log and closes the store (SQLite folds the journal back into the file and removes
// it only when the last connection closes cleanly).
TEST(MoneyProcess, SigtermEndsAHeadlessRunCleanly) {
    char dirTemplate[] = "/tmp/sideslip-term-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const std::string store = dir + "/store.db";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        freopen("/dev/null", "w", stderr);
        execl(SIDESLIP_EXE, SIDESLIP_EXE, "--headless", "--store", store.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Whatever fails below, no game is left running.
    struct Reaper {
        pid_t pid;
        int status = 0;
        bool done = false;
        ~Reaper() {
            if (done) return;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    } reaper{child};
    // Running once the store is open and the start scene has written its first-run defaults.
    for (int i = 0; i < 1000 && !std::filesystem::exists(store + "-wal"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(std::filesystem::exists(store + "-wal"));
    kill(child, SIGTERM);
    for (int i = 0; i < 1000 && !reaper.done; ++i) {
        reaper.done = waitpid(child, &reaper.status, WNOHANG) == child;
        if (!reaper.done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(reaper.done) << "the game did not stop within 10 s of SIGTERM";
    const int status = reaper.status;
    EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by a quit";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_FALSE(std::filesystem::exists(store + "-wal")) << "the store was not closed";
    std::ifstream log(dir + "/sideslip.log");
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("Stopping on SIGTERM"), std::string::npos) << text;
    std::filesystem::remove_all(dir);
}

namespace {

struct GameRun {
    int status = -1;  // exit status, -1 when it did not exit
    std::string output;
};

// Runs the game executable with args to its end, standard error and output captured.
GameRun RunGame(const std::vector<std::string>& args) {
    int fds[2];
    GameRun run;
    if (pipe(fds) != 0) return run;
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        std::vector<char*> argv{const_cast<char*>(SIDESLIP_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SIDESLIP_EXE, argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// A store the game cannot use safely ends the run with status 3 and says why; the path is left
// exactly as it was.
TEST(MoneyProcess, TheGameRefusesAStoreItCannotUseAndLeavesItAsItIs) {
    char dirTemplate[] = "/tmp/sideslip-refuse-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const std::string folder = dir + "/folder", fifo = dir + "/fifo";
    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/keep.txt") << "the player's file";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {{folder, "is a directory"}, {fifo, "is a FIFO"}, {"", "no store path"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GameRun run = RunGame({"--headless", "--frames", "5", "--store", c.path});
        EXPECT_EQ(run.status, 3);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        if (!c.path.empty()) {
            EXPECT_NE(run.output.find("left as it is"), std::string::npos) << run.output;
        }
    }
    EXPECT_EQ(Bytes(folder + "/keep.txt"), "the player's file");
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        entries += e.path().filename() != "" ? 1 : 0;
    EXPECT_EQ(entries, 2u) << "nothing created or moved beside them";
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // A second game on the store of a running one.
    const std::string store = dir + "/store.db", idle = dir + "/idle.txt";
    std::ofstream(idle) << "wait 100000\n";
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        freopen("/dev/null", "w", stderr);
        execl(SIDESLIP_EXE, SIDESLIP_EXE, "--headless", "--store", store.c_str(), "--script", idle.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 500 && !std::filesystem::exists(store + "-wal"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string before = Bytes(store);
    GameRun second = RunGame({"--headless", "--frames", "5", "--store", store});
    EXPECT_EQ(second.status, 3);
    EXPECT_NE(second.output.find("in use by another game process"), std::string::npos) << second.output;
    EXPECT_EQ(Bytes(store), before);
    kill(first, SIGTERM);
    int status = 0;
    waitpid(first, &status, 0);
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().string().find(".corrupt-"), std::string::npos) << e.path();
    std::filesystem::remove_all(dir);
}
