/*
 * Collects log messages from any thread and draws them as a filterable, scrollable list. While the
 * component is enabled, a listener passes each message to Record, which either raises the count of
 * a matching entry or adds a new one at the front. The list gives the display order and the
 * dictionary finds duplicates; both point to the same entries and must change together under the
 * book's lock. OnGui draws from copies and sends clicks back by kind and text rather than by
 * pointer.
 */
#include "game/diagnostics/ErrorConsoleToGUI.h"

#include <cmath>

#include "engine/core/Log.h"

namespace game {

using eng::OverlayGui::Align;
using eng::OverlayGui::Style;
namespace Gui = eng::OverlayGui;

// The formatted text is built from the member message, not from msg, which has already been moved
// from. This relies on message being declared before formattedMessage, because members are
// initialised in declaration order.
ErrorConsoleToGUI::CollapsedLog::CollapsedLog(std::string msg, std::string stack, LogType kind)
    : message(std::move(msg)),
      stackTrace(std::move(stack)),
      type(kind),
      formattedMessage(FormatMessage(kind, message)) {}

ErrorConsoleToGUI::ErrorConsoleToGUI() : book_(std::make_shared<Book>()) {}

const char* ErrorConsoleToGUI::TypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Log:
            return "Log";
        case LogType::Exception:
            return "Exception";
    }
    return "Log";
}

// The kind is part of the key, so the same text logged as a warning and as an error gives two
// entries, such as "Warning:low" and "Error:low".
std::string ErrorConsoleToGUI::Key(LogType type, const std::string& message) {
    return std::string(TypeName(type)) + ":" + message;
}

std::string ErrorConsoleToGUI::Prefix(LogType type) {
    switch (type) {
        case LogType::Warning:
            return "[W] WARNING: ";
        case LogType::Log:
            return "[L] LOG: ";
        case LogType::Error:
        case LogType::Assert:
        case LogType::Exception:
            return "[E] ERROR: ";
    }
    return "";
}

eng::Color ErrorConsoleToGUI::TypeColor(LogType type) {
    switch (type) {
        case LogType::Warning:
            return eng::Color::FromHex(0xFFC74C);
        case LogType::Error:
        case LogType::Assert:
        case LogType::Exception:
            return eng::Color::FromHex(0xFF4C4C);
        case LogType::Log:
            return eng::Color::FromHex(0xFFFFFF);
    }
    return eng::Color::FromHex(0xFFFFFF);
}

std::string ErrorConsoleToGUI::FormatMessage(LogType type, const std::string& message) {
    const char* colour = "#FFFFFF";
    if (type == LogType::Warning) colour = "#FFC74C";
    if (type == LogType::Error || type == LogType::Assert || type == LogType::Exception) colour = "#FF4C4C";
    return std::string("<color=") + colour + ">" + Prefix(type) + message + "</color>";
}

// An empty filter lets everything through. Error stands for the whole group of errors, asserts and
// exceptions, while the other kinds match only themselves.
bool ErrorConsoleToGUI::PassesFilter(LogType type, std::optional<LogType> filter) {
    if (!filter) return true;
    if (*filter == LogType::Error)
        return type == LogType::Error || type == LogType::Assert || type == LogType::Exception;
    return type == *filter;
}

ErrorConsoleToGUI::LogType ErrorConsoleToGUI::FromLevel(eng::LogLevel level) {
    switch (level) {
        case eng::LogLevel::Error:
            return LogType::Error;
        case eng::LogLevel::Assert:
            return LogType::Assert;
        case eng::LogLevel::Exception:
            return LogType::Exception;
        case eng::LogLevel::Warning:
            return LogType::Warning;
        case eng::LogLevel::Info:
            return LogType::Log;
    }
    return LogType::Log;
}

