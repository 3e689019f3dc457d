#pragma once
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace eng {

// Assert is a failed check of a programmer invariant, Exception an error thrown and caught
// (a routine that failed); both are errors for every sink.
enum class LogLevel { Info, Warning, Error, Assert, Exception };

// The game's diagnostics, safe from any thread.
//
// Where messages go: warnings and errors (asserts and exceptions included) always reach the
// log file once one is open, and errors also standard error. Info and warnings reach standard
// error and the listeners only while output is enabled (a development run; the start scene
// switches it off otherwise). Listeners may be called from any thread that logs, so they do
// their own locking; they are called outside the log's lock.
class Log {
  public:
    using Listener = std::function<void(LogLevel, const std::string& message, const std::string& stackTrace)>;

    static void Info(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
    // An exception caught by the engine; stackTrace as CaptureStackTrace returns it.
    static void Exception(const std::string& message, const std::string& stackTrace);
    // A programmer invariant: when ok is false, logs message as a failed check with the stack
    // trace of the caller. Returns ok, so a caller can skip the step that needs it.
    static bool Check(bool ok, const std::string& message);
    static void Write(LogLevel level, const std::string& message, const std::string& stackTrace = "");

    // Returns an id for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // Output switch for info and warnings on standard error and for the listeners. Errors are
    // never switched off.
    static void SetEnabled(bool enabled);
    static bool Enabled();
    // Standard error as a whole; tests turn it down to keep their output short.
    static void SetEcho(bool echo);

    // Opens the log file for warnings and errors. The previous run's file is kept beside it as
    // PATH.1; once maxBytes are written the file says so and takes no more. Returns false with
    // a reason when the file cannot be opened (the game runs on without one).
    static bool OpenFile(const std::string& path, std::string& error, size_t maxBytes = MAX_FILE_BYTES);
    static void CloseFile();
    static constexpr size_t MAX_FILE_BYTES = 1024 * 1024;

    // The calling thread's stack, one frame a line, innermost first, skipping the given number
    // of innermost frames besides this function. Empty where the platform cannot tell.
    static std::string CaptureStackTrace(int skip = 0);

    // "type: what" of a caught exception, for the message of an Exception entry.
    static std::string DescribeException(std::exception_ptr error);

    static const char* LevelName(LogLevel level);
    // Error, Assert and Exception.
    static bool IsError(LogLevel level);
};

}  // namespace eng
