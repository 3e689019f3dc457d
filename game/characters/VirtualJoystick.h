#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvent.h"

namespace eng {
class RectTransform;
}

namespace game {

// The on-screen stick for walking: a finger pressed on its base and dragged moves the knob up
// to `range` reference units from the centre, and the stick reports its own "Horizontal" and
// "Vertical" axes (-1..1, right and up positive), apart from the platform's keyboard axes. It
// springs back to the centre when the finger lifts or the stick is hidden.
class VirtualJoystick : public eng::Component,
                        public eng::PointerDownHandler,
                        public eng::DragHandler,
                        public eng::PointerUpHandler {
  public:
    float range = 110.0f;    // reference units of knob travel for a full axis
    float deadZone = 0.08f;  // share of the range that still reads 0
    eng::Ref<eng::RectTransform> knob;

    // "Horizontal" or "Vertical"; any other name reads 0.
    float GetAxis(const std::string& name) const;
    eng::Vec2 value() const { return value_; }
    bool held() const { return pointer_ >= 0; }

    void OnPointerDown(const eng::PointerEvent& e) override;
    void OnDrag(const eng::PointerEvent& e) override;
    void OnPointerUp(const eng::PointerEvent& e) override;
    void OnDisable() override;

  private:
    void Follow(const eng::Vec2& screenPoint);
    void Release();
    eng::Vec2 value_{0.0f};
    int pointer_ = -1;
};

}  // namespace game
