// Where the game's messages go: warnings and errors always reach the log file, also when the
// start scene has switched output off; the file keeps the previous run and stays bounded;
// failed checks and caught exceptions carry their kind and a stack trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace fs = std::filesystem;
using eng::Log;
using eng::LogLevel;

namespace {

// A file that cannot be opened gives an empty string here, not an error. A check that some text is
// absent would then pass on a missing file, so it proves something only beside one that finds
// other text.
std::string Read(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class LogTest : public ::testing::Test {
  protected:
    // Log's settings are static and shared by the whole process, so each change made here or in a
    // test is undone in TearDown. The process id in the folder name keeps test programs running at
    // the same time out of each other's files.
    void SetUp() override {
        Log::SetEcho(false);
        folder_ = fs::temp_directory_path() / ("sideslip-log-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        path_ = (folder_ / "sideslip.log").string();
    }
    void TearDown() override {
        // The log has to let go of its file before the folder is removed. This also runs after a
        // failed ASSERT, when the test's own CloseFile was skipped.
        Log::CloseFile();
        Log::SetEnabled(true);
        Log::SetEcho(true);
        fs::remove_all(folder_);
    }
    fs::path folder_;
    std::string path_;
};

struct Entry {
    LogLevel level;
    std::string message, stack;
};

// Records what listeners receive for as long as it lives. The callback holds this object's
// address, so the object must stay in place, and the destructor unregisters it before the entries
// go away.
class Collector {
  public:
    Collector() {
        id_ = Log::AddListener([this](LogLevel l, const std::string& m, const std::string& s) {
            std::lock_guard lock(mutex_);
            entries_.push_back({l, m, s});
        });
    }
    ~Collector() { Log::RemoveListener(id_); }
    std::vector<Entry> entries() {
        // The copy is made under the same lock the callback takes, so a message logged from
        // another thread cannot change the vector meanwhile.
        std::lock_guard lock(mutex_);
        return entries_;
    }

  private:
    int id_;
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace

TEST_F(LogTest, WarningsAndErrorsReachTheFileEvenWithOutputSwitchedOff) {
    std::string error;
    ASSERT_TRUE(Log::OpenFile(path_, error)) << error;
    Collector collector;
    Log::SetEnabled(false);  // what the start scene does outside development runs
    Log::Info("an info line");
    Log::Warning("a warning line");
    Log::Error("an error line");
    Log::CloseFile();
    const std::string text = Read(path_);
    EXPECT_EQ(text.find("an info line"), std::string::npos);
    EXPECT_NE(text.find("[Warning] a warning line"), std::string::npos) << text;
    EXPECT_NE(text.find("[Error] an error line"), std::string::npos) << text;
    // With output off, only the error reaches the listeners (and standard error).
    const std::vector<Entry> seen = collector.entries();
    // Stops the test here on a wrong count, since seen[0] would be out of range on an empty list.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, "an error line");
}

TEST_F(LogTest, ThePreviousRunsFileIsKeptAndTheFileStaysBounded) {
    std::string error;
    ASSERT_TRUE(Log::OpenFile(path_, error, 4096)) << error;
    Log::Warning("first run");
    // Opening the same path again, with the first file still open, is what starts the second run:
    // the old content moves to the name ending in .1.
    ASSERT_TRUE(Log::OpenFile(path_, error, 4096)) << error;
    // Each message has at least 18 characters, so the loop offers more than 18,000 bytes against a
    // limit of 4096.
    for (int i = 0; i < 1000; ++i) Log::Warning("second run, line " + std::to_string(i));
    Log::CloseFile();
    EXPECT_NE(Read(path_ + ".1").find("first run"), std::string::npos);
    const std::string text = Read(path_);
    EXPECT_EQ(text.find("first run"), std::string::npos);
    EXPECT_NE(text.find("second run, line 0"), std::string::npos);
    // The 100 bytes above the limit leave room for the closing note that the file is full.
    EXPECT_LE(fs::file_size(path_), 4096u + 100u);
    EXPECT_NE(text.find("log file full"), std::string::npos);
}

TEST_F(LogTest, AFolderThatCannotBeWrittenIsReportedNotFatal) {
    std::string error;
    EXPECT_FALSE(Log::OpenFile((folder_ / "no" / "such" / "folder" / "x.log").string(), error));
    EXPECT_NE(error.find("x.log"), std::string::npos) << error;
    Log::Error("still fine");  // no file: nothing breaks
}

TEST_F(LogTest, AFailedCheckArrivesAsAnAssertWithTheCallersStack) {
    std::string error;
    ASSERT_TRUE(Log::OpenFile(path_, error)) << error;
    Collector collector;
    // Check hands its condition back, and a true one logs nothing; that is why a single entry is
    // expected below.
    EXPECT_TRUE(Log::Check(true, "holds"));
    EXPECT_FALSE(Log::Check(false, "wheel count is four"));
    const std::vector<Entry> seen = collector.entries();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].level, LogLevel::Assert);
    EXPECT_EQ(seen[0].message, "wheel count is four");
    // Several frames, one a line: the test body, the test framework, main.
    EXPECT_GE(std::count(seen[0].stack.begin(), seen[0].stack.end(), '\n'), 3) << seen[0].stack;
    Log::CloseFile();
    const std::string text = Read(path_);
    EXPECT_NE(text.find("[Assert] wheel count is four"), std::string::npos) << text;
    EXPECT_GT(text.size(), seen[0].message.size() + seen[0].stack.size()) << "the trace is in the file too";
}

TEST_F(LogTest, ACaughtExceptionIsDescribedByItsType) {
    // Throws a copy of its argument and returns the caught exception as a pointer. Being generic,
    // it takes class types and plain values alike.
    auto thrown = [](auto ex) {
        try {
            throw ex;
        } catch (...) {
            return std::current_exception();
        }
    };
    EXPECT_EQ(Log::DescribeException(thrown(std::runtime_error("boom"))), "std::runtime_error: boom");
    // An int carries no message, so the type name stands alone, without the colon and text a
    // std::exception gets.
    EXPECT_EQ(Log::DescribeException(thrown(42)), "int");
    EXPECT_TRUE(Log::IsError(LogLevel::Exception));
    EXPECT_TRUE(Log::IsError(LogLevel::Assert));
    EXPECT_FALSE(Log::IsError(LogLevel::Warning));
}
