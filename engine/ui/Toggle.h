#pragma once
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAction.h"

namespace eng {

class Graphic;

// An on/off switch: a click flips it. The check mark graphic is enabled exactly while it is on.
class Toggle : public Selectable, public PointerClickHandler {
  public:
    UiAction<bool> onValueChanged;
    Ref<Graphic> graphic;

    bool isOn() const { return isOn_; }
    // Fires onValueChanged when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnCreate() override;
    void OnPointerClick(const PointerEvent& e) override;

  private:
    void Set(bool on, bool notify);
    void UpdateGraphic();
    bool isOn_ = false;
};

}  // namespace eng
