#pragma once
#include "engine/core/Component.h"

namespace game {

// Sizes the projector on its own object to a length x width rectangle (metres) where the
// projection reaches its far clip distance: aspect = length / width, vertical field of view
// spanning the width. Runs every frame but writes only when the rectangle or the far clip
// changed, so what else adjusts the projector between those changes (the quality levels of
// ProjectorOptimizer) is kept.
class ProjectorSetup : public eng::Component {
  public:
    float length = 10.0f;  // metres along the projector's x axis
    float width = 5.0f;    // metres along its y axis

    // Sizes the projector now, whatever was applied before. False without a projector.
    bool Apply();

    void OnFrame() override;

  private:
    bool applied_ = false;
    bool reportedMissing_ = false;
    float lastLength_ = 0.0f, lastWidth_ = 0.0f, lastFar_ = 0.0f;
};

}  // namespace game
