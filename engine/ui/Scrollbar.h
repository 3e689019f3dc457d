#pragma once
#include "engine/core/Ref.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAction.h"

namespace eng {

class RectTransform;

// A handle of a given size sliding along a track: value 0..1 is the handle's position, size
// 0..1 its share of the track. Pressing or dragging puts the handle's centre under the pointer.
// The handle's anchors follow value and size.
class Scrollbar : public Selectable, public DragHandler {
  public:
    UiAction<float> onValueChanged;
    Ref<RectTransform> handleRect;
    SlideDirection direction = SlideDirection::LeftToRight;
    // Above 1 the value snaps to that many evenly spaced positions (3 gives 0, 0.5 and 1).
    int numberOfSteps = 0;

    float value() const { return value_; }
    // Clamped to 0..1 (and snapped to the steps); fires onValueChanged once when it changes.
    // A non-finite value is logged and ignored.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float size() const { return size_; }
    void SetSize(float s);

    void OnCreate() override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;

  private:
    void Set(float v, bool notify);
    float Constrain(float v) const;
    void UpdateVisuals();
    void SetFromPointer(const PointerEvent& e);

    float value_ = 0.0f;
    float size_ = 0.2f;
};

}  // namespace eng
