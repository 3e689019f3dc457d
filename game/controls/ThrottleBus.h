#pragma once
#include "engine/core/Engine.h"

namespace game {

class MainManager;
class SlideThrottle;

// Hands the slide throttle's level to the driving bus: while the slider is shown and set, the
// smoothed throttle axis is at least its level. It runs its step after the manager's smoothing
// (it is created after the manager), so the car reads the slider in the same frame.
class ThrottleBus : public eng::Component {
  public:
    eng::Ref<MainManager> mainManager;
    eng::Ref<SlideThrottle> throttle;

    void OnPhysicsStep() override;
};

}  // namespace game
