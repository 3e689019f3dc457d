#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <stdexcept>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/Store.h"
#include "tests/engine/store/StoreTestSupport.h"

namespace {

using namespace storetest;
using eng::Log;
using eng::LogLevel;
using eng::Store;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Types and absent keys

using Written = std::variant<std::monostate, int, float, std::string>;  // monostate: never written

struct TypeCase {
    const char* what;
    std::string key;
    Written value;
};

const std::vector<TypeCase>& TypeCases() {
    static const std::vector<TypeCase> cases = {
        {"absent key", "Never Written", std::monostate{}},
        {"int zero", "FrameRate", 0},
        {"int money", "CashMoney", 5711299},
        {"int negative", "Negative", -1},
        {"int max", "IntMax", INT_MAX},
        {"int min", "IntMin", INT_MIN},
        {"per-vehicle key", "Lock Vehicle 12", 1},
        {"float fraction", "Glossiness Vehicle 0", 0.9f},
        {"float negative", "Angle Vehicle 3", -123.25f},
        {"float negative zero", "Negative Zero", -0.0f},
        {"float tiny", "Tiny", FLT_MIN},
        {"float huge", "Huge", FLT_MAX},
        {"string empty", "Empty String", std::string()},
        {"string Turkish", "Greeting", std::string("Türkçe: ğ ş ı İ")},
        {"string with SQL", "Injection", std::string("'); DROP TABLE prefs; --")},
        {"string with NUL", "Nul", std::string("a\0b", 3)},
        {"string long", "Long", std::string(100000, 'x')},
        {"empty key", "", 42},
        {"key with quotes", "Key 'single' \"double\" ?1 %s", 7},
        {"non-Latin key", "ключ", 3.5f},
    };
    return cases;
}

void ExpectCase(const Store& store, const TypeCase& c) {
    SCOPED_TRACE(c.what);
    if (std::holds_alternative<std::monostate>(c.value)) {
        EXPECT_FALSE(store.HasKey(c.key));
        EXPECT_EQ(store.GetInt(c.key), 0);
        EXPECT_EQ(store.GetFloat(c.key), 0.0f);
        EXPECT_EQ(store.GetString(c.key), "");
        EXPECT_EQ(store.GetInt(c.key, 7), 7);
        EXPECT_EQ(store.GetFloat(c.key, 0.5f), 0.5f);
        EXPECT_EQ(store.GetString(c.key, "fallback"), "fallback");
        return;
    }
    EXPECT_TRUE(store.HasKey(c.key));
    if (const int* i = std::get_if<int>(&c.value)) {
        EXPECT_EQ(store.GetInt(c.key, 13), *i);
    } else if (const float* f = std::get_if<float>(&c.value)) {
        EXPECT_TRUE(SameBits(store.GetFloat(c.key, 13.0f), *f)) << store.GetFloat(c.key) << " vs " << *f;
    } else if (const std::string* s = std::get_if<std::string>(&c.value)) {
        EXPECT_EQ(store.GetString(c.key, "13"), *s);
    }
}

void WriteCase(Store& store, const TypeCase& c) {
    if (const int* i = std::get_if<int>(&c.value)) store.SetInt(c.key, *i);
    if (const float* f = std::get_if<float>(&c.value)) store.SetFloat(c.key, *f);
    if (const std::string* s = std::get_if<std::string>(&c.value)) store.SetString(c.key, *s);
}

TEST(StoreTest, TypesAndAbsentKeysInMemory) {
    auto store = Store::Open(":memory:");
    EXPECT_FALSE(store->Persistent());
    EXPECT_EQ(store->Path(), ":memory:");
    for (const TypeCase& c : TypeCases()) WriteCase(*store, c);
    for (const TypeCase& c : TypeCases()) ExpectCase(*store, c);
    EXPECT_EQ(store->KeyCount(), static_cast<int>(TypeCases().size()) - 1);
}

TEST(StoreTest, TypesAndAbsentKeysPersistAcrossReopen) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    {
        auto store = Store::Open(path);
        EXPECT_TRUE(store->Persistent());
        EXPECT_EQ(store->Path(), path);
        for (const TypeCase& c : TypeCases()) WriteCase(*store, c);
        for (const TypeCase& c : TypeCases()) ExpectCase(*store, c);
    }
    auto reopened = Store::Open(path);
    EXPECT_TRUE(reopened->MovedAsidePath().empty());
    for (const TypeCase& c : TypeCases()) ExpectCase(*reopened, c);
}

