#pragma once
#include <string>

namespace game {

// What every walking figure reports about itself, for the character switcher, the telemetry
// and the tests: its state by name and whether it stands on something.
class WalkerStatus {
  public:
    virtual ~WalkerStatus() = default;
    virtual std::string WalkerState() const = 0;
    virtual bool WalkerGrounded() const = 0;
};

}  // namespace game
