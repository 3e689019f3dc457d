/*
 * Gives each test a private folder that disappears with its TempDir, and the means to prepare and
 * inspect store files inside it. A RawDb opened on such a path has its own sqlite connection and
 * reports errors as non-fatal test failures, so the test runs on. LogCapture counts messages only
 * while it is alive. Declare the TempDir before whatever opens files in it: destruction runs in
 * reverse order, so those files are closed before the folder goes.
 */
#pragma once
// What the store tests share: a temporary folder, a log capture, raw access to a store file the
// way an outside tool has it, and file helpers.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/Store.h"

namespace storetest {

namespace fs = std::filesystem;
using eng::Log;
using eng::LogLevel;
using eng::Store;

// The exact layout the store must keep (the game's external interface).
inline const char* const SCHEMA_SQL =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK(kind IN "
    "('int','float','string')), value NOT NULL)";

class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "sideslip-store-XXXXXX").string();
        // mkdtemp replaces the X characters inside the buffer itself, so the path is taken from
        // the pattern only afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // A folder left without owner write permission would keep its entries, so the rights come
        // back before the removal. The error code overloads keep the destructor from throwing on
        // failure.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// Collects what the store logs, and keeps the expected errors off the test output.
class LogCapture {
  public:
    LogCapture() {
        Log::SetEcho(false);
        // The listener holds this object's address, so the destructor must remove it before the
        // entries and the mutex go away.
        id_ = Log::AddListener([this](LogLevel level, const std::string& message, const std::string&) {
            std::lock_guard lock(mutex_);
            entries_.emplace_back(level, message);
        });
    }
    ~LogCapture() {
        Log::RemoveListener(id_);
        Log::SetEcho(true);
    }
    // Matches a case-sensitive substring; the default empty part is found in every message, so
    // Count(level) counts the whole level.
    int Count(LogLevel level, const std::string& part = "") const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [l, m] : entries_)
            if (l == level && m.find(part) != std::string::npos) ++n;
        return n;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

  private:
    int id_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::pair<LogLevel, std::string>> entries_;
};

// Direct access to a store file the way an outside tool (the sqlite3 shell) sees it.
class RawDb {
  public:
    explicit RawDb(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path;
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        sqlite3_free(error);
    }
    // First column of the first row, nullopt when there is no row.
    std::optional<std::string> Text(const std::string& sql, const std::string& parameter = "") {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return std::nullopt;
        }
        // Binding to a statement without a placeholder would be an error. The explicit length
        // keeps zero bytes inside the parameter.
        if (sqlite3_bind_parameter_count(statement) > 0)
            sqlite3_bind_text(statement, 1, parameter.data(), static_cast<int>(parameter.size()),
                              SQLITE_TRANSIENT);
        std::optional<std::string> result;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            // The text is fetched before its length because the conversion to text can change the
            // byte count. An SQL NULL comes back as an empty string, distinct from the nullopt of
            // no row.
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            result = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        }
        sqlite3_finalize(statement);
        return result;
    }

  private:
    sqlite3* db_ = nullptr;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string RandomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

// Unlike ==, this tells 0.0 from -0.0 and lets a NaN equal an identical NaN.
inline bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline void ExpectMovedAsideName(const std::string& path, const std::string& moved) {
    // Searching backwards from position 0 is a starts-with test. A failed ASSERT leaves this
    // helper before substr cuts at a prefix that is not there.
    ASSERT_EQ(moved.rfind(path + ".corrupt-", 0), 0u) << moved;
    std::string stamp = moved.substr(path.size() + std::strlen(".corrupt-"));
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{8}-\d{6}(-\d+)?)"))) << stamp;
}

}  // namespace storetest
