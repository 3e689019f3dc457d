#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAction.h"

namespace eng {

// Fires onClick when a pointer is pressed and released over it while it is interactable.
class Button : public Selectable, public PointerClickHandler {
  public:
    UiAction<> onClick;

    void OnPointerClick(const PointerEvent& e) override;
};

}  // namespace eng
