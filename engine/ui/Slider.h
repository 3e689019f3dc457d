#pragma once
#include "engine/core/Ref.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAction.h"

namespace eng {

class RectTransform;

// A value between minValue and maxValue set by pressing or dragging along the track. The
// track is the handle's parent rectangle (or the fill's, or the slider's own); the fill's and
// the handle's anchors follow the value so the drawing step needs no slider logic.
class Slider : public Selectable, public DragHandler {
  public:
    UiAction<float> onValueChanged;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SlideDirection direction = SlideDirection::LeftToRight;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    // Range changes keep the value inside the range, firing onValueChanged if it moves.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetRange(float min, float max);
    void SetWholeNumbers(bool whole);

    float value() const { return value_; }
    // Clamps to the range and rounds for whole numbers (halves to even); fires onValueChanged
    // once when the stored value changes. A non-finite value is logged and ignored.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // The value as a fraction of the range, 0..1 (0 for an empty range).
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnCreate() override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;

  private:
    void Set(float v, bool notify);
    float Constrain(float v) const;
    void UpdateVisuals();
    void SetFromPointer(const PointerEvent& e);

    float min_ = 0.0f;
    float max_ = 1.0f;
    float value_ = 0.0f;
    bool wholeNumbers_ = false;
};

}  // namespace eng
