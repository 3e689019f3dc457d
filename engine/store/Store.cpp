#include "engine/store/Store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "engine/core/Log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr const char* MEMORY_PATH = ":memory:";

// Part of the game's external interface: tools and older builds read this table directly.
#define SIDESLIP_PREFS_TABLE                                                                            \
    "prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK(kind IN ('int','float','string')), " \
    "value NOT NULL)"
constexpr const char* SCHEMA_SQL = "CREATE TABLE " SIDESLIP_PREFS_TABLE;
// SQLite records this one as SCHEMA_SQL, without the IF NOT EXISTS.
constexpr const char* CREATE_SQL = "CREATE TABLE IF NOT EXISTS " SIDESLIP_PREFS_TABLE;
#undef SIDESLIP_PREFS_TABLE

// How long a write or the open waits for another connection (a second game instance, the sqlite3
// shell) to let go of the file before giving up, in milliseconds.
constexpr int BUSY_TIMEOUT_MS = 1000;

// Corrupt rows are reported one by one up to this many, then summed up, so a wrecked file cannot
// flood the log.
constexpr int MAX_ROW_ERRORS_LOGGED = 10;

// Variant index doubles as the kind.
using Value = std::variant<int, float, std::string>;
constexpr const char* KIND_NAMES[] = {"int", "float", "string"};

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DbDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbDeleter>;

struct Undo {
    std::string key;
    std::optional<Value> previous;  // empty: the key was absent
};

// The columns PRAGMA table_info must report for prefs.
struct ColumnLayout {
    const char* name;
    const char* type;
    int notNull;
    int primaryKey;
};
constexpr ColumnLayout PREFS_COLUMNS[] = {
    {"key", "TEXT", 1, 1},
    {"kind", "TEXT", 1, 0},
    {"value", "", 1, 0},
};

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

std::string ErrorText(sqlite3* db, int rc) {
    return db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc));
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// Runs a statement to completion, for setup; returns an error text, empty on success.
std::string Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return {};
    std::string error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return error;
}

// First column of the first row of a query (the pragmas answer that way).
std::string QueryText(sqlite3* db, const char* sql, std::string& error, int* code = nullptr) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement statement(raw);
    if (code) *code = rc;
    if (rc != SQLITE_OK) {
        error = ErrorText(db, rc);
        return {};
    }
    rc = sqlite3_step(raw);
    if (code) *code = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    if (rc == SQLITE_ROW) return ColumnText(raw, 0);
    if (rc != SQLITE_DONE) error = ErrorText(db, rc);
    return {};
}

// Why a file could not be opened as the store, which decides what happens to it: only a file
// SQLite calls corrupt or not a database is moved aside; a busy one is waited for and refused;
// a read-only one is opened read-only; anything else is refused and left as it is.
enum class FailKind { Refuse, Busy, Corrupt, ReadOnly };

FailKind KindOf(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return FailKind::Corrupt;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return FailKind::Busy;
        case SQLITE_READONLY:
            return FailKind::ReadOnly;
        default:
            return FailKind::Refuse;
    }
}

bool SameText(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Lower-case SQL without blanks and identifier quotes, so that layouts written by hand in the sqlite3
// shell compare equal to ours.
std::string Normalised(const std::string& sql) {
    std::string out;
    for (char c : sql) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '`' || c == '[' || c == ']')
            continue;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Checks the prefs table column by column and its kind constraint; returns what is wrong, empty if
// nothing is.
std::string CheckPrefsLayout(sqlite3* db, const std::string& createSql) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK) return "cannot read the prefs table layout: " + ErrorText(db, rc);
    size_t column = 0;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (column >= std::size(PREFS_COLUMNS)) return "the prefs table has more than three columns";
        const ColumnLayout& want = PREFS_COLUMNS[column++];
        std::string name = ColumnText(raw, 1);
        std::string type = ColumnText(raw, 2);
        if (!SameText(name, want.name) || !SameText(type, want.type) ||
            sqlite3_column_int(raw, 3) != want.notNull || sqlite3_column_int(raw, 5) != want.primaryKey)
            return "prefs column " + std::to_string(column) + " is " + Quote(name + " " + type) +
                   ", expected the layout " + SCHEMA_SQL;
    }
    if (rc != SQLITE_DONE) return "cannot read the prefs table layout: " + ErrorText(db, rc);
    if (column != std::size(PREFS_COLUMNS))
        return "the prefs table has " + std::to_string(column) + " columns, not 3";
    if (Normalised(createSql).find("check(kindin('int','float','string'))") == std::string::npos)
        return "the prefs table lacks the kind constraint of " + std::string(SCHEMA_SQL);
    return {};
}

// The privacy-consent decision keeps a table of its own in the store's file (written through a
// connection of the consent step's own): the game's, not another program's, so never warned about.
constexpr const char* CONSENT_TABLE = "consent";

