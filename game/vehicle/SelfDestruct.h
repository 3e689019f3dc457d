#pragma once
#include "engine/core/Component.h"

namespace game {

// Removes a finished effect: once the particle effect on the same object has stopped playing,
// the object is destroyed selfDestructTime seconds later.
class SelfDestruct : public eng::Component {
  public:
    float selfDestructTime = 1.0f;  // seconds

    void OnFrame() override;

  private:
    bool scheduled_ = false;
};

}  // namespace game
