// Read-modify-write of money and counters: AddInt reads the file, not the cache, so another
// process's writes are added to and never overwritten; unreadable values are kept aside.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "engine/store/Store.h"
#include "tests/engine/store/StoreTestSupport.h"

namespace {

using namespace storetest;

struct AddCase {
    const char* what;
    std::optional<int> start;  // empty: the key is absent
    int delta;
    int minimum;
    bool done;
    int after;
};

TEST(StoreMoneyTest, AddIntAddsSpendsOnlyWhatIsHeldAndSaturates) {
    const AddCase cases[] = {
        {"first run money on an absent key", std::nullopt, 571, INT_MIN, true, 571},
        {"a drift paid", 571, 69, INT_MIN, true, 640},
        {"a car too dear", 1200, -2300, 0, false, 1200},
        {"spending everything", 2300, -2300, 0, true, 0},
        {"spending from nothing", std::nullopt, -1, 0, false, 0},
        {"a credit beyond the int range", INT_MAX - 5, 100, INT_MIN, true, INT_MAX},
        {"no floor given", 10, -30, INT_MIN, true, -20},
        {"below the int range", INT_MIN + 1, -5, INT_MIN, false, INT_MIN + 1},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File("store.db");
        {
            auto store = Store::Open(path);
            if (c.start) store->SetInt("CashMoney", *c.start);
            Store::IntChange change = store->AddInt("CashMoney", c.delta, c.minimum);
            EXPECT_EQ(change.done, c.done);
            EXPECT_EQ(change.before, c.start.value_or(0));
            EXPECT_EQ(change.after, c.after);
            EXPECT_EQ(store->GetInt("CashMoney"), c.after);
        }
        RawDb raw(path);
        const std::optional<std::string> stored = raw.Text("SELECT value FROM prefs WHERE key = 'CashMoney'");
        if (!c.start && !c.done)
            EXPECT_FALSE(stored) << "a refused spend writes nothing";
        else
            EXPECT_EQ(stored, std::to_string(c.after));
    }
}

TEST(StoreMoneyTest, AnotherConnectionsWritesAreAddedToNeverOverwritten) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    auto store = Store::Open(path);
    store->SetInt("CashMoney", 5000);
    store->SetInt("Vehicle", 1);
    RawDb outside(path);
    outside.Exec("UPDATE prefs SET value = 10000 WHERE key = 'CashMoney'");

    Store::IntChange purchase = store->AddInt("CashMoney", -2300, 0);
    EXPECT_TRUE(purchase.done);
    EXPECT_EQ(purchase.before, 10000);
    EXPECT_EQ(outside.Text("SELECT value FROM prefs WHERE key = 'CashMoney'"), "7700");
    EXPECT_EQ(store->GetInt("CashMoney"), 7700);

    // A plain write of the value the cache already held must still reach the file.
    outside.Exec("UPDATE prefs SET value = 5 WHERE key = 'Vehicle'");
    store->SetInt("Vehicle", 1);
    EXPECT_EQ(outside.Text("SELECT value FROM prefs WHERE key = 'Vehicle'"), "1");

    // A transaction's body reads what the file holds once it has the write lock.
    outside.Exec("INSERT INTO prefs VALUES('AdWatchCount', 'int', 4)");
    store->Transaction([&] { store->SetInt("AdWatchCount", store->GetInt("AdWatchCount") + 1); });
    EXPECT_EQ(outside.Text("SELECT value FROM prefs WHERE key = 'AdWatchCount'"), "5");

    // Refresh brings outside writes into plain reads.
    outside.Exec("UPDATE prefs SET value = 9 WHERE key = 'CashMoney'");
    EXPECT_EQ(store->GetInt("CashMoney"), 7700);
    store->Refresh();
    EXPECT_EQ(store->GetInt("CashMoney"), 9);
}

