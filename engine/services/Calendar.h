#pragma once
#include <optional>
#include <string>

#include "engine/core/Engine.h"

namespace eng {

// A day of the local calendar.
struct LocalDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    // YYYYMMDD, so that any two different days compare different.
    int Key() const { return year * 10000 + month * 100 + day; }
    bool operator==(const LocalDate&) const = default;
    // "YYYY-MM-DD"; false for anything else or a day that does not exist.
    static bool Parse(const std::string& text, LocalDate& out);
};

// Today's local date. Scripted runs may set the date (setting "date" = YYYY-MM-DD, or the script
// command "date YYYY-MM-DD|system") to play through days and months in seconds.
class Calendar : public EngineModule {
  public:
    explicit Calendar(Engine& engine);
    LocalDate Today() const;
    void Set(const LocalDate& date) {
        settingRead_ = true;
        fixed_ = date;
    }
    void UseSystemDate() {
        settingRead_ = true;
        fixed_.reset();
    }

  private:
    Engine& engine_;
    mutable bool settingRead_ = false;  // the configuration is applied after the engine exists
    mutable std::optional<LocalDate> fixed_;
};

}  // namespace eng