struct SchemaReport {
    bool empty = false;   // no tables at all: a new file
    std::string problem;  // why this is not a store; empty if it is one
    std::vector<std::string> extras;
};

SchemaReport InspectSchema(sqlite3* db) {
    SchemaReport report;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK) {
        report.problem = "cannot read the schema: " + ErrorText(db, rc);
        return report;
    }
    std::optional<std::string> prefsSql;
    std::vector<std::string> tables;
    int objects = 0;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        ++objects;
        std::string type = ColumnText(raw, 0);
        std::string name = ColumnText(raw, 1);
        std::string table = ColumnText(raw, 2);
        if (type == "table" && SameText(name, "prefs")) {
            prefsSql = ColumnText(raw, 3);
            continue;
        }
        if (type == "table") tables.push_back(name);
        const bool gameTable = type == "table" && SameText(name, CONSENT_TABLE);
        // A primary key's own index belongs to its table.
        const bool ownIndex = type == "index" &&
                              (SameText(table, "prefs") || SameText(table, CONSENT_TABLE)) &&
                              name.rfind("sqlite_autoindex_", 0) == 0;
        if (!gameTable && !ownIndex) report.extras.push_back(type + " " + name);
    }
    if (rc != SQLITE_DONE) {
        report.problem = "cannot read the schema: " + ErrorText(db, rc);
        return report;
    }
    if (objects == 0) {
        report.empty = true;
        return report;
    }
    if (!prefsSql) {
        std::string list;
        for (const std::string& t : tables) list += (list.empty() ? "" : ", ") + t;
        report.problem =
            "it holds no prefs table" + (list.empty() ? std::string() : " (tables: " + list + ")");
        return report;
    }
    report.problem = CheckPrefsLayout(db, *prefsSql);
    return report;
}

// Decodes one stored row; empty when the value does not fit its kind.
std::optional<Value> DecodeRow(const std::string& kind, sqlite3_stmt* row, int column) {
    int type = sqlite3_column_type(row, column);
    if (kind == "int" && type == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(row, column);
        if (v < INT_MIN || v > INT_MAX) return std::nullopt;
        return Value(static_cast<int>(v));
    }
    if (kind == "float" && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
        float v = static_cast<float>(sqlite3_column_double(row, column));
        if (!std::isfinite(v)) return std::nullopt;
        return Value(v);
    }
    if (kind == "string" && type == SQLITE_TEXT) return Value(ColumnText(row, column));
    return std::nullopt;
}

const char* SqlTypeName(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "integer";
        case SQLITE_FLOAT:
            return "real";
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "blob";
        default:
            return "null";
    }
}

// Bitwise, so that writing -0.0 over 0.0 still reaches the disk.
bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a))
        return std::memcmp(f, &std::get<float>(b), sizeof(float)) == 0;
    return a == b;
}

int TruncateToInt(float value) {
    if (!(value > -2147483648.0f)) return INT_MIN;  // also catches NaN, which is never stored
    if (value >= 2147483648.0f) return INT_MAX;
    return static_cast<int>(value);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

constexpr const char* COMPANION_SUFFIXES[] = {"-wal", "-shm", "-journal"};

// Moves the file and its journal companions to "<path>.corrupt-<stamp>". The companions must go with
// it: a stale -wal left beside a fresh file would be replayed into it. Returns the new path, empty on
// failure (with the reason in error).
std::string MoveAside(const std::string& path, std::string& error) {
    const std::string base = path + ".corrupt-" + TimeStamp();
    std::string target = base;
    for (int n = 1; Exists(target) || Exists(target + "-wal"); ++n) target = base + "-" + std::to_string(n);
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        return {};
    }
    for (const char* suffix : COMPANION_SUFFIXES) {
        const std::string companion = path + suffix;
        if (!Exists(companion)) continue;
        if (std::rename(companion.c_str(), (target + suffix).c_str()) == 0) continue;
        std::error_code ec;
        if (!fs::remove(companion, ec))
            Log::Error("Store: could not move or remove " + Quote(companion) + " (" + ec.message() +
                       "); the fresh store may not open");
    }
    return target;
}

// A non-empty file must begin with SQLite's magic string. Checking it ourselves keeps SQLite from
// opening garbage at all, so that the bytes and the -wal beside them are moved aside untouched. An
// empty file passes: it is a new store (or one whose first pages still sit in its WAL).
bool HasForeignHeader(const std::string& path) {
    static constexpr char MAGIC[] = "SQLite format 3";  // 16 bytes with its NUL
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;  // SQLite reports why it cannot be read
    char header[sizeof MAGIC] = {};
    size_t read = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    return read > 0 && (read < sizeof header || std::memcmp(header, MAGIC, sizeof MAGIC) != 0);
}

fs::path HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    Log::Warning(
        "Store: neither $HOME nor a passwd entry names a home directory; using the working directory");
    return ".";
}

