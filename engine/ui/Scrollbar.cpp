/*
 * Keeps a scroll bar's value and size and turns them into the handle's anchors. Code calls and
 * pointer events both end in Set, which constrains the value, stores it, moves the handle and only
 * then calls the listeners, so a listener sees the new state. Pointer input runs the same layout
 * backwards, from a point on the track to the value that puts the handle there.
 */
#include "engine/ui/Scrollbar.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SlideTrack.h"

namespace eng {
void Scrollbar::SetValue(float v) {
    Set(v, true);
}
void Scrollbar::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Scrollbar::SetSize(float s) {
    if (!std::isfinite(s)) {
        Log::Warning("Scrollbar \"" + object().name + "\": size is not a number; kept " +
                     std::to_string(size_));
        return;
    }
    size_ = math::Clamp01(s);
    UpdateVisuals();
}

float Scrollbar::Constrain(float v) const {
    v = math::Clamp01(v);
    // With 5 steps there are 4 gaps, so 0.6 becomes Round(2.4) / 4 = 0.5. Requiring more than 1
    // step also keeps the divisor above zero.
    if (numberOfSteps > 1) {
        const float steps = static_cast<float>(numberOfSteps - 1);
        v = math::Round(v * steps) / steps;
    }
    return v;
}

void Scrollbar::Set(float v, bool notify) {
    if (!std::isfinite(v)) {
        Log::Warning("Scrollbar \"" + object().name + "\": value is not a number; kept " +
                     std::to_string(value_));
        return;
    }
    const float next = Constrain(v);
    const bool changed = next != value_;
    value_ = next;
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect.Get();
    if (!handle) return;
    const int axis = SlideAxis(direction);
    // The handle can travel 1 - size: value 0.5 with size 0.2 spans 0.4 to 0.6. When reversed,
    // value 0 spans 0.8 to 1.
    float start = value_ * (1.0f - size_);
    if (SlideReversed(direction)) start = 1.0f - start - size_;
    handle->anchorMin.Set(axis, start);
    handle->anchorMax.Set(axis, start + size_);
}

void Scrollbar::SetFromPointer(const PointerEvent& e) {
    RectTransform* track = ParentRect(handleRect.Get());
    if (!track) track = rectTransform();
    float t = 0.0f;
    if (!track || !TrackFraction(*track, direction, e.position, t)) return;
    // The handle's centre follows the pointer; a full-size handle cannot move.
    const float travel = 1.0f - size_;
    // Solves UpdateVisuals for the value: t 0.3 with size 0.2 gives (0.3 - 0.1) / 0.8 = 0.25. Near
    // the track's ends the result leaves 0..1 and Set clamps it.
    Set(travel > 0.0f ? (t - size_ * 0.5f) / travel : 0.0f, true);
}

void Scrollbar::OnCreate() {
    UpdateVisuals();
}

void Scrollbar::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e);
}

void Scrollbar::OnDrag(const PointerEvent& e) {
    if (IsInteractable()) SetFromPointer(e);
}

}  // namespace eng
