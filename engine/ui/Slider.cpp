/*
 * Holds a value within a range and mirrors it in the anchors of the fill and the handle. Changes
 * to the value, the range or the rounding all pass through Set, which constrains, stores, updates
 * the anchors and then notifies. Pointer input becomes a fraction of the track first and reaches
 * Set through SetNormalizedValue.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SlideTrack.h"

namespace eng {
void Slider::SetMinValue(float v) {
    SetRange(v, max_);
}
void Slider::SetMaxValue(float v) {
    SetRange(min_, v);
}

void Slider::SetRange(float min, float max) {
    if (!std::isfinite(min) || !std::isfinite(max)) {
        Log::Warning("Slider \"" + object().name + "\": range is not a number; kept " + std::to_string(min_) +
                     ".." + std::to_string(max_));
        return;
    }
    // Both ends were checked before either is stored, so a bad one leaves the old range whole.
    min_ = min;
    max_ = max;
    // Storing the value again fits it to the new range: 8 in a range cut to 0..5 becomes 5. Even
    // an unchanged value needs this call, as its fraction of the range, and so the anchors, may
    // differ.
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    Set(value_, true);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

float Slider::normalizedValue() const {
    // Equal ends would make the fraction a division by zero.
    return min_ == max_ ? 0.0f : math::InverseLerp(min_, max_, value_);
}

void Slider::SetNormalizedValue(float t) {
    if (!std::isfinite(t)) return;
    // Also works when min is above max: a range of 10..0 at 0.25 gives 7.5.
    Set(min_ + (max_ - min_) * math::Clamp01(t), true);
}

float Slider::Constrain(float v) const {
    // std::clamp requires its lower bound first, and SetRange accepts the ends in either order.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    return wholeNumbers_ ? math::Round(v) : v;
}

void Slider::Set(float v, bool notify) {
    if (!std::isfinite(v)) {
        Log::Warning("Slider \"" + object().name + "\": value is not a number; kept " +
                     std::to_string(value_));
        return;
    }
    const float next = Constrain(v);
    const bool changed = next != value_;
    value_ = next;
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
    const int axis = SlideAxis(direction);
    const bool reversed = SlideReversed(direction);
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        // The fill reaches from the direction's start to the value: at 0.3 it spans 0 to 0.3, or
        // 0.7 to 1 when reversed.
        fill->anchorMin.Set(axis, reversed ? 1.0f - n : 0.0f);
        fill->anchorMax.Set(axis, reversed ? 1.0f : n);
    }
    if (RectTransform* handle = handleRect.Get()) {
        const float at = reversed ? 1.0f - n : n;
        handle->anchorMin.Set(axis, at);
        handle->anchorMax.Set(axis, at);
    }
}

void Slider::SetFromPointer(const PointerEvent& e) {
    RectTransform* track = ParentRect(handleRect.Get());
    if (!track) track = ParentRect(fillRect.Get());
    if (!track) track = rectTransform();
    float t = 0.0f;
    if (!track || !TrackFraction(*track, direction, e.position, t)) return;
    // The fraction is clamped there, so dragging past the track's end holds the end value.
    SetNormalizedValue(t);
}

void Slider::OnCreate() {
    UpdateVisuals();
}

void Slider::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e);
}

void Slider::OnDrag(const PointerEvent& e) {
    if (IsInteractable()) SetFromPointer(e);
}

}  // namespace eng