TEST(StoreTest, OverwritesAndDeletesPersist) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    {
        auto store = Store::Open(path);
        store->SetInt("CashMoney", 571);
        store->SetInt("CashMoney", 1142);
        store->SetInt("Retyped", 5);
        store->SetFloat("Retyped", 5.5f);
        store->SetInt("Deleted", 1);
        store->DeleteKey("Deleted");
        store->DeleteKey("Never There");
        EXPECT_FALSE(store->HasKey("Deleted"));
    }
    {
        auto store = Store::Open(path);
        EXPECT_EQ(store->GetInt("CashMoney"), 1142);
        EXPECT_EQ(store->GetFloat("Retyped"), 5.5f);
        EXPECT_FALSE(store->HasKey("Deleted"));
        EXPECT_EQ(store->KeyCount(), 2);
        store->DeleteAll();
        EXPECT_EQ(store->KeyCount(), 0);
        EXPECT_FALSE(store->HasKey("CashMoney"));
    }
    EXPECT_EQ(Store::Open(path)->KeyCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Reading with another type

struct ConversionCase {
    const char* what;
    Written value;
    int asInt;             // read with fallback 5
    float asFloat;         // read with fallback 1.5
    std::string asString;  // read with fallback "fb"
};

TEST(StoreTest, ReadingAnotherTypeConvertsNumbersAndWarnsOncePerKey) {
    const ConversionCase cases[] = {
        {"int as float", 7, 7, 7.0f, "fb"},
        {"negative int as float", -40, -40, -40.0f, "fb"},
        {"float truncates toward zero", 2.9f, 2, 2.9f, "fb"},
        {"negative float truncates toward zero", -2.9f, -2, -2.9f, "fb"},
        {"float below one", 0.999f, 0, 0.999f, "fb"},
        {"float above the int range clamps", 1e10f, INT_MAX, 1e10f, "fb"},
        {"float below the int range clamps", -1e10f, INT_MIN, -1e10f, "fb"},
        {"numeric string is no number", std::string("12"), 5, 1.5f, "12"},
    };
    auto store = Store::Open(":memory:");
    int index = 0;
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string key = "Key " + std::to_string(index++);
        WriteCase(*store, {c.what, key, c.value});
        LogCapture log;
        for (int repeat = 0; repeat < 3; ++repeat) {
            EXPECT_EQ(store->GetInt(key, 5), c.asInt);
            EXPECT_EQ(store->GetFloat(key, 1.5f), c.asFloat);
            EXPECT_EQ(store->GetString(key, "fb"), c.asString);
        }
        EXPECT_EQ(log.Count(LogLevel::Warning, "'" + key + "'"), 1);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
    }
}