// "file:" URI of a path with immutable=1; the characters a URI gives a meaning are escaped.
std::string ImmutableUri(const std::string& path) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}

const char* FileTypeName(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

struct Store::Impl {
    std::string path;
    bool persistent = false;
    std::string movedAside;
    // Opened read-only (the file cannot be written): every write stays in the cache.
    bool readOnly = false;
    mutable bool warnedReadOnly = false;
    FailKind failKind = FailKind::Refuse;  // why Initialise failed
    // The advisory lock beside the store that makes one game process its owner. Declared before
    // db, so it is released after the database is closed.
    struct FileLock {
        int fd = -1;
        ~FileLock() {
            if (fd >= 0) close(fd);
        }
    } lock;

    // Declared before the statements so that it is closed after they are finalised.
    Db db;
    Statement upsert, deleteOne, deleteAll, begin, commit, rollback, savepoint, release, rollbackTo;
    Statement selectOne, dataVersionQuery;

    std::unordered_map<std::string, Value> cache;
    // Rows whose value does not fit their kind, by key, with the value as SQLite prints it: they
    // read as absent, and are copied under a backup key before anything overwrites them.
    std::unordered_map<std::string, std::string> unreadable;
    // SQLite's data_version when the cache was last loaded: it changes when another connection
    // commits to the file.
    long long dataVersion = -1;
    mutable std::unordered_set<std::string> warnedKeys;

    // Transaction state: depth of nesting, undo log of cache changes, where each level starts in
    // it, and whether a failure inside has doomed the outermost transaction.
    int depth = 0;
    std::vector<Undo> undo;
    std::vector<size_t> levelStarts;
    bool transactionFailed = false;
    bool savePending = false;
    bool durableCommit = false;  // the outermost commit syncs the journal to the disk

    // ---- setup ----

    std::string PrepareStatements() {
        struct Entry {
            Statement* statement;
            const char* sql;
        };
        const Entry entries[] = {
            {&upsert,
             "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
            {&deleteOne, "DELETE FROM prefs WHERE key = ?1"},
            {&deleteAll, "DELETE FROM prefs"},
            {&begin, "BEGIN IMMEDIATE"},
            {&commit, "COMMIT"},
            {&rollback, "ROLLBACK"},
            {&savepoint, "SAVEPOINT nested"},
            {&release, "RELEASE nested"},
            {&rollbackTo, "ROLLBACK TO nested"},
            {&selectOne, "SELECT kind, value, CAST(value AS TEXT), typeof(value) FROM prefs WHERE key = ?1"},
            {&dataVersionQuery, "PRAGMA data_version"},
        };
        for (const Entry& e : entries) {
            sqlite3_stmt* raw = nullptr;
            int rc = sqlite3_prepare_v3(db.get(), e.sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
            e.statement->reset(raw);
            if (rc != SQLITE_OK) return "cannot prepare " + Quote(e.sql) + ": " + ErrorText(db.get(), rc);
        }
        return {};
    }

    // Fills the cache (and the list of unreadable rows) from the file; on failure both keep what
    // they held.
    std::string LoadCache() {
        std::unordered_map<std::string, Value> rows;
        std::unordered_map<std::string, std::string> bad;
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db.get(), "SELECT key, kind, value, CAST(value AS TEXT) FROM prefs", -1,
                                    &raw, nullptr);
        Statement statement(raw);
        if (rc != SQLITE_OK) return "cannot read the prefs table: " + ErrorText(db.get(), rc);
        int badRows = 0;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            std::string key = ColumnText(raw, 0);
            std::string kind = ColumnText(raw, 1);
            if (std::optional<Value> value = DecodeRow(kind, raw, 2)) {
                rows.insert_or_assign(std::move(key), std::move(*value));
                continue;
            }
            std::string text = ColumnText(raw, 3);
            if (++badRows <= MAX_ROW_ERRORS_LOGGED)
                Log::Error("Store: row " + Quote(key) + " in " + Quote(path) + " holds the " +
                           SqlTypeName(sqlite3_column_type(raw, 2)) + " " + Quote(text) + ", no valid " +
                           kind + "; it reads as absent until written again");
            bad.insert_or_assign(std::move(key), std::move(text));
        }
        if (rc != SQLITE_DONE) return "cannot read the prefs table: " + ErrorText(db.get(), rc);
        cache = std::move(rows);
        unreadable = std::move(bad);
        if (badRows > MAX_ROW_ERRORS_LOGGED)
            Log::Error("Store: " + std::to_string(badRows - MAX_ROW_ERRORS_LOGGED) +
                       " more corrupt rows in " + Quote(path) + " read as absent");
        return {};
    }

    // Validates (and on a new file creates) the store in db; returns why it is unusable, empty if it
    // is fine, with failKind set. Nothing is written to a file that turns out not to be ours, nor
    // to one opened read-only.
    std::string Initialise(bool file) {
        std::string error;
        int rc = SQLITE_OK;
        sqlite3* handle = db.get();
        sqlite3_extended_result_codes(handle, 1);
        sqlite3_busy_timeout(handle, BUSY_TIMEOUT_MS);
        failKind = FailKind::Refuse;
        if (file) {
            if (!readOnly && sqlite3_db_readonly(handle, "main") == 1) {
                failKind = FailKind::ReadOnly;
                return "the file is read-only";
            }
            // The first read: a damaged header or damaged pages fail here.
            std::string check = QueryText(handle, "PRAGMA quick_check", error, &rc);
            if (!error.empty()) {
                failKind = KindOf(rc);
                return failKind == FailKind::Busy
                           ? "another program holds it locked (waited " +
                                 std::to_string(BUSY_TIMEOUT_MS / 1000.0).substr(0, 3) + " s): " + error
                           : error;
            }
            if (check != "ok") {
                failKind = FailKind::Corrupt;
                return "the integrity check failed: " + check;
            }
        }
        SchemaReport schema = InspectSchema(handle);
        if (!schema.problem.empty()) return "it is another program's database: " + schema.problem;
        if (readOnly) {
            // Nothing may be written: no journal switch, no table. A file without the table is an
            // empty store.
            if (schema.empty) return {};
            error = PrepareStatements();
            if (!error.empty()) return error;
            dataVersion = ReadDataVersion();
            return LoadCache();
        }
        if (file) {
            std::string mode = QueryText(handle, "PRAGMA journal_mode=WAL", error, &rc);
            if (!error.empty()) {
                failKind = KindOf(rc);
                return failKind == FailKind::Busy
                           ? "another program holds it open, so it cannot switch to the WAL journal: " + error
                           : "cannot switch to the WAL journal: " + error;
            }
            if (!SameText(mode, "wal"))
                return "cannot switch to the WAL journal (the file stays in " + mode + " mode)";
            // In WAL mode this loses nothing on a process kill and cannot corrupt on power loss;
            // Save() is the fsync for the writes that must survive a power cut too.
            error = Exec(handle, "PRAGMA synchronous=NORMAL");
            if (!error.empty()) return error;
        }
        if (schema.empty) {
            // IF NOT EXISTS: a second instance may create it between our look and our write.
            error = Exec(handle, CREATE_SQL);
            if (!error.empty()) return "cannot create the prefs table: " + error;
            schema = InspectSchema(handle);
            if (!schema.problem.empty()) return schema.problem;
        }
        if (!schema.extras.empty()) {
            std::string list;
            for (const std::string& e : schema.extras) list += (list.empty() ? "" : ", ") + e;
            Log::Warning("Store: " + Quote(path) + " holds objects besides prefs and consent (" + list +
                         "); they are ignored");
        }
        // Our writes take the kind from KIND_NAMES, so the table's kind CHECK can never fail for them;
        // SQLite evaluates its IN list through a temporary b-tree per row, which was 70% of a write
        // in memory (7.5 -> 2.2 us, bench/store_bench). Other connections to the file still enforce it.
        error = Exec(handle, "PRAGMA ignore_check_constraints=ON");
        if (!error.empty()) return error;
        error = PrepareStatements();
        if (!error.empty()) return error;
        dataVersion = ReadDataVersion();
        return LoadCache();
    }

    // ---- other processes ----

    long long ReadDataVersion() {
        sqlite3_stmt* s = dataVersionQuery.get();
        if (!s) return dataVersion;
        long long version = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : dataVersion;
        sqlite3_reset(s);
        return version;
    }

    // Only between transactions: inside one we hold the write lock, so nobody else commits, and
    // the cache must keep our own uncommitted writes.
    void RefreshIfChanged() {
        if (!db || !persistent || readOnly || depth > 0) return;
        const long long version = ReadDataVersion();
        if (version == dataVersion) return;
        std::string error = LoadCache();
        if (!error.empty()) {
            Log::Error("Store: another process changed " + Quote(path) + " but it cannot be reread (" +
                       error + "); keeping the values read before");
            return;
        }
        dataVersion = version;
        Log::Info("Store: " + Quote(path) + " was changed by another process; values reread");
    }

    // A value about to be overwritten that was never readable as what it claims to be (text where
    // a number is written, an int out of range): its text, so that nothing the player had is lost
    // unseen. Empty when there is nothing to keep.
    std::optional<std::string> UnreadableText(const std::string& key, const Value& replacement) const {
        if (auto bad = unreadable.find(key); bad != unreadable.end()) return bad->second;
        auto it = cache.find(key);
        if (it != cache.end() && std::holds_alternative<std::string>(it->second) &&
            !std::holds_alternative<std::string>(replacement))
            return std::get<std::string>(it->second);
        return std::nullopt;
    }

    // One backup per key, "<key> Backup": a later one replaces it.
    void BackUp(const std::string& key, const std::string& raw) {
        unreadable.erase(key);
        const std::string backupKey = key + " Backup";
        Log::Warning("Store: " + Quote(key) + " held " + Quote(raw) +
                     ", which is no readable value of its kind; copied to " + Quote(backupKey) +
                     " before it is overwritten");
        PutValue(backupKey, Value(raw));
    }

    // ---- writes ----

    bool Step(sqlite3_stmt* statement) {
        int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

    // Writes outside a transaction, or inside a healthy one, go to SQLite; after a failure inside a
    // transaction SQLite may have rolled it back on its own, so further writes stay in the cache
    // until the whole transaction is undone.
    bool DiskUsable() const { return db && !readOnly && !(depth > 0 && transactionFailed); }

    void ReportWriteFailure(const std::string& key, const std::string& message) {
        if (depth > 0) {
            transactionFailed = true;
            Log::Error("Store: writing " + Quote(key) + " to " + Quote(path) + " failed (" + message +
                       "); the enclosing transaction will be rolled back");
        } else {
            Log::Error("Store: writing " + Quote(key) + " to " + Quote(path) + " failed (" + message +
                       "); the value is kept for this run only");
        }
    }

    void RunWrite(sqlite3_stmt* statement, const std::string& key) {
        int rc = sqlite3_step(statement);
        std::string message = rc == SQLITE_DONE ? std::string() : ErrorText(db.get(), rc);
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) ReportWriteFailure(key, message);
    }

    void RememberForUndo(const std::string& key) {
        if (depth == 0) return;
        auto it = cache.find(key);
        undo.push_back({key, it == cache.end() ? std::nullopt : std::optional<Value>(it->second)});
    }

    void Put(const std::string& key, Value value) {
        RefreshIfChanged();
        if (std::optional<std::string> raw = UnreadableText(key, value)) {
            // The backup and the new value land together.
            BeginLevel();
            BackUp(key, *raw);
            PutValue(key, std::move(value));
            EndLevel(true);
            return;
        }
        PutValue(key, std::move(value));
    }

    void PutValue(const std::string& key, Value value) {
        if (readOnly && !warnedReadOnly) {
            warnedReadOnly = true;
            Log::Warning("Store: " + Quote(path) + " is read-only; changes are kept for this run only");
        }
        auto it = cache.find(key);
        if (it != cache.end() && SameValue(it->second, value)) return;  // spares the disk a no-op commit
        if (DiskUsable()) {
            sqlite3_stmt* s = upsert.get();
            const char* kind = KIND_NAMES[value.index()];
            sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 2, kind, -1, SQLITE_STATIC);
            if (const int* i = std::get_if<int>(&value)) sqlite3_bind_int(s, 3, *i);
            if (const float* f = std::get_if<float>(&value)) sqlite3_bind_double(s, 3, *f);
            if (const std::string* t = std::get_if<std::string>(&value))
                sqlite3_bind_text(s, 3, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);
            RunWrite(s, key);
        }
        RememberForUndo(key);
        cache.insert_or_assign(key, std::move(value));
    }

    // Always reaches the disk, so that deleting also clears a corrupt row the cache never held.
    void Remove(const std::string& key) {
        RefreshIfChanged();
        unreadable.erase(key);
        if (DiskUsable()) {
            sqlite3_bind_text(deleteOne.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            RunWrite(deleteOne.get(), key);
        }
        if (!cache.count(key)) return;
        RememberForUndo(key);
        cache.erase(key);
    }

    void RemoveAll() {
        unreadable.clear();
        if (DiskUsable()) RunWrite(deleteAll.get(), "(all keys)");
        for (auto& [key, value] : cache)
            if (depth > 0) undo.push_back({key, value});
        cache.clear();
    }

    // ---- transactions ----

    void UndoTo(size_t start) {
        while (undo.size() > start) {
            Undo& u = undo.back();
            if (u.previous)
                cache.insert_or_assign(std::move(u.key), std::move(*u.previous));
            else
                cache.erase(u.key);
            undo.pop_back();
        }
    }

    void BeginLevel() {
        levelStarts.push_back(undo.size());
        if (depth == 0) {
            transactionFailed = false;
            if (db && !readOnly && !Step(begin.get())) {
                transactionFailed = true;
                Log::Error("Store: cannot start a transaction on " + Quote(path) + " (" +
                           ErrorText(db.get(), 0) + "); its writes will be rolled back");
            } else {
                // Holding the write lock now: what the body reads is what the file holds.
                RefreshIfChanged();
            }
        } else if (DiskUsable() && !Step(savepoint.get())) {
            transactionFailed = true;
            Log::Error("Store: cannot open a nested transaction (" + ErrorText(db.get(), 0) + ")");
        }
        ++depth;
    }

    // Returns whether the level's writes stand (for the outermost: were committed).
    bool EndLevel(bool keep) {
        --depth;
        const size_t start = levelStarts.back();
        levelStarts.pop_back();
        if (depth > 0) {
            if (keep) {
                if (DiskUsable() && !Step(release.get())) transactionFailed = true;
            } else {
                if (DiskUsable() && !(Step(rollbackTo.get()) && Step(release.get())))
                    transactionFailed = true;
                UndoTo(start);
            }
            return keep && !transactionFailed;
        }
        bool committed = false;
        if (keep && !transactionFailed) {
            // Money must survive a power cut as well as a kill: this one commit waits for the disk.
            const bool durable = durableCommit && persistent && db && !readOnly;
            if (durable) Exec(db.get(), "PRAGMA synchronous=FULL");
            committed = !db || readOnly || Step(commit.get());
            if (durable) Exec(db.get(), "PRAGMA synchronous=NORMAL");
            if (!committed)
                Log::Error("Store: committing a transaction to " + Quote(path) + " failed (" +
                           ErrorText(db.get(), 0) + "); it is rolled back");
        } else if (keep) {
            Log::Error("Store: a transaction on " + Quote(path) + " is rolled back after a failed write");
        }
        if (committed) {
            undo.clear();
        } else {
            if (db && !readOnly && !sqlite3_get_autocommit(db.get())) Step(rollback.get());
            UndoTo(0);
        }
        transactionFailed = false;
        durableCommit = false;
        if (savePending) {
            savePending = false;
            Checkpoint();
        }
        return committed;
    }

    void Checkpoint() {
        if (!persistent || !db || readOnly) return;
        int frames = 0, copied = 0;
        int rc = sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_FULL, &frames, &copied);
        if (rc != SQLITE_OK)
            Log::Error("Store: saving " + Quote(path) + " to disk failed (" + ErrorText(db.get(), rc) + ")");
        else if (copied < frames)
            Log::Warning("Store: saving " + Quote(path) + " copied " + std::to_string(copied) + " of " +
                         std::to_string(frames) + " journal pages; the rest follow at the next save");
    }

    // ---- read-modify-write ----

    // The integer under key as the file holds it now (inside the caller's transaction), with the
    // rules of AddInt for absent and unreadable values.
    int ReadIntForUpdate(const std::string& key) {
        if (!DiskUsable()) {
            if (auto bad = unreadable.find(key); bad != unreadable.end()) {
                BackUp(key, bad->second);
                return 0;
            }
            const Value* v = Find(key);
            if (!v) return 0;
            if (const int* i = std::get_if<int>(v)) return *i;
            if (const float* f = std::get_if<float>(v)) return TruncateToInt(*f);
            BackUp(key, std::get<std::string>(*v));
            return 0;
        }
        sqlite3_stmt* s = selectOne.get();
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int rc = sqlite3_step(s);
        std::optional<Value> value;
        std::string raw, sqlType, kind;
        if (rc == SQLITE_ROW) {
            kind = ColumnText(s, 0);
            value = DecodeRow(kind, s, 1);
            raw = ColumnText(s, 2);
            sqlType = ColumnText(s, 3);
        } else if (rc != SQLITE_DONE) {
            ReportWriteFailure(key, ErrorText(db.get(), rc));
        }
        sqlite3_reset(s);
        if (rc != SQLITE_ROW) return 0;
        if (value) {
            if (const int* i = std::get_if<int>(&*value)) return *i;
            if (const float* f = std::get_if<float>(&*value)) return TruncateToInt(*f);
        }
        Log::Error("Store: " + Quote(key) + " holds the " + sqlType + " " + Quote(raw) + " of kind " +
                   Quote(kind) + ", no readable int; counting it as 0");
        BackUp(key, raw);
        return 0;
    }

    // ---- reads ----

    const Value* Find(const std::string& key) const {
        auto it = cache.find(key);
        return it == cache.end() ? nullptr : &it->second;
    }

    void WarnMismatch(const std::string& key, const Value& stored, const char* asked, bool converted) const {
        if (!warnedKeys.insert(key).second) return;
        Log::Warning("Store: key " + Quote(key) + " holds a " + KIND_NAMES[stored.index()] +
                     " but is read as " + asked + (converted ? "; converting" : "; reading the fallback") +
                     " (warned once per key)");
    }

    // ---- opening ----

    static std::unique_ptr<Impl> OpenMemory() {
        auto impl = std::make_unique<Impl>();
        impl->path = MEMORY_PATH;
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(MEMORY_PATH, &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        impl->db.reset(raw);
        std::string error = rc == SQLITE_OK ? impl->Initialise(false) : ErrorText(raw, rc);
        if (!error.empty()) {
            // Only an out-of-memory gets here; the cache alone still serves the run.
            Log::Error("Store: cannot create an in-memory database (" + error +
                       "); keys live in the cache only");
            impl->db.reset();  // closed once its statements are finalised
            impl->cache.clear();
        }
        return impl;
    }

    // Returns the opened store, or null with the reason it failed and its kind.
    // Immutable: read-only without SQLite's shared-memory file, for a WAL file in a folder we cannot
    // write to; only used when no journal beside it holds pages the file lacks.
    static std::unique_ptr<Impl> OpenFile(const std::string& path, bool readOnly, std::string& reason,
                                          FailKind& kind, bool immutable = false) {
        auto impl = std::make_unique<Impl>();
        impl->path = path;
        impl->persistent = true;
        impl->readOnly = readOnly;
        kind = FailKind::Refuse;
        std::error_code typeError;
        if (fs::is_regular_file(path, typeError) && HasForeignHeader(path)) {
            reason = "it is not an SQLite database (no SQLite header)";
            kind = FailKind::Corrupt;
            return nullptr;
        }
        sqlite3* raw = nullptr;
        const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        int rc = immutable ? sqlite3_open_v2(ImmutableUri(path).c_str(), &raw,
                                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
                           : sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
        impl->db.reset(raw);
        if (rc != SQLITE_OK) {
            reason = "cannot open it: " + ErrorText(raw, rc);
            kind = KindOf(rc);
            return nullptr;
        }
        reason = impl->Initialise(true);
        kind = impl->failKind;
        if (!reason.empty()) return nullptr;
        return impl;
    }
};

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Store::~Store() {
    if (impl_->depth > 0 && impl_->db && !impl_->readOnly) Exec(impl_->db.get(), "ROLLBACK");
}

std::unique_ptr<Store> Store::Open(const std::string& path) {
    std::string refusal;
    if (std::unique_ptr<Store> store = Open(path, refusal)) return store;
    Log::Error("Store: " + refusal + "; keeping everything in memory for this run, nothing will be saved");
    return std::unique_ptr<Store>(new Store(Impl::OpenMemory()));
}

std::unique_ptr<Store> Store::Open(const std::string& path, std::string& refusal) {
    auto make = [](std::unique_ptr<Impl> impl) { return std::unique_ptr<Store>(new Store(std::move(impl))); };
    refusal.clear();
    if (path == MEMORY_PATH) return make(Impl::OpenMemory());
    if (path.empty()) {
        refusal = "no store path given (an empty path names no file)";
        return nullptr;
    }
    // Whatever is not a regular file is never opened, written or renamed.
    struct stat info {};
    const bool exists = stat(path.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        refusal =
            Quote(path) + " is " + FileTypeName(info.st_mode) + ", not a store file; it was left as it is";
        return nullptr;
    }
    fs::path parent = fs::path(path).parent_path();
    std::error_code dirError;
    if (!parent.empty()) fs::create_directories(parent, dirError);

    // One game process owns a store: a second one is refused before it touches the file.
    Impl::FileLock lock;
    const std::string lockPath = path + ".lock";
    lock.fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock.fd >= 0 && flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
        refusal = Quote(path) + " is in use by another game process (it holds " + Quote(lockPath) +
                  "); it was left as it is";
        return nullptr;
    }
    if (lock.fd < 0 && exists)
        Log::Warning("Store: cannot create the lock " + Quote(lockPath) + " (" + std::strerror(errno) +
                     "); a second game process on this store would go unnoticed");
    auto take = [&](std::unique_ptr<Impl> impl) {
        impl->lock.fd = lock.fd;
        lock.fd = -1;
        return make(std::move(impl));
    };

    std::string reason;
    FailKind kind = FailKind::Refuse;
    if (auto impl = Impl::OpenFile(path, false, reason, kind)) return take(std::move(impl));

    if (!exists) {
        // Nothing of the player's is at stake: a location that cannot hold a store.
        Log::Error("Store: cannot create a store at " + Quote(path) + " (" + reason +
                   (dirError ? "; creating its directory failed: " + dirError.message() : std::string()) +
                   "); keeping everything in memory for this run, nothing will be saved");
        return make(Impl::OpenMemory());
    }
    switch (kind) {
        case FailKind::Busy:
            refusal = Quote(path) + " is locked by another program (" + reason + "); it was left as it is";
            return nullptr;
        case FailKind::ReadOnly: {
            std::string readOnlyReason;
            std::unique_ptr<Impl> impl = Impl::OpenFile(path, true, readOnlyReason, kind);
            std::error_code ec;
            if (!impl && (!fs::exists(path + "-wal", ec) || fs::file_size(path + "-wal", ec) == 0))
                impl = Impl::OpenFile(path, true, readOnlyReason, kind, true);
            if (impl) {
                Log::Warning("Store: " + Quote(path) + " cannot be written (" + reason +
                             "); opened it read-only: the game runs, nothing will be saved");
                return take(std::move(impl));
            }
            refusal = Quote(path) + " cannot be written (" + reason + ") nor read (" + readOnlyReason +
                      "); it was left as it is";
            return nullptr;
        }
        case FailKind::Refuse:
            refusal = Quote(path) + " cannot be used as the store (" + reason + "); it was left as it is";
            return nullptr;
        case FailKind::Corrupt:
            break;
    }

    std::string moveError;
    std::string movedTo = MoveAside(path, moveError);
    if (movedTo.empty()) {
        refusal = Quote(path) + " is not a usable store (" + reason + ") and cannot be moved aside (" +
                  moveError + ")";
        return nullptr;
    }
    Log::Error("Store: " + Quote(path) + " is not a usable store (" + reason + "); moved it to " +
               Quote(movedTo) + " and starting a fresh store");
    std::unique_ptr<Impl> impl = Impl::OpenFile(path, false, reason, kind);
    if (!impl) {
        Log::Error("Store: cannot create a fresh store at " + Quote(path) + " (" + reason +
                   "); keeping everything in memory for this run, nothing will be saved");
        impl = Impl::OpenMemory();
    }
    impl->movedAside = movedTo;
    return take(std::move(impl));
}

std::string Store::DefaultPath() {
    fs::path base;
    // XDG: a relative $XDG_DATA_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else
        base = HomeDirectory() / ".local" / "share";
    fs::path dir = base / "sideslip";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) Log::Warning("Store: cannot create " + Quote(dir.string()) + " (" + ec.message() + ")");
    return (dir / "store.db").string();
}

