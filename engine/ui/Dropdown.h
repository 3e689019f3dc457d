#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAction.h"

namespace eng {

class SceneObject;
class Text;

// A choice among option texts. A click opens the option list: a canvas of its own above every
// other (sort order of the dropdown's canvas + LIST_SORT_OFFSET) with a full-screen blocker
// that closes it and one button per option, named "Option <index>" and labelled with the
// option's text, stacked below the dropdown (above it when there is no room below).
class Dropdown : public Selectable, public PointerClickHandler {
  public:
    static constexpr int LIST_SORT_OFFSET = 30000;

    UiAction<int> onValueChanged;
    Ref<Text> captionText;  // shows the chosen option's text
    // Height of one option row in canvas units; 0 uses the dropdown's own height.
    float itemHeight = 0.0f;

    const std::vector<std::string>& options() const { return options_; }
    // Replacing the options keeps the value inside the new list, without firing.
    void SetOptions(std::vector<std::string> options);
    void AddOptions(const std::vector<std::string>& options);
    void ClearOptions();

    int value() const { return value_; }
    // Clamped to the options (0 when there are none); fires onValueChanged once when it changes.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    // Puts the chosen option's text on the caption.
    void RefreshShownValue();

    bool expanded() const { return static_cast<bool>(list_); }
    SceneObject* list() const { return list_.Get(); }
    void Show();
    void Hide();

    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPointerClick(const PointerEvent& e) override;

  private:
    void Set(int index, bool notify);
    int Constrain(int index) const;

    std::vector<std::string> options_;
    int value_ = 0;
    Ref<SceneObject> list_;
};

}  // namespace eng