TEST(StoreTest, ReadingTheWrittenTypeDoesNotWarn) {
    auto store = Store::Open(":memory:");
    store->SetInt("Language", 1);
    store->SetFloat("GameMusic", 1.0f);
    LogCapture log;
    EXPECT_EQ(store->GetInt("Language"), 1);
    EXPECT_EQ(store->GetFloat("GameMusic"), 1.0f);
    EXPECT_EQ(store->GetInt("Absent"), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST(StoreTest, NonFiniteFloatsAreRefused) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    const float refused[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    {
        auto store = Store::Open(path);
        store->SetFloat("BestDriftScore", 1250.5f);
        LogCapture log;
        for (float value : refused) {
            store->SetFloat("BestDriftScore", value);
            store->SetFloat("Fresh Key", value);
        }
        EXPECT_EQ(log.Count(LogLevel::Error, "non-finite"), 6);
        EXPECT_EQ(store->GetFloat("BestDriftScore"), 1250.5f);
        EXPECT_FALSE(store->HasKey("Fresh Key"));
    }
    auto reopened = Store::Open(path);
    EXPECT_EQ(reopened->GetFloat("BestDriftScore"), 1250.5f);
    EXPECT_FALSE(reopened->HasKey("Fresh Key"));
}

// ---------------------------------------------------------------------------------------------
// Transactions

TEST(StoreTest, TransactionCommitsTogether) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    {
        auto store = Store::Open(path);
        RawDb outside(path);
        store->Transaction([&] {
            store->SetInt("CashMoney", 100);
            store->SetInt("Lock Vehicle 3", 1);
            // Readers inside see their own writes; another connection sees none until the commit.
            EXPECT_EQ(store->GetInt("CashMoney"), 100);
            EXPECT_FALSE(outside.Text("SELECT value FROM prefs WHERE key = 'CashMoney'").has_value());
        });
        EXPECT_EQ(outside.Text("SELECT value FROM prefs WHERE key = 'CashMoney'"), "100");
        EXPECT_EQ(outside.Text("SELECT value FROM prefs WHERE key = 'Lock Vehicle 3'"), "1");
    }
    auto reopened = Store::Open(path);
    EXPECT_EQ(reopened->GetInt("CashMoney"), 100);
    EXPECT_EQ(reopened->GetInt("Lock Vehicle 3"), 1);
}

TEST(StoreTest, TransactionThatThrowsLeavesNothingWritten) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    {
        auto store = Store::Open(path);
        store->SetInt("CashMoney", 571);
        store->SetFloat("Height Vehicle 0", 0.25f);
        store->SetString("Name", "before");
        EXPECT_THROW(store->Transaction([&] {
            store->SetInt("CashMoney", 0);  // a purchase ...
            store->SetInt("Lock Vehicle 5", 1);
            store->DeleteKey("Height Vehicle 0");
            store->SetString("Name", "after");
            store->SetFloat("New Float", 2.0f);
            store->SetInt("CashMoney", -5);
            throw std::runtime_error("purchase failed");  // ... that never happened
        }),
                     std::runtime_error);
        EXPECT_EQ(store->GetInt("CashMoney"), 571);
        EXPECT_FALSE(store->HasKey("Lock Vehicle 5"));
        EXPECT_EQ(store->GetFloat("Height Vehicle 0"), 0.25f);
        EXPECT_EQ(store->GetString("Name"), "before");
        EXPECT_FALSE(store->HasKey("New Float"));
        EXPECT_EQ(store->KeyCount(), 3);
        // The store stays usable after the rollback.
        store->SetInt("After", 1);
    }
    auto reopened = Store::Open(path);
    EXPECT_EQ(reopened->GetInt("CashMoney"), 571);
    EXPECT_FALSE(reopened->HasKey("Lock Vehicle 5"));
    EXPECT_EQ(reopened->GetFloat("Height Vehicle 0"), 0.25f);
    EXPECT_EQ(reopened->GetString("Name"), "before");
    EXPECT_FALSE(reopened->HasKey("New Float"));
    EXPECT_EQ(reopened->GetInt("After"), 1);
}

TEST(StoreTest, DeleteAllInAThrowingTransactionRestoresEverything) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    {
        auto store = Store::Open(path);
        for (int n = 0; n < 20; ++n) store->SetInt("Lock Vehicle " + std::to_string(n), 1);
        EXPECT_THROW(store->Transaction([&] {
            store->DeleteAll();
            store->SetInt("Lock Vehicle 0", 0);
            throw 42;
        }),
                     int);
        EXPECT_EQ(store->KeyCount(), 20);
        EXPECT_EQ(store->GetInt("Lock Vehicle 0"), 1);
    }
    auto reopened = Store::Open(path);
    EXPECT_EQ(reopened->KeyCount(), 20);
    EXPECT_EQ(reopened->GetInt("Lock Vehicle 19"), 1);
}

TEST(StoreTest, NestedTransactionsCommitWithTheOutermost) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    {
        auto store = Store::Open(path);
        RawDb outside(path);
        store->Transaction([&] {
            store->SetInt("Outer", 1);
            store->Transaction([&] { store->SetInt("Inner", 2); });
            // The inner one has finished but only the outermost commits.
            EXPECT_FALSE(outside.Text("SELECT value FROM prefs WHERE key = 'Inner'").has_value());
            try {
                store->Transaction([&] {
                    store->SetInt("Outer", 99);
                    store->SetInt("Failed Inner", 3);
                    throw std::runtime_error("inner");
                });
                ADD_FAILURE() << "the inner exception was swallowed";
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(store->GetInt("Outer"), 1);
            EXPECT_FALSE(store->HasKey("Failed Inner"));
            store->SetInt("After Inner", 4);
        });
    }
    auto reopened = Store::Open(path);
    EXPECT_EQ(reopened->GetInt("Outer"), 1);
    EXPECT_EQ(reopened->GetInt("Inner"), 2);
    EXPECT_FALSE(reopened->HasKey("Failed Inner"));
    EXPECT_EQ(reopened->GetInt("After Inner"), 4);
}

