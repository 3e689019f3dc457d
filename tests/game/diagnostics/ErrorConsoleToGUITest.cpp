/*
 * Tests the in-game log console and the small frame rate display. Messages reach the console
 * through HandleLog directly, or through eng::Log while the component is enabled. Equal text of
 * the same kind folds into one entry with a count, new entries go to the front, and the oldest is
 * dropped beyond 100. Further tests let a routine throw and a check fail to see how they arrive,
 * and use a second thread to log while the main one clears or draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/diagnostics/ConsoleGUIDisplay.h"
#include "game/diagnostics/ErrorConsoleToGUI.h"

using game::ErrorConsoleToGUI;
using LogType = ErrorConsoleToGUI::LogType;

namespace {

// The console listens to the log as soon as it is added, so the tests log without running a frame
// first.
struct ConsoleFixture : ::testing::Test {
    eng::Engine engine;
    ErrorConsoleToGUI* console = nullptr;
    void SetUp() override {
        eng::Log::SetEcho(false);
        console = engine.CreateObject("Console")->AddComponent<ErrorConsoleToGUI>();
    }
    void TearDown() override { eng::Log::SetEcho(true); }
    // Keys join the kind's name and the text with a colon, as in "Warning:Wheel collider missing".
    bool HasKey(const std::string& key) {
        auto keys = console->logDictKeys();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
};

}  // namespace

TEST_F(ConsoleFixture, RepeatsFoldIntoOneEntryThatKeepsItsPlace) {
    console->HandleLog("first", "", LogType::Log);
    for (int i = 0; i < 1000; ++i) console->HandleLog("Wheel collider missing", "", LogType::Warning);
    console->HandleLog("last", "", LogType::Log);
    auto list = console->logList();
    ASSERT_EQ(list.size(), 3u);
    // The newest entry is at index 0. The warning repeated 1000 times stays between the other two,
    // where its first message put it.
    EXPECT_EQ(list[0].message, "last");
    EXPECT_EQ(list[1].message, "Wheel collider missing");
    EXPECT_EQ(list[1].count, 1000);
    EXPECT_EQ(list[2].message, "first");
    // The same text of another kind is another entry.
    console->HandleLog("Wheel collider missing", "", LogType::Error);
    EXPECT_EQ(console->entryCount(), 4);
    EXPECT_TRUE(HasKey("Warning:Wheel collider missing"));
    EXPECT_TRUE(HasKey("Error:Wheel collider missing"));
}

TEST_F(ConsoleFixture, TheHundredAndFirstMessageDropsTheOldest) {
    // The <= sends 101 messages, 0 to 100, one more than fits.
    for (int i = 0; i <= ErrorConsoleToGUI::MAX_LOGS; ++i)
        console->HandleLog("message " + std::to_string(i), "", LogType::Log);
    auto list = console->logList();
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front().message, "message 100");
    EXPECT_EQ(list.back().message, "message 1");
    // The key has to go together with the entry; a key left behind would make a repeat look like a
    // message that is still listed.
    EXPECT_FALSE(HasKey("Log:message 0"));
    EXPECT_EQ(console->logDictKeys().size(), 100u);
    // Logged again, the dropped message starts over at the front.
    console->HandleLog("message 0", "", LogType::Log);
    list = console->logList();
    EXPECT_EQ(list.front().message, "message 0");
    EXPECT_EQ(list.front().count, 1);
    // Taking message 0 back in pushed out message 1, so 2 is now the oldest.
    EXPECT_EQ(list.back().message, "message 2");
}

TEST_F(ConsoleFixture, FiltersPassTheirKinds) {
    struct Case {
        // No value means no filter. The Error filter also lets exceptions and asserts through,
        // while the other kinds match only themselves.
        std::optional<LogType> filter;
        LogType type;
        bool passes;
    };
    const Case cases[] = {
        {std::nullopt, LogType::Warning, true},    {std::nullopt, LogType::Exception, true},
        {LogType::Error, LogType::Error, true},    {LogType::Error, LogType::Exception, true},
        {LogType::Error, LogType::Assert, true},   {LogType::Error, LogType::Warning, false},
        {LogType::Error, LogType::Log, false},     {LogType::Warning, LogType::Warning, true},
        {LogType::Warning, LogType::Error, false}, {LogType::Log, LogType::Log, true},
        {LogType::Log, LogType::Warning, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorConsoleToGUI::PassesFilter(c.type, c.filter), c.passes)
            << "filter " << (c.filter ? ErrorConsoleToGUI::TypeName(*c.filter) : "all") << " type "
            << ErrorConsoleToGUI::TypeName(c.type);
    }
}

TEST_F(ConsoleFixture, FormattedMessagesCarryKindPrefixAndColour) {
    struct Case {
        LogType type;
        const char* expected;
    };
    // Asserts and exceptions share the prefix and colour of errors. Tags inside the message, here
    // <b>, pass through unchanged.
    const Case cases[] = {
        {LogType::Warning, "<color=#FFC74C>[W] WARNING: speed <b>high</b></color>"},
        {LogType::Log, "<color=#FFFFFF>[L] LOG: speed <b>high</b></color>"},
        {LogType::Error, "<color=#FF4C4C>[E] ERROR: speed <b>high</b></color>"},
        {LogType::Assert, "<color=#FF4C4C>[E] ERROR: speed <b>high</b></color>"},
        {LogType::Exception, "<color=#FF4C4C>[E] ERROR: speed <b>high</b></color>"},
    };
    for (const Case& c : cases) {
        ErrorConsoleToGUI::CollapsedLog e("speed <b>high</b>", "", c.type);
        EXPECT_EQ(e.formattedMessage, c.expected);
        EXPECT_EQ(e.count, 1);
        EXPECT_FALSE(e.isExpanded);
    }
}

TEST_F(ConsoleFixture, CollectsTheGameLogWhileEnabledOnly) {
    eng::Log::Warning("brakes hot");
    eng::Log::Error("no ground");
    eng::Log::Info("loaded");
    auto list = console->logList();
    ASSERT_EQ(list.size(), 3u);
    // The list runs from newest to oldest, the reverse of the order logged above.
    EXPECT_EQ(list[0].type, LogType::Log);
    EXPECT_EQ(list[1].type, LogType::Error);
    EXPECT_EQ(list[2].type, LogType::Warning);
    console->SetEnabled(false);
    eng::Log::Warning("while off");
    EXPECT_EQ(console->entryCount(), 3);
    console->SetEnabled(true);
    eng::Log::Warning("brakes hot");
    // The entry survived the time switched off and the repeat folds into it. A count of 3 would
    // mean that enabling again had subscribed the console twice.
    EXPECT_EQ(console->logList()[2].count, 2);
}

TEST_F(ConsoleFixture, ClearingWhileAnotherThreadLogsLosesNothingLoggedAfter) {
    // The index of the last message fully handed over, so -1 before the first. The main thread
    // waits for it to pass 500 before clearing.
    std::atomic<int> done{-1};
    std::atomic<bool> stop{false};
    // Large enough to let the writer run on freely; the test lowers it after the clear to give the
    // loop an end.
    std::atomic<int> target{1 << 30};
    std::thread writer([&] {
        for (int i = 0; !stop && i < target; ++i) {
            console->HandleLog("tick " + std::to_string(i), "", LogType::Log);
            done = i;
        }
    });
    while (done < 500) std::this_thread::yield();
    console->ClearLogs();
    // Every message the writer starts after this point must survive.
    int after = done.load() + 1;
    target = after + 60;  // stays below the 100 kept entries
    writer.join();
    auto list = console->logList();
    ASSERT_LE(list.size(), 100u);
    // The message numbered after may already be on its way when done is read, so the check starts
    // one later. The writer stops short of target, which makes after + 59 the last one expected.
    for (int i = after + 1; i < after + 60; ++i) {
        std::string m = "tick " + std::to_string(i);
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.message == m; }))
            << m;
    }
    // Nothing from well before the clear is left.
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](const auto& e) { return e.message == "tick 10"; }));
}

TEST(ConsoleGUIDisplayTest, AveragesOverHalfASecondAndKeepsTheFrameTimeWhenPaused) {
    eng::Engine engine;
    auto* d = engine.CreateObject("Fps")->AddComponent<game::ConsoleGUIDisplay>();
    // 40 frames of 0.02 s make 0.8 s, enough for at least one full half-second average.
    for (int i = 0; i < 40; ++i) engine.Frame(1.0f / 50.0f);
    EXPECT_NEAR(d->fps, 50.0f, 0.01f);
    EXPECT_NEAR(d->ms, 20.0f, 0.01f);
    EXPECT_EQ(d->DisplayText(), "50.00 FPS | 20.00 MS");
    // Pause right after an average was taken, so the next one holds only paused frames.
    while (d->frames != 0) engine.Frame(1.0f / 50.0f);
    engine.time.timeScale = 0.0f;
    // With the time scale at 0 the frame rate reads 0, but the milliseconds still come from the
    // real frame length. 60 frames last 1.2 s, so an average made up only of paused frames is
    // complete by the end.
    for (int i = 0; i < 60; ++i) engine.Frame(1.0f / 50.0f);
    EXPECT_EQ(d->DisplayText(), "0.00 FPS | 20.00 MS");
}

namespace {

// A routine that fails on its second frame, as a missing piece of data would make it.
class FailingRoutine : public eng::Component {
  public:
    void OnStart() override { StartRoutine(Run()); }

  private:
    // Throwing after the co_await makes the exception surface when the engine resumes the routine
    // in a later frame, not inside OnStart.
    eng::Routine Run() {
        co_await eng::NextFrame();
        throw std::runtime_error("lap table missing");
    }
};

// Returns the first entry whose text contains part, or null. The pointer leads into the list
// passed in, so that list must outlive its use. Matching a part is needed because a thrown
// exception arrives with its type name in the message as well.
const ErrorConsoleToGUI::CollapsedLog* FindEntry(const std::vector<ErrorConsoleToGUI::CollapsedLog>& list,
                                                 const std::string& part) {
    for (const auto& e : list) {
        if (e.message.find(part) != std::string::npos) return &e;
    }
    return nullptr;
}

}  // namespace

TEST_F(ConsoleFixture, ARoutineThatThrowsArrivesAsAnExceptionWithItsTypeAndStackTrace) {
    engine.CreateObject("Lap Timer")->AddComponent<FailingRoutine>();
    // Leaves room for the start and for the second frame, in which the routine throws.
    for (int i = 0; i < 4; ++i) engine.Frame(1.0f / 60.0f);
    const auto list = console->logList();
    const auto* e = FindEntry(list, "lap table missing");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, LogType::Exception);
    EXPECT_NE(e->message.find("std::runtime_error"), std::string::npos) << e->message;
    EXPECT_GE(std::count(e->stackTrace.begin(), e->stackTrace.end(), '\n'), 3) << e->stackTrace;
    EXPECT_TRUE(ErrorConsoleToGUI::PassesFilter(e->type, LogType::Error));
}

TEST_F(ConsoleFixture, AFailedCheckArrivesAsAnAssertWithItsStackTrace) {
    eng::Log::Check(false, "four wheels expected");
    const auto list = console->logList();
    const auto* e = FindEntry(list, "four wheels expected");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, LogType::Assert);
    EXPECT_FALSE(e->stackTrace.empty());
    // Expanding the entry is what shows the trace; it flips under the lock by key.
    console->ToggleExpanded(LogType::Assert, "four wheels expected");
    // The list is fetched again because the one above was taken before the toggle and still shows
    // the entry collapsed.
    EXPECT_TRUE(FindEntry(console->logList(), "four wheels expected")->isExpanded);
}

// Run this one under the thread sanitizer to see the drawing pass never reads an entry that
// another thread is changing (outside an overlay frame the drawing calls do nothing, but the
// pass still reads every entry it would draw).
TEST_F(ConsoleFixture, DrawingWhileAnotherThreadLogsReadsOnlyCopies) {
    // The panel must be open for the drawing pass to go through the entries.
    console->showLogsPanel = true;
    constexpr int LOGGED = 20000;
    std::thread writer([&] {
        for (int i = 0; i < LOGGED; ++i) {
            console->HandleLog("skid", "trace", LogType::Warning);
            // i is a multiple of 50 here, so i % 60 takes only the values 0, 10, 20, 30, 40 and
            // 50. With "skid" that makes seven entries, far below the 100 kept, so "skid" is never
            // dropped and its count can be checked exactly.
            if (i % 50 == 0) console->HandleLog("distinct " + std::to_string(i % 60), "", LogType::Log);
        }
    });
    for (int i = 0; i < 3000; ++i) {
        console->OnGui();
        // Toggling now and then lets the pass meet the entry both collapsed and expanded, and
        // changes it from this thread while the writer counts it up.
        if (i % 100 == 0) console->ToggleExpanded(LogType::Warning, "skid");
    }
    writer.join();
    const auto list = console->logList();
    const auto* e = FindEntry(list, "skid");
    ASSERT_NE(e, nullptr);
    // An exact match shows that no repeat was lost between the threads.
    EXPECT_EQ(e->count, LOGGED);
}
