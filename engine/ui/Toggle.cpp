/*
 * Keeps an on/off state and its check mark in step, storing the state and updating the graphic
 * before listeners hear of it.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"

namespace eng {

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) {
        // Refreshed even without a change, in case the graphic was assigned or switched since the
        // last update.
        UpdateGraphic();
        return;
    }
    isOn_ = on;
    UpdateGraphic();
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::UpdateGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

void Toggle::OnCreate() {
    UpdateGraphic();
}

void Toggle::OnPointerClick(const PointerEvent& e) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

}  // namespace eng
