/*
 * Turns one finger's position into two axis values and a knob offset. The finger that presses
 * first owns the stick until Release, and events from other fingers are ignored.
 */
#include "game/characters/VirtualJoystick.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace game {

float VirtualJoystick::GetAxis(const std::string& name) const {
    if (name == "Horizontal") return value_.x;
    if (name == "Vertical") return value_.y;
    return 0.0f;
}

void VirtualJoystick::OnPointerDown(const eng::PointerEvent& e) {
    if (pointer_ >= 0) return;
    pointer_ = e.pointerId;
    Follow(e.position);
}

void VirtualJoystick::OnDrag(const eng::PointerEvent& e) {
    if (e.pointerId == pointer_) Follow(e.position);
}

void VirtualJoystick::OnPointerUp(const eng::PointerEvent& e) {
    if (e.pointerId == pointer_) Release();
}

void VirtualJoystick::OnDisable() {
    Release();
}

void VirtualJoystick::Follow(const eng::Vec2& screenPoint) {
    auto* rect = GetComponent<eng::RectTransform>();
    eng::Vec2 local(0.0f);
    // A point that cannot be mapped, or a range that is not positive, keeps the last value; the
    // negated test also catches NaN.
    if (!rect || !rect->ScreenPointToLocalPoint(screenPoint, local) || !(range > 0.0f)) return;
    const float length = glm::length(local);
    // Past the rim the knob keeps its direction: (220, 0) with range 110 becomes (110, 0), an axis
    // of 1.
    const eng::Vec2 knobAt = length > range ? local * (range / length) : local;
    value_ = knobAt / range;
    // Only the reported value is zeroed; the knob still follows the finger.
    if (glm::length(value_) < deadZone) value_ = eng::Vec2(0.0f);
    if (eng::RectTransform* k = knob.Get()) k->anchoredPosition = knobAt;
}

void VirtualJoystick::Release() {
    pointer_ = -1;
    value_ = eng::Vec2(0.0f);
    if (eng::RectTransform* k = knob.Get()) k->anchoredPosition = eng::Vec2(0.0f);
}

}  // namespace game
