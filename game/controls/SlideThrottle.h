#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEvent.h"

namespace eng {
class RectTransform;
}

namespace game {

// A throttle set by sliding a finger up from where it touched: half the screen's height is a
// full level. The bar's vertical scale shows the level, and the level bleeds away at 0.5 per
// second once the finger is lifted.
class SlideThrottle : public eng::Component,
                      public eng::PointerDownHandler,
                      public eng::DragHandler,
                      public eng::PointerUpHandler {
  public:
    eng::Ref<eng::RectTransform> throttleBar;
    float maxThrottle = 1.0f;      // top of the range, above 0
    float currentThrottle = 0.0f;  // 0..maxThrottle
    bool isDragging = false;
    eng::Vec2 initialPointerPosition{0.0f};  // screen pixels

    static constexpr float DRAIN_PER_SECOND = 0.5f;

    void OnPointerDown(const eng::PointerEvent& e) override;
    void OnDrag(const eng::PointerEvent& e) override;
    void OnPointerUp(const eng::PointerEvent& e) override;
    void OnFrame() override;

  private:
    float Top() const;
    void RefreshBar();
};

}  // namespace game