TEST(StoreTest, OuterThrowAlsoUndoesFinishedInnerTransactions) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    {
        auto store = Store::Open(path);
        EXPECT_THROW(store->Transaction([&] {
            store->Transaction([&] { store->SetInt("Inner", 2); });
            store->SetInt("Outer", 1);
            throw std::logic_error("outer");
        }),
                     std::logic_error);
        EXPECT_EQ(store->KeyCount(), 0);
    }
    EXPECT_EQ(Store::Open(path)->KeyCount(), 0);
}

TEST(StoreTest, SaveFlushesIntoTheDatabaseFile) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    auto store = Store::Open(path);
    store->SetInt("AdWatchCount", 3);
    store->Transaction([&] {
        store->SetInt("Today", 17);
        store->Save();  // deferred to the commit
    });
    store->SetInt("AdWatchCount", 4);
    store->Save();
    // The database file alone, without its WAL, must hold every write made before Save.
    const std::string copy = dir.File("copy.db");
    fs::copy_file(path, copy);
    RawDb raw(copy);
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'AdWatchCount'"), "4");
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'Today'"), "17");
}

// ---------------------------------------------------------------------------------------------
// The file on disk

TEST(StoreTest, FileHasTheExactSchemaAndNativeValueTypes) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    auto store = Store::Open(path);
    store->SetInt("CashMoney", 571);
    store->SetFloat("GameMusic", 0.75f);
    store->SetString("Name", "Kavrik");

    RawDb raw(path);
    EXPECT_EQ(raw.Text("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'"), SCHEMA_SQL);
    EXPECT_EQ(raw.Text("SELECT count(*) FROM sqlite_schema WHERE type = 'table'"), "1");
    EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
    const char* rows[][4] = {
        {"CashMoney", "int", "integer", "571"},
        {"GameMusic", "float", "real", "0.75"},
        {"Name", "string", "text", "Kavrik"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(raw.Text("SELECT kind FROM prefs WHERE key = ?1", row[0]), row[1]);
        EXPECT_EQ(raw.Text("SELECT typeof(value) FROM prefs WHERE key = ?1", row[0]), row[2]);
        EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = ?1", row[0]), row[3]);
    }
    // The table's own constraint refuses kinds outside the three.
    char* error = nullptr;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db, "INSERT INTO prefs VALUES('x', 'bool', 1)", nullptr, nullptr, &error),
              SQLITE_OK);
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST(StoreTest, OpensAFileWrittenByAnotherToolAndSkipsCorruptRows) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    {
        RawDb raw(path);
        raw.Exec(SCHEMA_SQL);
        raw.Exec(
            "INSERT INTO prefs VALUES ('CashMoney', 'int', 571), ('GameSound', 'float', 1), "
            "('Damper Vehicle 2', 'float', -0.5), ('Name', 'string', 'x'), "
            "('Bad Text', 'int', 'abc'), ('Too Big', 'int', 10000000000), ('Bad Blob', 'string', x'00ff'), "
            "('Bad Real', 'float', 1e300)");
    }
    LogCapture log;
    auto store = Store::Open(path);
    EXPECT_TRUE(store->MovedAsidePath().empty());
    EXPECT_EQ(store->GetInt("CashMoney"), 571);
    EXPECT_EQ(store->GetFloat("GameSound"), 1.0f);
    EXPECT_EQ(store->GetFloat("Damper Vehicle 2"), -0.5f);
    EXPECT_EQ(store->GetString("Name"), "x");
    for (const char* bad : {"Bad Text", "Too Big", "Bad Blob", "Bad Real"}) {
        EXPECT_FALSE(store->HasKey(bad)) << bad;
        EXPECT_EQ(log.Count(LogLevel::Error, std::string("'") + bad + "'"), 1) << bad;
    }
    EXPECT_EQ(store->GetInt("Bad Text", 9), 9);
    // Writing again repairs the row.
    store->SetInt("Bad Text", 3);
    store.reset();
    log.Clear();
    EXPECT_EQ(Store::Open(path)->GetInt("Bad Text"), 3);
    EXPECT_EQ(log.Count(LogLevel::Error, "'Bad Text'"), 0);
}

