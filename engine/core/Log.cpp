/*
 * Sends each log message to up to three places: a size-limited file, standard error and registered
 * listeners. Every public logging call ends in Write, which takes the one lock in the shared
 * LogState, writes to the file and standard error under it, copies the listener list, then calls
 * the copies once the lock is released. The two output switches are atomics, so they can be
 * flipped without that lock. The rest supports this path: stack capture and exception description
 * turn runtime data into readable text, and opening a file sets its old copy aside.
 */
#include "engine/core/Log.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace eng {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Listener>> listeners;
    int nextId = 1;
    std::atomic<bool> enabled{true};
    std::atomic<bool> echo{true};
    std::FILE* file = nullptr;
    size_t fileBytes = 0;
    size_t fileLimit = Log::MAX_FILE_BYTES;
    // Once set, it stays set until the next OpenFile, so even a short message that would still fit
    // is dropped.
    bool fileFull = false;
};

// A function-local static is built on first use, and C++ makes that thread-safe, so logging works
// even during another file's static initialisation.
LogState& State() {
    static LogState state;
    return state;
}

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps only the milliseconds within the current second; localtime_r has no
    // field for them.
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
    return buf;
}

// Under the state's lock.
void WriteToFile(LogState& s, LogLevel level, const std::string& message, const std::string& stack) {
    if (!s.file || s.fileFull) return;
    std::string line = TimeStamp() + " [" + Log::LevelName(level) + "] " + message + "\n";
    // The stack gets a newline only if it lacks one, since CaptureStackTrace already ends every
    // frame with one.
    if (!stack.empty()) line += stack + (stack.back() == '\n' ? "" : "\n");
    // The whole line is tested before any of it is written, so the file never holds half a
    // message. The closing notice itself is not counted and may go slightly past the limit.
    if (s.fileBytes + line.size() > s.fileLimit) {
        std::fputs("-- log file full: later messages are not written --\n", s.file);
        std::fflush(s.file);
        s.fileFull = true;
        return;
    }
    std::fputs(line.c_str(), s.file);
    // Flushed per line: the lines before a crash are the ones that matter.
    std::fflush(s.file);
    s.fileBytes += line.size();
}

std::string Demangle(const char* name) {
    int status = 0;
    // The demangler returns memory from malloc, hence free as the deleter. A name it rejects gives
    // a nonzero status and is returned unchanged.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

}  // namespace

void Log::Info(const std::string& message) {
    Write(LogLevel::Info, message);
}
void Log::Warning(const std::string& message) {
    Write(LogLevel::Warning, message);
}
void Log::Error(const std::string& message) {
    Write(LogLevel::Error, message);
}
void Log::Exception(const std::string& message, const std::string& stackTrace) {
    Write(LogLevel::Exception, message, stackTrace);
}

bool Log::Check(bool ok, const std::string& message) {
    // Skipping one frame drops Check itself, so the trace begins at the code whose invariant
    // failed.
    if (!ok) Write(LogLevel::Assert, message, CaptureStackTrace(1));
    return ok;
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "Log";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
        case LogLevel::Assert:
            return "Assert";
        case LogLevel::Exception:
            return "Exception";
    }
    return "Log";
}

bool Log::IsError(LogLevel level) {
    return level == LogLevel::Error || level == LogLevel::Assert || level == LogLevel::Exception;
}

void Log::Write(LogLevel level, const std::string& message, const std::string& stackTrace) {
    LogState& s = State();
    const bool error = IsError(level);
    // Read once, so that standard error and the listeners treat this message alike even if another
    // thread flips the switch meanwhile.
    const bool enabled = s.enabled.load();
    std::vector<Listener> copy;
    {
        std::lock_guard lock(s.mutex);
        // Placed before the tests of the switches, so warnings and errors reach an open file
        // whatever those are set to. Info never goes to the file.
        if (level != LogLevel::Info) WriteToFile(s, level, message, stackTrace);
        if (s.echo.load() && (error || enabled)) {
            std::fprintf(stderr, "[%s] %s\n", LevelName(level), message.c_str());
            if (error && !stackTrace.empty()) std::fprintf(stderr, "%s\n", stackTrace.c_str());
        }
        if (error || enabled) {
            copy.reserve(s.listeners.size());
            for (auto& [id, l] : s.listeners) copy.push_back(l);
        }
    }
    // Called outside the lock so that a listener may log or remove itself.
    for (auto& l : copy) l(level, message, stackTrace);
}

int Log::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1 and are not reused after removal, so a stale id cannot remove a newer
    // listener.
    int id = s.nextId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

// An unknown id does nothing. A Write that has already copied the list may still call the listener
// after this returns, so what the listener uses must outlive such a call.
void Log::RemoveListener(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [id](auto& p) { return p.first == id; });
}

void Log::SetEnabled(bool enabled) {
    State().enabled = enabled;
}
bool Log::Enabled() {
    return State().enabled.load();
}
void Log::SetEcho(bool echo) {
    State().echo = echo;
}

bool Log::OpenFile(const std::string& path, std::string& error, size_t maxBytes) {
    namespace fs = std::filesystem;
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // A file already open is closed first, so calling this again rotates it too. If a later step
    // fails, the handle stays null and WriteToFile skips its work.
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    std::error_code ec;
    // The rename replaces an older ".1" file, so one earlier log is kept. The error code covers
    // both the existence test and the rename.
    if (fs::exists(path, ec)) fs::rename(path, path + ".1", ec);  // the previous run's file
    if (ec) {
        error = "cannot keep the previous log " + path + " (" + ec.message() + ")";
        return false;
    }
    s.file = std::fopen(path.c_str(), "w");
    if (!s.file) {
        error = "cannot write log file " + path;
        return false;
    }
    s.fileBytes = 0;
    s.fileLimit = maxBytes;
    s.fileFull = false;
    return true;
}

void Log::CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

// Rethrowing is the way to look inside an exception_ptr, and the runtime reports the current type
// only within a handler. A std::runtime_error holding "bad" becomes "std::runtime_error: bad"; a
// thrown type outside std::exception gives its type name alone.
std::string Log::DescribeException(std::exception_ptr error) {
    if (!error) return "no exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& ex) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return (type ? Demangle(type->name()) : std::string("exception")) + ": " + ex.what();
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? Demangle(type->name()) : std::string("an unknown exception");
    }
}

std::string Log::CaptureStackTrace(int skip) {
    constexpr int MAX_FRAMES = 48;
    void* frames[MAX_FRAMES];
    const int n = backtrace(frames, MAX_FRAMES);
    std::string out;
    // Frame 0 is this function, so with skip 1 the loop starts at frame 2. A skip beyond the
    // captured depth gives an empty string.
    for (int i = 1 + skip; i < n; ++i) {
        Dl_info info{};
        char line[64];
        if (dladdr(frames[i], &info) && info.dli_sname) {
            out += Demangle(info.dli_sname);
        } else if (info.dli_fname) {
            // No symbol (a static function): the module and offset, for addr2line.
            const auto offset =
                reinterpret_cast<const char*>(frames[i]) - static_cast<const char*>(info.dli_fbase);
            // The offset is taken from the module's load base, so it stays the same when the
            // module is loaded at another address.
            std::snprintf(line, sizeof line, "(+0x%lx)", static_cast<unsigned long>(offset));
            out += std::filesystem::path(info.dli_fname).filename().string() + line;
        } else {
            std::snprintf(line, sizeof line, "%p", frames[i]);
            out += line;
        }
        out += '\n';
    }
    return out;
}

}  // namespace eng
