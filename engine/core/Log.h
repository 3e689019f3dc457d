#pragma once
#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Info, Warning, Error };

// The game's diagnostics. Listeners may be called from any thread that logs, so they must do
// their own locking; the standard error stream is written under the log's own lock.
class Log {
  public:
    using Listener = std::function<void(LogLevel, const std::string& message, const std::string& stackTrace)>;

    static void Info(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
    static void Write(LogLevel level, const std::string& message);

    // Returns an id for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // Output switch: when off, nothing is printed and no listener is called.
    static void SetEnabled(bool enabled);
    static bool Enabled();
    // Printing to stderr only (listeners still run); tests turn it down to keep output short.
    static void SetEcho(bool echo);

    static const char* LevelName(LogLevel level);
};

}  // namespace eng