// The consent step keeps its decision in a table of its own beside prefs: a store that has one
// opens without a word every launch, while anything else in the file is still named.
TEST(StoreTest, TheConsentTableIsExpectedAndOtherObjectsAreNamed) {
    struct Case {
        const char* extra;
        const char* named;  // in the warning; null: no warning
    } cases[] = {
        {"CREATE TABLE IF NOT EXISTS consent(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
         "INSERT INTO consent VALUES ('choice', 'granted')",
         nullptr},
        {"CREATE TABLE consent(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
         "CREATE TABLE scores(name TEXT PRIMARY KEY, points INTEGER)",
         "table scores"},
        {"CREATE INDEX prefs_kind ON prefs(kind)", "index prefs_kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        TempDir dir;
        const std::string path = dir.File("store.db");
        Store::Open(path)->SetInt("CashMoney", 571);
        RawDb(path).Exec(c.extra);
        for (int launch = 0; launch < 2; ++launch) {
            LogCapture log;
            auto store = Store::Open(path);
            EXPECT_EQ(store->GetInt("CashMoney"), 571);
            EXPECT_EQ(log.Count(LogLevel::Error), 0);
            if (!c.named) {
                EXPECT_EQ(log.Count(LogLevel::Warning), 0);
                continue;
            }
            EXPECT_EQ(log.Count(LogLevel::Warning, c.named), 1);
            EXPECT_EQ(log.Count(LogLevel::Warning, "table consent"), 0);
            EXPECT_EQ(log.Count(LogLevel::Warning, "sqlite_autoindex_consent"), 0);
        }
    }
}

TEST(StoreTest, EmptyFileBecomesAFreshStore) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    WriteFile(path, "");
    LogCapture log;
    auto store = Store::Open(path);
    EXPECT_TRUE(store->MovedAsidePath().empty());
    EXPECT_TRUE(store->Persistent());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST(StoreTest, CreatesMissingDirectories) {
    TempDir dir;
    const std::string path = dir.File("a/b/c/store.db");
    Store::Open(path)->SetInt("x", 1);
    EXPECT_EQ(Store::Open(path)->GetInt("x"), 1);
}

void ExpectFreshStoreWorks(const std::string& path) {
    auto store = Store::Open(path);
    EXPECT_TRUE(store->MovedAsidePath().empty()) << "the fresh store must be valid";
    store->SetInt("CashMoney", 571);
    store.reset();
    EXPECT_EQ(Store::Open(path)->GetInt("CashMoney"), 571);
}

TEST(StoreTest, GarbageFileIsMovedAsideWithItsJournal) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    const std::string garbage = RandomBytes(8192, 1234);
    const std::string garbageWal = RandomBytes(4096, 5678);
    WriteFile(path, garbage);
    WriteFile(path + "-wal", garbageWal);

    LogCapture log;
    auto store = Store::Open(path);
    const std::string moved = store->MovedAsidePath();
    ExpectMovedAsideName(path, moved);
    // Untouched: the bytes are kept for a look at what went wrong.
    EXPECT_TRUE(ReadFile(moved) == garbage);
    EXPECT_TRUE(ReadFile(moved + "-wal") == garbageWal);
    EXPECT_TRUE(store->Persistent());
    EXPECT_EQ(store->Path(), path);
    EXPECT_EQ(store->KeyCount(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error, path), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, moved), 1);
    store.reset();
    ExpectFreshStoreWorks(path);
}

TEST(StoreTest, AnotherProgramsDatabaseIsRefusedAndLeftAsItIs) {
    const char* foreign[] = {
        "CREATE TABLE prefs(key TEXT, value INTEGER)",
        "CREATE TABLE scores(name TEXT, points INTEGER)",
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL)",
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK(kind IN "
        "('int','float','string')), value NOT NULL, extra INTEGER)",
        "CREATE TABLE prefs(key INTEGER PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK(kind IN "
        "('int','float','string')), value NOT NULL)",
        "CREATE VIEW prefs AS SELECT 1",
    };
    for (const char* schema : foreign) {
        SCOPED_TRACE(schema);
        TempDir dir;
        const std::string path = dir.File("store.db");
        {
            RawDb raw(path);
            raw.Exec(schema);
        }
        const std::string original = ReadFile(path);
        std::string refusal;
        EXPECT_EQ(Store::Open(path, refusal), nullptr);
        EXPECT_NE(refusal.find("another program's database"), std::string::npos) << refusal;
        EXPECT_TRUE(ReadFile(path) == original) << "a valid database is never converted or moved";
        LogCapture log;
        auto store = Store::Open(path);  // the caller that cannot stop runs in memory
        EXPECT_FALSE(store->Persistent());
        EXPECT_TRUE(store->MovedAsidePath().empty());
        EXPECT_EQ(log.Count(LogLevel::Error, path), 1);
        EXPECT_TRUE(ReadFile(path) == original);
    }
}

