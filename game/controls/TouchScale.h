#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace game {

// Shrinks a button slightly while it is held, so a press is felt as well as seen.
class TouchScale : public eng::Component {
  public:
    eng::Vec3 initialScale{1.0f};
    float scaleDownMultiplier = 0.95f;

    void OnStart() override;
    void ButtonDown();
    void ButtonUp();
};

}  // namespace game
