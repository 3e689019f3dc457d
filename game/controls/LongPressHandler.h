#pragma once
#include <functional>
#include <vector>

#include "engine/core/Engine.h"

namespace game {

// Runs its actions once when its UI element has been held for requiredHoldTime; the finger must
// lift and press again to repeat. Needs an event trigger on its own object to hear the presses.
class LongPressHandler : public eng::Component {
  public:
    float requiredHoldTime = 1.0f;  // s
    std::vector<std::function<void()>> onLongPressExecuted;
    bool _isPointerDown = false;
    float _timer = 0.0f;  // s held so far
    int firedCount = 0;   // how many long presses fired (telemetry and tests)

    void OnStart() override;
    void OnFrame() override;
};

}  // namespace game