TEST(StoreTest, UncreatableLocationFallsBackToMemory) {
    TempDir dir;
    WriteFile(dir.File("plain-file"), "not a directory");
    const std::string path = dir.File("plain-file/store.db");
    LogCapture log;
    auto store = Store::Open(path);
    EXPECT_FALSE(store->Persistent());
    EXPECT_EQ(store->Path(), ":memory:");
    EXPECT_EQ(log.Count(LogLevel::Error, path), 1);
    store->SetInt("CashMoney", 571);
    EXPECT_EQ(store->GetInt("CashMoney"), 571);
    store->Transaction([&] { store->SetInt("CashMoney", 1); });
    EXPECT_EQ(store->GetInt("CashMoney"), 1);
    store->Save();
}

TEST(StoreTest, DefaultPathFollowsXdg) {
    TempDir dir;
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = oldHome ? oldHome : "";

    setenv("XDG_DATA_HOME", dir.File("xdg").c_str(), 1);
    EXPECT_EQ(Store::DefaultPath(), dir.File("xdg/sideslip/store.db"));
    EXPECT_TRUE(fs::is_directory(dir.File("xdg/sideslip")));

    setenv("HOME", dir.File("home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Store::DefaultPath(), dir.File("home/.local/share/sideslip/store.db"));
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(Store::DefaultPath(), dir.File("home/.local/share/sideslip/store.db"));
    EXPECT_TRUE(fs::is_directory(dir.File("home/.local/share/sideslip")));

    oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

// ---------------------------------------------------------------------------------------------
// A process killed while writing

// Runs in the forked child until killed: a plain write per step, then a transaction of three.
[[noreturn]] void WriteForever(const std::string& path, int startedPipe) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test run
    Log::SetEcho(false);
    auto store = Store::Open(path);
    for (int i = 0; i < 50000000; ++i) {
        store->SetInt("Plain " + std::to_string(i), i);
        store->Transaction([&] {
            store->SetInt("Pair A", i);
            store->SetFloat("Pair B", static_cast<float>(i));
            store->SetString("Pair C", std::to_string(i));
        });
        if (i == 0) {
            char ready = 1;
            (void)!write(startedPipe, &ready, 1);
        }
    }
    _exit(0);
}

TEST(StoreTest, KilledWriterLeavesAValidFileWithAConsistentPrefix) {
    const int delaysMs[] = {1, 7, 30, 80, 200};
    long totalWrites = 0;
    for (int delay : delaysMs) {
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        TempDir dir;
        const std::string path = dir.File("store.db");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            WriteForever(path, fds[1]);
        }
        close(fds[1]);
        char ready = 0;
        ASSERT_EQ(read(fds[0], &ready, 1), 1) << "the writer died before its first write";
        close(fds[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        {
            RawDb raw(path);
            EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
        }
        LogCapture log;
        auto store = Store::Open(path);
        ASSERT_TRUE(store->MovedAsidePath().empty());
        EXPECT_EQ(log.Count(LogLevel::Error), 0);

        int plain = 0;
        while (store->HasKey("Plain " + std::to_string(plain))) {
            EXPECT_EQ(store->GetInt("Plain " + std::to_string(plain)), plain);
            ++plain;
        }
        ASSERT_GE(plain, 1);
        EXPECT_EQ(store->KeyCount(), plain + 3) << "keys beyond the prefix";
        const int pair = store->GetInt("Pair A", -100);
        EXPECT_TRUE(pair == plain - 1 || pair == plain - 2) << pair << " with " << plain << " plain keys";
        EXPECT_EQ(store->GetFloat("Pair B", -100.0f), static_cast<float>(pair));
        EXPECT_EQ(store->GetString("Pair C"), std::to_string(pair));
        totalWrites += plain;
    }
    EXPECT_GT(totalWrites, 100) << "the writer was killed before it wrote much";
}

}  // namespace
