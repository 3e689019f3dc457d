/*
 * Keeps a list of option texts with a chosen index, and opens a temporary canvas of buttons to
 * choose from. A click toggles between Show and Hide; Show places the list from the dropdown's box
 * on the screen and gives each row a listener that calls SetValue and then Hide. value_ stays a
 * usable index, or 0 with no options, and the caption is refreshed before listeners hear of a
 * change. list_ alone tells whether the list is open; an open list is not rebuilt when the options
 * change.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"

namespace eng {
namespace {

// Covers the screen behind an open option list: a click anywhere else closes the list.
class DropdownBlocker : public Component, public PointerClickHandler {
  public:
    // A Ref, because the dropdown can go away while the blocker still exists; a click then does
    // nothing.
    Ref<Dropdown> dropdown;
    void OnPointerClick(const PointerEvent&) override {
        if (Dropdown* d = dropdown.Get()) d->Hide();
    }
};

// The open list is opaque, so nothing under it shows through or between its rows; white text,
// the chosen option in the accent colour.
const Vec4 LIST_BACK{0.08f, 0.09f, 0.12f, 1.0f};
const Vec4 ROW_COLOR{0.16f, 0.17f, 0.2f, 1.0f};
const Vec4 ROW_TEXT{1.0f, 1.0f, 1.0f, 1.0f};
const Vec4 CHOSEN_TEXT{1.0f, 0.70f, 0.10f, 1.0f};

}  // namespace

void Dropdown::SetOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    // Must follow the replacement, as Constrain reads the new list: a value of 4 becomes 2 when
    // three options remain.
    value_ = Constrain(value_);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
    // Appending cannot push value_ out of range, so no Constrain is needed. The refresh matters
    // when the list was empty: the caption goes from blank to the first option.
    options_.insert(options_.end(), options.begin(), options.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    SetOptions({});
}

int Dropdown::Constrain(int index) const {
    // std::clamp needs an upper bound no lower than its lower one; an empty list would give it -1.
    if (options_.empty()) return 0;
    return std::clamp(index, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::SetValue(int index) {
    Set(index, true);
}
void Dropdown::SetValueWithoutNotify(int index) {
    Set(index, false);
}

void Dropdown::Set(int index, bool notify) {
    const int next = Constrain(index);
    // Compared after constraining, so asking for index 9 while the last one, 2, is already chosen
    // fires nothing.
    const bool changed = next != value_;
    value_ = next;
    RefreshShownValue();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Dropdown::RefreshShownValue() {
    if (Text* caption = captionText.Get()) {
        caption->text = options_.empty() ? std::string() : options_[static_cast<size_t>(value_)];
    }
}

void Dropdown::Show() {
    if (expanded() || !IsInteractable()) return;
    RectTransform* own = rectTransform();
    Canvas* ownCanvas = own ? own->canvas() : nullptr;
    if (!ownCanvas) return;

    const Screen& screen = engine().screen;
    const float k = ownCanvas->scaleFactor();
    const Vec2 half = Vec2(static_cast<float>(screen.width), static_cast<float>(screen.height)) * 0.5f;
    // The dropdown's box in the list canvas's units, which are centred on the screen.
    const Rect box = own->ScreenBounds();
    const Vec2 lo = (box.min() - half) / k;
    const Vec2 hi = (box.max() - half) / k;
    const float rowWidth = hi.x - lo.x;
    const float rowHeight = itemHeight > 0.0f ? itemHeight : hi.y - lo.y;
    const float listHeight = rowHeight * static_cast<float>(options_.size());
    // Opens below if the rows fit there, and also if they fit on neither side. With half.y / k =
    // 540, a box from -400 to -360 and five rows of 40, the bottom would be -600, but above it the
    // top is only -160, so the list goes above and the first row is centred at -180.
    const bool below = lo.y - listHeight >= -half.y / k || hi.y + listHeight > half.y / k;
    const float firstCenter = below ? lo.y - rowHeight * 0.5f : hi.y + listHeight - rowHeight * 0.5f;

    engine().BeginBatch();
    Canvas* listCanvas =
        UiFactory::CreateCanvas(engine(), object().name + " List", ownCanvas->sortOrder + LIST_SORT_OFFSET);
    // The box was converted with the scale of the dropdown's own canvas; the list canvas must
    // scale the same way or the rows would miss the dropdown.
    listCanvas->referenceResolution = ownCanvas->referenceResolution;
    listCanvas->matchWidthOrHeight = ownCanvas->matchWidthOrHeight;
    SceneObject& root = listCanvas->object();
    // Made before the back and the rows so that they lie over it and are hit first.
    Panel* blocker = UiFactory::CreatePanel(root, "Blocker", Vec4(0.0f));
    blocker->object().AddComponent<DropdownBlocker>()->dropdown = this;
    const float listTop = firstCenter + rowHeight * 0.5f;
    Image* back =
        UiFactory::CreateImage(root, "List Back", {(lo.x + hi.x) * 0.5f, listTop - listHeight * 0.5f},
                               {rowWidth + 8.0f, listHeight + 8.0f}, LIST_BACK);
    back->cornerRadius = 8.0f;
    const Text* caption = captionText.Get();
    for (size_t i = 0; i < options_.size(); ++i) {
        const Vec2 center{(lo.x + hi.x) * 0.5f, firstCenter - rowHeight * static_cast<float>(i)};
        // One pixel of the list's back between rows keeps them apart.
        Button* row = UiFactory::CreateButton(root, "Option " + std::to_string(i), options_[i], center,
                                              {rowWidth, rowHeight - 2.0f});
        if (Image* img = row->GetComponent<Image>()) {
            img->color = ROW_COLOR;
            img->cornerRadius = 0.0f;
        }
        if (SceneObject* label = row->object().Find("Text")) {
            if (Text* t = label->GetComponent<Text>()) {
                t->color = static_cast<int>(i) == value_ ? CHOSEN_TEXT : ROW_TEXT;
                if (caption) t->fontSize = caption->fontSize;
            }
        }
        const int index = static_cast<int>(i);
        // The listener holds a Ref and its own index, as it runs long after this loop. Picking the
        // option already chosen only closes the list.
        row->onClick.AddListener([self = Ref<Dropdown>(this), index] {
            if (Dropdown* d = self.Get()) {
                d->SetValue(index);
                d->Hide();
            }
        });
    }
    engine().EndBatch();
    list_ = &root;
}

void Dropdown::Hide() {
    if (SceneObject* l = list_.Get()) {
        // Off at once so it takes no more events this frame; freed at the end of the frame.
        l->SetActive(false);
        engine().Destroy(l);
    }
    // Cleared at once, so expanded() turns false straight away and a second Hide, as from
    // OnDisable and then OnDestroy, does nothing.
    list_.Reset();
}

void Dropdown::OnCreate() {
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

void Dropdown::OnDestroy() {
    Hide();
}

void Dropdown::OnPointerClick(const PointerEvent& e) {
    if (!IsInteractable()) return;
    if (expanded()) {
        Hide();
    } else {
        Show();
    }
}

}  // namespace eng
