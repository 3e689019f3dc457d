#pragma once
#include <climits>
#include <functional>
#include <memory>
#include <string>

namespace eng {

// The persistent key-value store everything the game remembers lives in: int,
// float and string values under string keys, backed by one SQLite file in WAL mode. Every row is
// cached in memory at open, so reads cost a hash lookup and never touch the disk; every write
// outside Transaction is its own committed SQLite transaction, so a process killed at any moment
// loses at most the write in flight.
//
// Used from the main thread only (the game's components); it does no locking of its own.
class Store {
  public:
    // Opens or creates the store file; ":memory:" gives an in-memory store (tests). Returns null
    // with the reason in refusal, and leaves the path exactly as it was, when:
    //  - the path is empty, or names anything but a regular file (a directory, a FIFO, a device);
    //  - another game process owns the store (an advisory lock on "<path>.lock" beside it);
    //  - another program holds the file locked past the busy timeout;
    //  - it is a valid database of another program, or cannot be opened for another reason.
    // Only a file SQLite calls corrupt or not a database is moved aside, to
    // "<path>.corrupt-YYYYmmdd-HHMMSS" (with its -wal/-shm companions), with an error logged, and
    // a fresh store is created. A valid file that cannot be written is opened read-only with a
    // warning: the run goes on, nothing is written. A location where no file can be created falls
    // back to memory with an error logged. Never throws.
    static std::unique_ptr<Store> Open(const std::string& path, std::string& refusal);
    // The same for callers without a way to stop (tests, tools): a refusal is logged as an error
    // and the store is in memory.
    static std::unique_ptr<Store> Open(const std::string& path);
    // $XDG_DATA_HOME/sideslip/store.db, else $HOME/.local/share/sideslip/store.db (directories created).
    static std::string DefaultPath();

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Absent keys read the fallback. A key written with another type converts between int and float
    // (an int read truncates toward zero, clamped to the int range); string <-> number reads the
    // fallback. Either mismatch logs one warning per key.
    int GetInt(const std::string& key, int fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;

    // A write replaces the key's value and type. Non-finite floats are refused with an error logged.
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    // The outcome of AddInt. before/after are the values read from and written to the file;
    // when done is false nothing was written and both hold the value the file has.
    struct IntChange {
        bool done = false;
        int before = 0;
        int after = 0;
    };

    // Money and counters: adds delta to the integer under key in one immediate, durable transaction
    // that reads the current value from the file itself, not the cache, so a value another process
    // wrote meanwhile is added to, never overwritten. Refused (done false) when the result would fall
    // below minimum (spending more than is held: pass minimum 0) or when the write fails; a result
    // above the int range saturates at INT_MAX (after - before says what was really added). An
    // absent key reads 0; a value that is no readable int is logged with its raw text, copied under
    // "<key> Backup" and counted as 0. Inside a Transaction it joins it (and commits with it).
    IntChange AddInt(const std::string& key, int delta, int minimum = INT_MIN);

    // Notices commits of other processes (SQLite's data_version) and reloads the cache when there
    // were any. Writes and transactions do this by themselves before they read or compare; callers
    // use it before showing values another process may have changed (the money after an ad paid).
    void Refresh();

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Forces everything committed so far into the database file and onto the disk (a full WAL
    // checkpoint with fsync), for the few writes that must survive a power cut at once. Inside a
    // Transaction it runs after the outermost one commits.
    void Save();

    // Runs body as one transaction: all writes inside land together or not at all. Nesting is
    // allowed; the outermost commits. When body throws, its writes are rolled back (on disk and in
    // the cache) and the exception is rethrown; an enclosing Transaction that catches it keeps its
    // own writes. Returns whether the writes stand: false when a write inside failed or the commit
    // did, and everything was rolled back (logged as an error). A nested call can only say that its
    // own level stands; the outermost one's result is the final word.
    bool Transaction(const std::function<void()>& body);

    // The file backing the store, or ":memory:" (also after falling back to memory).
    const std::string& Path() const;
    // False for an in-memory store, whether asked for or fallen back to.
    bool Persistent() const;
    // True when the file was opened read-only: writes change the values of this run only.
    bool ReadOnly() const;
    // Where an invalid file found at Open was moved to; empty when none was.
    const std::string& MovedAsidePath() const;
    // Number of keys held.
    int KeyCount() const;

  private:
    struct Impl;
    explicit Store(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
