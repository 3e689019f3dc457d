/*
 * Passes a pointer click on to onClick while the button is interactable.
 */
#include "engine/ui/Button.h"

namespace eng {

void Button::OnPointerClick(const PointerEvent& e) {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace eng