int Store::GetInt(const std::string& key, int fallback) const {
    const Value* v = impl_->Find(key);
    if (!v) return fallback;
    if (const int* i = std::get_if<int>(v)) return *i;
    bool numeric = std::holds_alternative<float>(*v);
    impl_->WarnMismatch(key, *v, "int", numeric);
    return numeric ? TruncateToInt(std::get<float>(*v)) : fallback;
}

float Store::GetFloat(const std::string& key, float fallback) const {
    const Value* v = impl_->Find(key);
    if (!v) return fallback;
    if (const float* f = std::get_if<float>(v)) return *f;
    bool numeric = std::holds_alternative<int>(*v);
    impl_->WarnMismatch(key, *v, "float", numeric);
    return numeric ? static_cast<float>(std::get<int>(*v)) : fallback;
}

std::string Store::GetString(const std::string& key, const std::string& fallback) const {
    const Value* v = impl_->Find(key);
    if (!v) return fallback;
    if (const std::string* s = std::get_if<std::string>(v)) return *s;
    impl_->WarnMismatch(key, *v, "string", false);
    return fallback;
}

void Store::SetInt(const std::string& key, int value) {
    impl_->Put(key, value);
}

void Store::SetFloat(const std::string& key, float value) {
    if (!std::isfinite(value)) {
        Log::Error("Store: refusing to write the non-finite value " + std::to_string(value) + " to " +
                   Quote(key) + "; nothing is written");
        return;
    }
    impl_->Put(key, value);
}

