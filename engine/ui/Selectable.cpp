/*
 * Records by pointer id which pointers press and hover a control, and works out its state and tint
 * from those lists on each request. The pointer handlers add and remove ids, and OnDisable drops
 * them all. As the state itself is not stored, a change of interactable shows at the next query.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace eng {
namespace {

// An id is listed at most once, so one up or exit undoes repeated downs or enters.
void AddOnce(std::vector<int>& ids, int id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

void RemoveId(std::vector<int>& ids, int id) {
    std::erase(ids, id);
}

}  // namespace

SelectionState Selectable::state() const {
    // The order is the priority: a control both pressed and hovered counts as Pressed, and a
    // disabled one stays Disabled even while held.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pressed()) return SelectionState::Pressed;
    if (hovered()) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Vec4 Selectable::stateColor() const {
    switch (state()) {
        case SelectionState::Disabled:
            return disabledColor;
        case SelectionState::Pressed:
            return pressedColor;
        case SelectionState::Highlighted:
            return highlightedColor;
        case SelectionState::Normal:
            break;
    }
    return normalColor;
}

RectTransform* Selectable::rectTransform() const {
    return GetComponent<RectTransform>();
}

void Selectable::OnPointerDown(const PointerEvent& e) {
    if (IsInteractable()) AddOnce(pressedBy_, e.pointerId);
}

void Selectable::OnPointerUp(const PointerEvent& e) {
    // Done even when the control is not interactable; otherwise one switched off while held would
    // still count as pressed when switched on again.
    RemoveId(pressedBy_, e.pointerId);
}

void Selectable::OnPointerEnter(const PointerEvent& e) {
    AddOnce(hoveredBy_, e.pointerId);
}

void Selectable::OnPointerExit(const PointerEvent& e) {
    RemoveId(hoveredBy_, e.pointerId);
}

void Selectable::OnDisable() {
    // Hidden controls get no more events; nothing stays pressed behind the player's back.
    pressedBy_.clear();
    hoveredBy_.clear();
}

}  // namespace eng
