/*
 * Derives a throttle level from how far a finger has slid up since its press, and drains it while
 * no finger is down. The bar is rescaled after each change.
 */
#include "game/controls/SlideThrottle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace game {

// A range of zero or less has no level to show; it reads as empty rather than dividing by it.
float SlideThrottle::Top() const {
    return std::isfinite(maxThrottle) && maxThrottle > 0.0f ? maxThrottle : 0.0f;
}

void SlideThrottle::OnPointerDown(const eng::PointerEvent& e) {
    // The press leaves the current level alone; the first drag event replaces it.
    isDragging = true;
    initialPointerPosition = e.position;
}

void SlideThrottle::OnDrag(const eng::PointerEvent& e) {
    const float screenHeight = static_cast<float>(std::max(1, engine().screen.height));
    // On a screen 1000 pixels high, 250 pixels up gives 250 / 1000 * 2 = 0.5; sliding below the
    // press point clamps to 0.
    currentThrottle =
        std::clamp((e.position.y - initialPointerPosition.y) / screenHeight * 2.0f, 0.0f, Top());
    RefreshBar();
}

void SlideThrottle::OnPointerUp(const eng::PointerEvent&) {
    isDragging = false;
}

void SlideThrottle::OnFrame() {
    if (isDragging || currentThrottle <= 0.0f) return;
    currentThrottle = std::max(0.0f, currentThrottle - DRAIN_PER_SECOND * engine().time.frameTime);
    RefreshBar();
}

void SlideThrottle::RefreshBar() {
    eng::RectTransform* bar = throttleBar.Get();
    if (!bar) return;
    const float top = Top();
    bar->transform().SetLocalScale({1.0f, top > 0.0f ? currentThrottle / top : 0.0f, 1.0f});
}

}  // namespace game
