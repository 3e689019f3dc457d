#pragma once
#include "engine/core/Engine.h"

namespace game {

class HybridGearController;
class MainManager;

// Lets the gear gate's Drive and Reverse rows choose the driving direction the way the scheme's
// three-position lever does: when the gate enters Reverse the active lever goes to its reverse
// position, when it enters Drive or Manual to its drive position. Flicks in Manual shift by
// themselves; this only watches the row.
class GearGateBus : public eng::Component {
  public:
    eng::Ref<MainManager> mainManager;
    eng::Ref<HybridGearController> gate;

    void OnFrame() override;

  private:
    int lastMode_ = -1;
};

}  // namespace game
