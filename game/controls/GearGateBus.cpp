#include "game/controls/GearGateBus.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Scrollbar.h"
#include "game/controls/GearShifter.h"
#include "game/driving/MainManager.h"

namespace game {

void GearGateBus::OnFrame() {
    MainManager* m = mainManager.Get();
    HybridGearController* g = gate.Get();
    if (!m || !g) return;
    const int mode = static_cast<int>(g->currentMode);
    if (mode == lastMode_) return;
    const bool first = lastMode_ < 0;
    lastMode_ = mode;
    if (first) return;  // the gate's resting row at the start chooses nothing
    const size_t lever = static_cast<size_t>(m->transmission);
    if (lever >= m->gearScrollbar.size()) return;
    eng::Scrollbar* bar = m->gearScrollbar[lever].Get();
    if (!bar) return;
    // The lever's upper position is reverse, the lower one drive.
    bar->SetValue(g->currentMode == HybridGearController::GearMode::Reverse ? 1.0f : 0.0f);
}

}  // namespace game
