#pragma once
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Color.h"
#include "engine/render/OverlayGui.h"

namespace game {

// The on-screen log console of development runs: every log message of the game, from any
// thread, folded by kind and text into entries with a counter, the newest MAX_LOGS kept, shown
// in a panel that a button at the top of the screen opens and closes.
class ErrorConsoleToGUI : public eng::Component {
  public:
    // The platform's log kinds, in this order.
    enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

    struct CollapsedLog {
        CollapsedLog(std::string msg, std::string stack, LogType kind);
        std::string message;
        std::string stackTrace;
        LogType type;
        // Kept in the form other tools expect: "<color=#RRGGBB>[W] WARNING: text</color>". The
        // console itself draws the prefix and message as plain text in that colour, so a
        // message can never change how it is shown.
        std::string formattedMessage;
        bool isExpanded = false;
        int count = 1;
        void Increment() { ++count; }
    };

    bool showLogsPanel = false;
    eng::Vec2 scrollPosition{0.0f};
    std::optional<LogType> currentFilter;  // empty: every kind
    static constexpr int MAX_LOGS = 100;
    eng::OverlayGui::Style logStyle, filterStyle, activeFilterStyle, clearButtonStyle, countStyle, panelStyle;
    static constexpr eng::Color PanelBG{0.18f, 0.18f, 0.18f, 1.0f};
    static constexpr eng::Color LightBG{0.25f, 0.25f, 0.25f, 1.0f};
    static constexpr eng::Color FilterBG{0.3f, 0.3f, 0.3f, 1.0f};
    static constexpr eng::Color ActiveFilterBG{0.1f, 0.45f, 0.7f, 1.0f};
    static constexpr eng::Color InfoWhite{0.9f, 0.9f, 0.9f, 1.0f};

    ErrorConsoleToGUI();

    // Safe from any thread.
    void HandleLog(const std::string& msg, const std::string& stack, LogType type);
    // The "CLEAR CONSOLE" action: empties the list and the index under the lock.
    void ClearLogs();
    // Copies of the entries, newest first (logList), and of the index keys (logDict).
    std::vector<CollapsedLog> logList() const;
    std::vector<std::string> logDictKeys() const;
    int entryCount() const;
    // Opens or closes the stack trace of an entry (the click on its line), under the lock.
    void ToggleExpanded(LogType type, const std::string& message);

    static const char* TypeName(LogType type);
    static std::string Key(LogType type, const std::string& message);
    static std::string Prefix(LogType type);
    static eng::Color TypeColor(LogType type);
    static std::string FormatMessage(LogType type, const std::string& message);
    static bool PassesFilter(LogType type, std::optional<LogType> filter);
    // The platform's three log levels as log kinds.
    static LogType FromLevel(eng::LogLevel level);

    void OnEnable() override;
    void OnDisable() override;
    void OnGui() override;

  private:
    // The entries live in a shared book so a log call still in flight on another thread when
    // the console goes away writes into memory that is still there.
    struct Book {
        mutable std::mutex lock;                         // guards both collections, as logDict's lock does
        std::deque<std::shared_ptr<CollapsedLog>> list;  // newest first
        std::unordered_map<std::string, std::shared_ptr<CollapsedLog>> dict;
    };
    static void Record(Book& book, const std::string& msg, const std::string& stack, LogType type);
    void BuildStyles();
    std::shared_ptr<Book> book_;
    int listenerId_ = -1;
    bool stylesBuilt_ = false;
};

}  // namespace game