// The game and an outside tool paying into one store at the same time: every payment lands.
TEST(StoreMoneyTest, AnOutsideProcessAddingConcurrentlyLosesNothing) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    auto store = Store::Open(path);
    store->SetInt("CashMoney", 571);
    constexpr int PAYMENTS = 150;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        int failed = sqlite3_open(path.c_str(), &db) == SQLITE_OK ? 0 : PAYMENTS;
        sqlite3_busy_timeout(db, 5000);
        for (int i = 0; i < PAYMENTS && failed == 0; ++i)
            if (sqlite3_exec(
                    db,
                    "BEGIN IMMEDIATE; UPDATE prefs SET value = value + 7500 WHERE key = 'CashMoney'; "
                    "COMMIT",
                    nullptr, nullptr, nullptr) != SQLITE_OK)
                ++failed;
        sqlite3_close(db);
        _exit(failed == 0 ? 0 : 1);
    }
    int failed = 0;
    for (int i = 0; i < PAYMENTS; ++i)
        if (!store->AddInt("CashMoney", 69).done) ++failed;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the outside process lost payments";
    EXPECT_EQ(failed, 0);
    store->Refresh();
    EXPECT_EQ(store->GetInt("CashMoney"), 571 + PAYMENTS * (7500 + 69));
}

struct UnreadableCase {
    const char* what;
    const char* row;  // SQL values of the CashMoney row
    const char* raw;  // its text as logged and backed up
};

TEST(StoreMoneyTest, UnreadableMoneyIsLoggedAndBackedUpBeforeItIsOverwritten) {
    const UnreadableCase cases[] = {
        {"text under an int", "'CashMoney', 'int', 'abc'", "abc"},
        {"an int beyond 32 bits", "'CashMoney', 'int', 99999999999", "99999999999"},
        {"a string row", "'CashMoney', 'string', 'abc'", "abc"},
    };
    for (const UnreadableCase& c : cases) {
        for (bool throughAdd : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (throughAdd ? ", credited" : ", overwritten"));
            TempDir dir;
            const std::string path = dir.File("store.db");
            {
                RawDb raw(path);
                raw.Exec(SCHEMA_SQL);
                raw.Exec(std::string("INSERT INTO prefs VALUES(") + c.row + ")");
            }
            LogCapture log;
            {
                auto store = Store::Open(path);
                if (throughAdd) {
                    Store::IntChange change = store->AddInt("CashMoney", 69);
                    EXPECT_TRUE(change.done);
                    EXPECT_EQ(change.before, 0);
                } else {
                    store->SetInt("CashMoney", 69);
                }
                EXPECT_EQ(store->GetString("CashMoney Backup"), c.raw);
                EXPECT_EQ(store->GetInt("CashMoney"), 69);
            }
            EXPECT_GE(log.Count(eng::LogLevel::Error, std::string("'") + c.raw + "'") +
                          log.Count(eng::LogLevel::Warning, std::string("'") + c.raw + "'"),
                      1);
            RawDb raw(path);
            EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'CashMoney Backup'"), c.raw);
            EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'CashMoney'"), "69");
        }
    }
}

TEST(StoreMoneyTest, AddIntInsideATransactionCommitsOrRollsBackWithIt) {
    TempDir dir;
    auto store = Store::Open(dir.File("store.db"));
    store->SetInt("CashMoney", 1000);
    store->Transaction([&] {
        EXPECT_TRUE(store->AddInt("CashMoney", -300, 0).done);
        store->SetInt("Lock Vehicle 1", 1);
    });
    EXPECT_EQ(store->GetInt("CashMoney"), 700);
    EXPECT_THROW(store->Transaction([&] {
        store->AddInt("CashMoney", -300, 0);
        throw std::runtime_error("purchase abandoned");
    }),
                 std::runtime_error);
    EXPECT_EQ(store->GetInt("CashMoney"), 700);
    EXPECT_EQ(RawDb(store->Path()).Text("SELECT value FROM prefs WHERE key = 'CashMoney'"), "700");
}

}  // namespace
