#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvent.h"

namespace eng {

class Graphic;
class RectTransform;

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

// Base of the controls a player operates (button, toggle, slider, dropdown, scroll bar). It
// follows which pointers press and hover it; the drawing step tints targetGraphic by state.
class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler {
  public:
    // A control that is not interactable still takes the pointer (nothing behind it reacts)
    // but does nothing.
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Vec4 normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool IsInteractable() const { return interactable && IsLive(); }
    // A pointer that went down on this control is still held.
    bool pressed() const { return !pressedBy_.empty(); }
    bool hovered() const { return !hoveredBy_.empty(); }
    SelectionState state() const;
    Vec4 stateColor() const;
    RectTransform* rectTransform() const;

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerEnter(const PointerEvent& e) override;
    void OnPointerExit(const PointerEvent& e) override;
    void OnDisable() override;

  private:
    std::vector<int> pressedBy_, hoveredBy_;  // pointer ids
};

}  // namespace eng
