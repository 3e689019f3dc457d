/*
 * Raises the manager's vertical to the slide throttle's level, capped at 1, on each physics step;
 * a larger value already there is kept, and an empty or inactive throttle changes nothing.
 */
#include "game/controls/ThrottleBus.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "game/controls/SlideThrottle.h"
#include "game/driving/MainManager.h"

namespace game {

void ThrottleBus::OnPhysicsStep() {
    MainManager* m = mainManager.Get();
    SlideThrottle* t = throttle.Get();
    if (!m || !t || !t->object().IsActiveInTree() || t->currentThrottle <= 0.0f) return;
    m->vertical = std::max(m->vertical, std::min(t->currentThrottle, 1.0f));
}

}  // namespace game