void Store::SetString(const std::string& key, const std::string& value) {
    impl_->Put(key, value);
}

bool Store::HasKey(const std::string& key) const {
    return impl_->Find(key) != nullptr;
}

void Store::DeleteKey(const std::string& key) {
    impl_->Remove(key);
}

void Store::DeleteAll() {
    impl_->RemoveAll();
}

void Store::Save() {
    if (impl_->depth > 0)
        impl_->savePending = true;
    else
        impl_->Checkpoint();
}

Store::IntChange Store::AddInt(const std::string& key, int delta, int minimum) {
    Impl& s = *impl_;
    IntChange change;
    s.BeginLevel();
    if (s.depth == 1) s.durableCommit = true;
    change.before = s.ReadIntForUpdate(key);
    change.after = change.before;
    const long long wanted = static_cast<long long>(change.before) + delta;
    const bool refused = wanted < minimum || wanted < INT_MIN;
    if (!refused) {
        const int result = static_cast<int>(std::min<long long>(wanted, INT_MAX));
        s.PutValue(key, Value(result));
        change.after = result;
    }
    // Kept even when refused: a backup of an unreadable value stands either way.
    const bool stands = s.EndLevel(true);
    change.done = !refused && stands;
    if (!change.done) change.after = change.before;
    return change;
}

void Store::Refresh() {
    impl_->RefreshIfChanged();
}

bool Store::Transaction(const std::function<void()>& body) {
    impl_->BeginLevel();
    try {
        body();
    } catch (...) {
        impl_->EndLevel(false);
        throw;
    }
    return impl_->EndLevel(true);
}

const std::string& Store::Path() const {
    return impl_->path;
}

bool Store::Persistent() const {
    return impl_->persistent;
}

bool Store::ReadOnly() const {
    return impl_->readOnly;
}

const std::string& Store::MovedAsidePath() const {
    return impl_->movedAside;
}

int Store::KeyCount() const {
    return static_cast<int>(impl_->cache.size());
}

}  // namespace eng