// Static and given the book directly, so the listener can call it without touching the component.
// The key is built before the lock is taken, which keeps the locked section short.
void ErrorConsoleToGUI::Record(Book& b, const std::string& msg, const std::string& stack, LogType type) {
    std::string key = Key(type, msg);
    std::lock_guard guard(b.lock);
    if (auto it = b.dict.find(key); it != b.dict.end()) {
        // A repeat only raises the count: the entry keeps its place in the list and the stack
        // trace of its first occurrence.
        it->second->Increment();
        return;
    }
    auto entry = std::make_shared<CollapsedLog>(msg, stack, type);
    b.dict.emplace(key, entry);
    b.list.push_front(entry);
    // One entry is added per call, so at most one is over the limit: with 101 entries, the one at
    // index 100 is the oldest and goes.
    if (static_cast<int>(b.list.size()) > MAX_LOGS) {
        std::shared_ptr<CollapsedLog> oldest = b.list[MAX_LOGS];
        b.list.erase(b.list.begin() + MAX_LOGS);
        // The key has to go too. Otherwise the next message with this text would raise the count
        // of an entry that is no longer listed, and would never appear.
        b.dict.erase(Key(oldest->type, oldest->message));
    }
}

void ErrorConsoleToGUI::HandleLog(const std::string& msg, const std::string& stack, LogType type) {
    Record(*book_, msg, stack, type);
}

void ErrorConsoleToGUI::ClearLogs() {
    std::lock_guard guard(book_->lock);
    book_->dict.clear();
    book_->list.clear();
}

std::vector<ErrorConsoleToGUI::CollapsedLog> ErrorConsoleToGUI::logList() const {
    std::lock_guard guard(book_->lock);
    std::vector<CollapsedLog> out;
    out.reserve(book_->list.size());
    for (const auto& e : book_->list) out.push_back(*e);
    return out;
}

std::vector<std::string> ErrorConsoleToGUI::logDictKeys() const {
    std::lock_guard guard(book_->lock);
    std::vector<std::string> out;
    // The map is unordered, so the keys come in no particular order.
    for (const auto& [k, v] : book_->dict) out.push_back(k);
    return out;
}

// Looks the entry up again by key because the caller holds only a copy. If it was dropped or
// cleared in the meantime, nothing happens.
void ErrorConsoleToGUI::ToggleExpanded(LogType type, const std::string& message) {
    std::lock_guard guard(book_->lock);
    if (auto it = book_->dict.find(Key(type, message)); it != book_->dict.end())
        it->second->isExpanded = !it->second->isExpanded;
}

int ErrorConsoleToGUI::entryCount() const {
    std::lock_guard guard(book_->lock);
    return static_cast<int>(book_->list.size());
}

void ErrorConsoleToGUI::OnEnable() {
    // The listener keeps the book alive, not the component: a call racing with OnDisable on
    // another thread lands in the book and is simply never shown.
    std::shared_ptr<Book> book = book_;
    listenerId_ =
        eng::Log::AddListener([book](eng::LogLevel level, const std::string& msg, const std::string& stack) {
            Record(*book, msg, stack, FromLevel(level));
        });
}

void ErrorConsoleToGUI::OnDisable() {
    // The id is -1 when no listener is registered, so a second call removes nothing.
    if (listenerId_ >= 0) eng::Log::RemoveListener(listenerId_);
    listenerId_ = -1;
}

void ErrorConsoleToGUI::BuildStyles() {
    logStyle = Style{};
    logStyle.wordWrap = true;
    logStyle.textColor = InfoWhite;
    logStyle.padding = 5.0f;
    logStyle.alignment = Align::UpperLeft;
    logStyle.fontSize = 16.0f;
    filterStyle = Style{};
    filterStyle.fontSize = 16.0f;
    filterStyle.textColor = InfoWhite;
    activeFilterStyle = filterStyle;
    activeFilterStyle.textColor = InfoWhite;
    clearButtonStyle = filterStyle;
    clearButtonStyle.fontSize = 18.0f;
    clearButtonStyle.padding = 5.0f;
    countStyle = Style{};
    countStyle.textColor = InfoWhite;
    countStyle.alignment = Align::MiddleRight;
    panelStyle = Style{};
    panelStyle.textColor = InfoWhite;
    panelStyle.padding = 10.0f;
    stylesBuilt_ = true;
}

