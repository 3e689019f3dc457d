#pragma once
#include "engine/core/Engine.h"

namespace game {

// Keeps the system bars hidden: applies immersive mode before the first frame and again every
// repeatSeconds, since the system shows the bars again after some gestures. A refusal is
// logged and play goes on.
class ImmersiveMode : public eng::Component {
  public:
    float repeatSeconds = 10.0f;

    void ApplyImmersiveMode();
    void OnStart() override;
};

}  // namespace game
