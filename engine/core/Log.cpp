#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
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
};

LogState& State() {
    static LogState state;
    return state;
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

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "Log";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
    }
    return "Log";
}

void Log::Write(LogLevel level, const std::string& message) {
    LogState& s = State();
    if (!s.enabled.load()) return;
    std::vector<Listener> copy;
    {
        std::lock_guard lock(s.mutex);
        if (s.echo.load()) std::fprintf(stderr, "[%s] %s\n", LevelName(level), message.c_str());
        copy.reserve(s.listeners.size());
        for (auto& [id, l] : s.listeners) copy.push_back(l);
    }
    // Called outside the lock so that a listener may log or remove itself.
    for (auto& l : copy) l(level, message, std::string());
}

int Log::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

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

}  // namespace eng
