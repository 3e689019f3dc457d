/*
 * Runs the launch report over a real TLS connection to a local server and checks what is sent,
 * what is logged and what the store remembers. A launch makes a new engine on the same store file,
 * puts the server's address into the settings and adds the sender; frames then run until the
 * sender marks its request as done. The stored flag "hasSentBefore" ties launches together: an
 * accepted answer sets it, and the next report then counts as a reopen. The last test covers the
 * helpers that build the address, shorten an answer for the log and recognise https.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/HttpRequest.h"
#include "engine/store/Store.h"
#include "game/report/DeviceDataSender.h"
#include "tests/support/TlsTestServer.h"

namespace {

using testing_support::TlsTestServer;

struct DeviceReportFixture : ::testing::Test {
    std::string dir;
    std::string certPath;
    // Collects across all launches of a test, so a test that looks for a message an earlier launch
    // may have logged has to clear it first.
    std::vector<std::pair<eng::LogLevel, std::string>> logs;
    int logId = -1;
    std::unique_ptr<eng::Engine> engine;

    void SetUp() override {
        // The process id and the test name keep the directory apart from those of other tests and
        // of test processes running at the same time.
        dir = (std::filesystem::temp_directory_path() /
               ("sideslip-report-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::create_directories(dir);
        certPath = dir + "/cert.pem";
        eng::Log::SetEcho(false);
        // The listener captures this fixture, so it has to be removed before the fixture goes
        // away.
        logId = eng::Log::AddListener([this](eng::LogLevel level, const std::string& m, const std::string&) {
            logs.emplace_back(level, m);
        });
    }
    // The order matters: the engine goes first because it holds the store file open and may still
    // log, then the listener, and the directory last, once nothing uses it.
    void TearDown() override {
        engine.reset();
        eng::Log::RemoveListener(logId);
        eng::Log::SetEcho(true);
        std::filesystem::remove_all(dir);
    }

    // One start of the scene that holds the sender, on the same store file each time.
    game::DeviceDataSender& Launch(const std::string& webUrl, float totalTimeout = 5.0f,
                                   bool trustServer = true) {
        engine.reset();  // one game at a time owns the store file
        engine = std::make_unique<eng::Engine>();
        engine->SetStore(eng::Store::Open(dir + "/store.db"));
        // Settings and timeouts are in place before the first frame, as Launch itself runs none.
        engine->application.settings["webUrl"] = webUrl;
        // Without this setting the server's certificate cannot be verified and the request fails,
        // which one test relies on.
        if (trustServer) engine->application.settings["webCaFile"] = certPath;
        auto* sender = engine->CreateObject("Report")->AddComponent<game::DeviceDataSender>();
        sender->totalTimeout = totalTimeout;
        sender->connectTimeout = 2.0f;
        return *sender;
    }

    // Runs frames until the report has its outcome; returns the longest single frame in seconds.
    double RunUntilDone(game::DeviceDataSender& sender, double limitSeconds = 20.0) {
        using Clock = std::chrono::steady_clock;
        // The limit is measured in real time, because the answer arrives in real time however many
        // frames have run.
        const auto start = Clock::now();
        double longest = 0.0;
        // Also ends at the limit with the request still open, so a test that needs an outcome
        // asserts requestDone afterwards.
        while (!sender.requestDone &&
               std::chrono::duration<double>(Clock::now() - start).count() < limitSeconds) {
            const auto t0 = Clock::now();
            engine->Frame(1.0f / 60.0f);
            // Covers the Frame call alone; the sleep below stays out of the measured time.
            longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t0).count());
            // Gives the request time to proceed instead of spinning through thousands of frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return longest;
    }

    // A key that was never written reads as 0, the same as no accepted report.
    int StoredFlag() { return engine->store().GetInt("hasSentBefore"); }
    bool Logged(eng::LogLevel level, const std::string& start) const {
        for (const auto& [l, m] : logs) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test: "POST Error: " fits whatever reason follows it.
            if (l == level && m.rfind(start, 0) == 0) return true;
        }
        return false;
    }
};

}  // namespace

// Two launches share one store file. The first is accepted and sets the flag, so the second
// reports a first_open_count of 0 and is_reopen true.
TEST_F(DeviceReportFixture, AcceptedReportSetsTheFlagOnceAndTheNextLaunchIsAReopen) {
    // Must exist before the launch, which needs its address and its certificate.
    TlsTestServer server(TlsTestServer::Mode::Ok, certPath);
    auto& first = Launch(server.BaseUrl());
    RunUntilDone(first);
    ASSERT_TRUE(first.requestDone);
    EXPECT_TRUE(first.lastSucceeded);
    EXPECT_EQ(StoredFlag(), 1);
    EXPECT_TRUE(Logged(eng::LogLevel::Info, "Successful: stored"));

    auto& second = Launch(server.BaseUrl());
    // Checked before any frame has run: the sender already knows from the store that an earlier
    // report went through.
    EXPECT_TRUE(second.hasSentBefore);
    RunUntilDone(second);
    EXPECT_EQ(StoredFlag(), 1);

    const auto bodies = server.Bodies();
    // Stops the test on any other count, as the lines below index both bodies.
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(server.RequestLines()[0], "POST /wp-content/themes/highlight/first_time_user.php HTTP/1.1");
    EXPECT_NE(server.Headers()[0].find("Content-Type: application/json"), std::string::npos);
    // Seven members, in the record's order.
    const auto j1 = nlohmann::ordered_json::parse(bodies[0]);
    std::vector<std::string> keys;
    for (const auto& item : j1.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"date", "first_open_count", "device_id", "api_version",
                                              "is_reopen", "company_name", "product_name"}));
    EXPECT_EQ(j1["first_open_count"], 1);
    EXPECT_EQ(j1["is_reopen"], false);
    EXPECT_EQ(j1["api_version"], "Unknown");
    EXPECT_EQ(j1["date"].get<std::string>().size(), 10u);
    const auto j2 = nlohmann::json::parse(bodies[1]);
    EXPECT_EQ(j2["first_open_count"], 0);
    EXPECT_EQ(j2["is_reopen"], true);
}

// Goes through an error status, an unverified certificate and a port without a server. The store
// file stays the same throughout, so a flag set by any of them would show in the later checks.
TEST_F(DeviceReportFixture, AnErrorAnswerOrNoServerLeavesTheFlagUnset) {
    {
        TlsTestServer server(TlsTestServer::Mode::ServerError, certPath);
        auto& sender = Launch(server.BaseUrl());
        RunUntilDone(sender);
        ASSERT_TRUE(sender.requestDone);
        EXPECT_FALSE(sender.lastSucceeded);
        EXPECT_EQ(StoredFlag(), 0);
        EXPECT_TRUE(Logged(eng::LogLevel::Error, "POST Error: HTTP 500"));
    }
    {
        // A certificate nobody vouches for is refused: nothing reaches the server.
        TlsTestServer server(TlsTestServer::Mode::Ok, certPath);
        auto& sender = Launch(server.BaseUrl(), 5.0f, false);
        RunUntilDone(sender);
        ASSERT_TRUE(sender.requestDone);
        EXPECT_FALSE(sender.lastSucceeded);
        EXPECT_EQ(StoredFlag(), 0);
        EXPECT_TRUE(server.Bodies().empty());
    }
    // The first block has already logged a line that starts with "POST Error: ", which would
    // satisfy the check below on its own.
    logs.clear();
    auto& refused = Launch("https://localhost:" + std::to_string(TlsTestServer::UnusedPort()));
    RunUntilDone(refused);
    ASSERT_TRUE(refused.requestDone);
    EXPECT_EQ(StoredFlag(), 0);
    EXPECT_TRUE(Logged(eng::LogLevel::Error, "POST Error: "));
    // Still a first open next time.
    EXPECT_FALSE(Launch("").hasSentBefore);
}

TEST_F(DeviceReportFixture, ASilentServerTimesOutWithoutHoldingUpFrames) {
    TlsTestServer server(TlsTestServer::Mode::Silent, certPath);
    // The total limit of 1 s is shorter than the 2 s that Launch allows for connecting, so the
    // total limit is the one that ends the wait.
    auto& sender = Launch(server.BaseUrl(), 1.0f);
    const auto start = std::chrono::steady_clock::now();
    const double longestFrame = RunUntilDone(sender);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(sender.requestDone);
    EXPECT_GE(waited, 0.9);  // the timeout, not a quick failure, ended it
    // A frame that waited for the request would take close to the full second, far above this
    // bound.
    EXPECT_LT(longestFrame, 0.25);
    EXPECT_EQ(StoredFlag(), 0);
    EXPECT_TRUE(Logged(eng::LogLevel::Error, "POST Error: "));
}

// A working server is up the whole time, so an empty list of bodies means that nothing was sent
// and not that nobody was listening.
TEST_F(DeviceReportFixture, NoEndpointOrAPlainHttpEndpointSendsNothing) {
    TlsTestServer server(TlsTestServer::Mode::Ok, certPath);
    auto& none = Launch("");
    // Caps the wait at 1 s; the outcome is judged by the log line, and requestDone is not
    // asserted.
    RunUntilDone(none, 1.0);
    EXPECT_TRUE(Logged(eng::LogLevel::Info, "Device report: no endpoint is set"));
    // Aims at the running server's own port, so the scheme is what keeps the report back.
    auto& plain = Launch("http://localhost:" + std::to_string(server.port()));
    RunUntilDone(plain, 1.0);
    EXPECT_TRUE(Logged(eng::LogLevel::Warning, "Device report: the endpoint is not an https address"));
    EXPECT_TRUE(server.Bodies().empty());
    EXPECT_EQ(StoredFlag(), 0);
}

TEST(DeviceReport, EndpointAndLoggedAnswerAreBounded) {
    using game::DeviceDataSender;
    // The slash at the end of the base address is not doubled, and an address that already ends in
    // the path is returned unchanged.
    EXPECT_EQ(DeviceDataSender::EndpointFor("https://r.example/"),
              "https://r.example/wp-content/themes/highlight/first_time_user.php");
    EXPECT_EQ(
        DeviceDataSender::EndpointFor("https://r.example/wp-content/themes/highlight/first_time_user.php"),
        "https://r.example/wp-content/themes/highlight/first_time_user.php");
    struct Case {
        std::string bytes;
        size_t max;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"ok", 200, "ok"},
        {std::string(500, 'a'), 10, "aaaaaaaaaa..."},
        {"line\nnext\x01", 200, "line next?"},
        {"bad \xff\xfe bytes", 200, "bad ?? bytes"},
        {"Ba\xc5\x9f\xc4\xb1 ok", 200, "Ba\xc5\x9f\xc4\xb1 ok"},  // Turkish letters pass through
        {std::string("nul\0in", 6), 200, "nul?in"},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::PrintableExcerpt(c.bytes, c.max), c.shown) << c.bytes;
    // The scheme is matched without regard to case.
    for (const char* url : {"https://a", "HTTPS://a.b/c"}) EXPECT_TRUE(eng::IsHttpsUrl(url)) << url;
    for (const char* url : {"http://a", "https://", "https:///x", "ftp://a", "file:///etc/passwd", ""}) {
        EXPECT_FALSE(eng::IsHttpsUrl(url)) << url;
    }
}
