#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class Image;
}

namespace game {

// A close button that pulses between two scales and removes its object after a delay.
class CloseImage : public eng::Component {
  public:
    eng::Ref<eng::Image> image;
    float destroyTime = 2.0f;  // s of game time before the object is removed
    float minScale = 0.8f;
    float maxScale = 1.2f;
    float pulseDuration = 2.0f;  // s from the smallest to the largest scale

    void OnStart() override;
    void DestroyObject();
    // The scale at game time t: minScale at 0, maxScale at pulseDuration, back at twice that.
    float ScaleAt(double t) const;

  private:
    eng::Routine Pulse();
    eng::Routine Removal();
};

}  // namespace game