void ErrorConsoleToGUI::OnGui() {
    if (!stylesBuilt_) BuildStyles();
    eng::Vec2 screen = Gui::ScreenSize();
    float W = screen.x, H = screen.y;

    Style toggle = filterStyle;
    toggle.background = FilterBG;
    // Drawn before the early return below, so the button that reopens the console is there while
    // the panel is hidden.
    if (Gui::Button({std::floor((W - 150.0f) / 2.0f), 10.0f, 150.0f, 30.0f},
                    showLogsPanel ? "HIDE CONSOLE" : "SHOW CONSOLE", toggle)) {
        showLogsPanel = !showLogsPanel;
    }
    if (!showLogsPanel) return;

    Style panel = panelStyle;
    panel.background = PanelBG;
    // Centres a panel of 90% of the width and 75% of the height: on a 1000 by 800 screen it starts
    // at (50, 100) and measures 900 by 600.
    Gui::BeginArea({(W - 0.9f * W) / 2.0f, (H - 0.75f * H) / 2.0f, 0.9f * W, 0.75f * H}, panel);
    Style title = logStyle;
    title.fontSize = 20.0f;
    title.alignment = Align::MiddleCenter;
    title.wordWrap = false;
    Gui::LayoutLabel("DEBUG CONSOLE", title);

    struct Filter {
        const char* label;
        std::optional<LogType> kind;
    };
    const Filter filters[] = {{"ALL", std::nullopt},
                              {"ERRORS", LogType::Error},
                              {"WARNINGS", LogType::Warning},
                              {"LOGS", LogType::Log}};
    Gui::BeginHorizontal();
    // Four buttons share the width left after the padding on both sides and three gaps of 8: for a
    // screen width of 1000 that is (900 - 20 - 24) / 4 = 214.
    float buttonWidth = (0.9f * W - 2.0f * panel.padding - 3.0f * 8.0f) / 4.0f;
    for (const Filter& f : filters) {
        // Two empty optionals compare equal, so "ALL" is highlighted when no filter is set.
        bool active = currentFilter == f.kind;
        Style s = active ? activeFilterStyle : filterStyle;
        s.background = active ? ActiveFilterBG : FilterBG;
        if (Gui::LayoutButton(f.label, s, 30.0f, buttonWidth)) currentFilter = f.kind;
    }
    Gui::EndHorizontal();

    // Drawn from copies of the entries taken under the lock: a logging thread may raise a count
    // at any moment, and never waits on the drawing.
    const std::vector<CollapsedLog> entries = logList();
    Gui::BeginScrollView(0.75f * H - 140.0f, scrollPosition);
    for (const CollapsedLog& e : entries) {
        if (!PassesFilter(e.type, currentFilter)) continue;
        Gui::BeginBox(LightBG);
        Gui::BeginHorizontal();
        Style entryStyle = logStyle;
        entryStyle.textColor = TypeColor(e.type);
        // Leaves room for the counter column; the minimum of 50 keeps the width from going
        // negative on a very narrow screen.
        float textWidth = std::max(50.0f, 0.9f * W - 2.0f * panel.padding - 50.0f - 40.0f);
        // Prefix and message as plain text: nothing inside the message is read as markup.
        if (Gui::LayoutButton(Prefix(e.type) + e.message, entryStyle, 0.0f, textWidth))
            ToggleExpanded(e.type, e.message);
        Gui::FlexibleSpace(50.0f);
        Gui::LayoutLabel(std::to_string(e.count), countStyle, 50.0f);
        Gui::EndHorizontal();
        if (e.isExpanded && !e.stackTrace.empty()) {
            Style stack = logStyle;
            stack.textColor = eng::Color(0.75f, 0.75f, 0.75f, 1.0f);
            Gui::LayoutLabel("--- STACK TRACE ---\n" + e.stackTrace, stack);
        }
        Gui::EndBox();
    }
    Gui::EndScrollView(scrollPosition);
    Gui::Space(5.0f);
    Style clear = clearButtonStyle;
    clear.background = FilterBG;
    // ClearLogs takes the lock itself, and the mutex is not recursive, so OnGui must not hold it
    // while handling clicks.
    if (Gui::LayoutButton("CLEAR CONSOLE", clear, 40.0f)) ClearLogs();
    Gui::EndArea();
}

}  // namespace game
