/*
 * Supplies today's local date to the game, either from the system clock or from a fixed date that
 * replaces it. The fixed date comes from the "date" setting, read on the first call to Today, or
 * from the script command registered in the constructor. Whichever of Set, UseSystemDate or the
 * command comes first marks the setting as read, so a later Today can't overwrite that choice.
 */
#include "engine/services/Calendar.h"

#include <cstdio>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/host/Automation.h"

namespace eng {

// Writes out only on success. The %c catches trailing characters, so exactly three converted
// fields are required. "2023-02-29" fails because February allows 28 + 0 days, while "2024-02-29"
// passes with 28 + 1.
bool LocalDate::Parse(const std::string& text, LocalDate& out) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    if (y < 1970 || m < 1 || m > 12 || d < 1) return false;
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > DAYS[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
    out = {y, m, d};
    return true;
}

Calendar::Calendar(Engine& engine) : engine_(engine) {
    engine.Module<Automation>().RegisterCommand(
        "date", [this](const std::vector<std::string>& a, const std::string&) -> Automation::Result {
            LocalDate d;
            settingRead_ = true;
            if (a.size() == 1 && a[0] == "system") {
                UseSystemDate();
                return {};
            }
            if (a.size() == 1 && LocalDate::Parse(a[0], d)) {
                Set(d);
                return {};
            }
            return {false, "date takes YYYY-MM-DD or system"};
        });
}

LocalDate Calendar::Today() const {
    if (!settingRead_) {
        settingRead_ = true;
        const std::string setting = engine_.application.Setting("date");
        LocalDate d;
        if (LocalDate::Parse(setting, d)) {
            fixed_ = d;
        } else if (!setting.empty()) {
            Log::Warning("Setting date = \"" + setting +
                         "\" is not a date YYYY-MM-DD; using the system date");
        }
    }
    if (fixed_) return *fixed_;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace eng
