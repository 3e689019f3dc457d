/*
 * Builds complete widget subtrees in code. Each creator opens a batch, makes an object under the
 * given parent, adds its RectTransform, graphics and child parts, then wires those parts into the
 * controlling component and returns it. Simple creators are reused by the larger ones, so a button
 * starts as an image, which starts as a plain rect. Child order matters, because later siblings
 * are drawn and hit in front of earlier ones.
 */
#include "engine/ui/UiFactory.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace eng {
namespace {

// Keeps a construction batch open for the scope, so OnCreate sees the fields set here.
class Batch {
  public:
    // Batches nest, since creators call each other: CreateButton opens one, CreateImage a second
    // and CreateRect a third. Each begin therefore needs its own end.
    explicit Batch(Engine& e) : engine_(e) { engine_.BeginBatch(); }
    // The destructor closes the batch on each way out of the scope, after the return value has
    // been read.
    ~Batch() { engine_.EndBatch(); }
    // A copy would end the same batch twice.
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

  private:
    Engine& engine_;
};

const Vec4 TRACK_COLOR{0.25f, 0.25f, 0.28f, 1.0f};
const Vec4 FILL_COLOR{0.2f, 0.6f, 1.0f, 1.0f};
const Vec4 LABEL_COLOR{0.1f, 0.1f, 0.1f, 1.0f};

// Opens no batch of its own, so it must be called while the creator's batch is open.
RectTransform* StretchedChild(SceneObject& parent, const std::string& name) {
    SceneObject* o = parent.engine().CreateObject(name, &parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->Stretch();
    return rt;
}

// For text on a control's own graphic. The rect is stretched over the parent, so the label follows
// the control's size.
Text* Label(SceneObject& parent, const std::string& text, int fontSize) {
    RectTransform* rt = StretchedChild(parent, "Text");
    auto* t = rt->object().AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = LABEL_COLOR;
    // Labels let the press through to their control, which gets it by bubbling anyway.
    t->raycastTarget = false;
    return t;
}

}  // namespace

Canvas* UiFactory::CreateCanvas(Engine& engine, const std::string& name, int sortOrder, SceneObject* parent) {
    Batch batch(engine);
    SceneObject* o = engine.CreateObject(name, parent);
    o->AddComponent<RectTransform>()->Stretch();
    auto* canvas = o->AddComponent<Canvas>();
    // Canvases are sorted in ascending order, so a higher value is drawn in front and is hit
    // first.
    canvas->sortOrder = sortOrder;
    return canvas;
}

RectTransform* UiFactory::CreateRect(SceneObject& parent, const std::string& name, const Vec2& position,
                                     const Vec2& size) {
    Batch batch(parent.engine());
    SceneObject* o = parent.engine().CreateObject(name, &parent);
    auto* rt = o->AddComponent<RectTransform>();
    // The position is an offset from the anchors, which stay at their defaults here; a caller that
    // changes the anchors has to set the position to suit them.
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

Image* UiFactory::CreateImage(SceneObject& parent, const std::string& name, const Vec2& position,
                              const Vec2& size, const Vec4& color) {
    Batch batch(parent.engine());
    RectTransform* rt = CreateRect(parent, name, position, size);
    auto* img = rt->object().AddComponent<Image>();
    img->color = color;
    return img;
}

Panel* UiFactory::CreatePanel(SceneObject& parent, const std::string& name, const Vec4& color) {
    Batch batch(parent.engine());
    // Stretched over the parent, which is why this creator takes neither position nor size.
    RectTransform* rt = StretchedChild(parent, name);
    auto* panel = rt->object().AddComponent<Panel>();
    panel->color = color;
    return panel;
}

Text* UiFactory::CreateText(SceneObject& parent, const std::string& name, const std::string& text,
                            const Vec2& position, const Vec2& size, int fontSize) {
    Batch batch(parent.engine());
    RectTransform* rt = CreateRect(parent, name, position, size);
    // Unlike Label, this leaves colour and raycastTarget at the component's defaults.
    auto* t = rt->object().AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    return t;
}

Button* UiFactory::CreateButton(SceneObject& parent, const std::string& name, const std::string& label,
                                const Vec2& position, const Vec2& size) {
    Batch batch(parent.engine());
    Image* img = CreateImage(parent, name, position, size);
    img->cornerRadius = 12.0f;
    // The button sits on the same object as its image, so a hit on the image finds the button at
    // once, without climbing to a parent.
    auto* button = img->object().AddComponent<Button>();
    button->targetGraphic = img;
    Label(img->object(), label, 32);
    return button;
}

Slider* UiFactory::CreateSlider(SceneObject& parent, const std::string& name, const Vec2& position,
                                const Vec2& size, float min, float max, float value,
                                SlideDirection direction) {
    Batch batch(parent.engine());
    RectTransform* rt = CreateRect(parent, name, position, size);
    SceneObject& o = rt->object();
    // Created first so that it lies behind the fill, with the handle, created last, on top of
    // both.
    auto* background = StretchedChild(o, "Background")->object().AddComponent<Image>();
    background->color = TRACK_COLOR;
    RectTransform* fillArea = StretchedChild(o, "Fill Area");
    RectTransform* fill = StretchedChild(fillArea->object(), "Fill");
    fill->object().AddComponent<Image>()->color = FILL_COLOR;
    RectTransform* handleArea = StretchedChild(o, "Handle Slide Area");
    RectTransform* handle = StretchedChild(handleArea->object(), "Handle");
    // A square knob as thick as the track.
    const bool horizontal =
        direction == SlideDirection::LeftToRight || direction == SlideDirection::RightToLeft;
    // Thickness is the side across the sliding direction. A horizontal slider of 200 by 20 gives
    // (20, 0); a vertical one of 20 by 200 gives (0, 20).
    handle->sizeDelta = horizontal ? Vec2(size.y, 0.0f) : Vec2(0.0f, size.x);
    auto* knob = handle->object().AddComponent<Image>();
    knob->shape = "circle";
    auto* slider = o.AddComponent<Slider>();
    slider->direction = direction;
    // The parts are assigned before the range and value are set, so the slider already knows its
    // fill and handle when those calls run.
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->targetGraphic = knob;
    // The range goes first, so that the value is set against min and max and not against the
    // default limits.
    slider->SetRange(min, max);
    slider->SetValueWithoutNotify(value);
    return slider;
}

Toggle* UiFactory::CreateToggle(SceneObject& parent, const std::string& name, const std::string& label,
                                const Vec2& position, const Vec2& size, bool isOn) {
    Batch batch(parent.engine());
    RectTransform* rt = CreateRect(parent, name, position, size);
    SceneObject& o = rt->object();
    // A square as high as the toggle, created at zero because its anchors change on the next line
    // and its real position is set after that.
    RectTransform* box = CreateRect(o, "Background", Vec2(0.0f), Vec2(size.y, size.y));
    box->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    // The anchors sit at the middle of the left edge, so with a centred pivot half the height
    // brings the box flush with that edge. At height 40 the box is 40 by 40 with its centre at x =
    // 20.
    box->anchoredPosition = Vec2(size.y * 0.5f, 0.0f);
    auto* boxImage = box->object().AddComponent<Image>();
    boxImage->color = TRACK_COLOR;
    RectTransform* check = StretchedChild(box->object(), "Checkmark");
    // On a stretched rect a negative sizeDelta shrinks it below its parent: at height 40 it is -12
    // on both axes, leaving a mark of 28 by 28 in the box.
    check->sizeDelta = Vec2(-size.y * 0.3f);
    auto* mark = check->object().AddComponent<Image>();
    mark->shape = "check";
    mark->color = FILL_COLOR;
    RectTransform* labelRect = StretchedChild(o, "Label");
    labelRect->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    // Makes room for the box plus a gap. For a toggle of 200 by 40 the label is 48 narrower and
    // shifted right by 24, so with a centred pivot it runs from 48 to 200, 8 past the box.
    labelRect->sizeDelta = Vec2(-size.y * 1.2f, 0.0f);
    labelRect->anchoredPosition = Vec2(size.y * 0.6f, 0.0f);
    auto* text = labelRect->object().AddComponent<Text>();
    text->text = label;
    text->alignment = TextAnchor::MiddleLeft;
    auto* toggle = o.AddComponent<Toggle>();
    // The two graphics have separate roles: the box is the control's target graphic, while the
    // mark is the one tied to the on state. Both are set before the initial state is applied.
    toggle->targetGraphic = boxImage;
    toggle->graphic = mark;
    toggle->SetIsOnWithoutNotify(isOn);
    return toggle;
}

Dropdown* UiFactory::CreateDropdown(SceneObject& parent, const std::string& name,
                                    const std::vector<std::string>& options, const Vec2& position,
                                    const Vec2& size, int value) {
    Batch batch(parent.engine());
    Image* img = CreateImage(parent, name, position, size);
    img->cornerRadius = 8.0f;
    auto* dropdown = img->object().AddComponent<Dropdown>();
    dropdown->targetGraphic = img;
    RectTransform* caption = StretchedChild(img->object(), "Label");
    auto* text = caption->object().AddComponent<Text>();
    text->color = LABEL_COLOR;
    // The caption lies over the dropdown's own image, so hits must pass through it to that image.
    text->raycastTarget = false;
    dropdown->captionText = text;
    // Options come before the value, which selects among them, and the caption text is assigned
    // before both.
    dropdown->SetOptions(options);
    dropdown->SetValueWithoutNotify(value);
    return dropdown;
}

Scrollbar* UiFactory::CreateScrollbar(SceneObject& parent, const std::string& name, const Vec2& position,
                                      const Vec2& size, SlideDirection direction, float size01) {
    Batch batch(parent.engine());
    // The track image is on the scrollbar's own object, while the slider has a separate background
    // child; the handle, as a descendant, is drawn over it.
    Image* track = CreateImage(parent, name, position, size, TRACK_COLOR);
    SceneObject& o = track->object();
    RectTransform* area = StretchedChild(o, "Sliding Area");
    RectTransform* handle = StretchedChild(area->object(), "Handle");
    auto* knob = handle->object().AddComponent<Image>();
    knob->cornerRadius = 8.0f;
    auto* bar = o.AddComponent<Scrollbar>();
    bar->direction = direction;
    bar->handleRect = handle;
    bar->targetGraphic = knob;
    // The handle, direction and size are in place before the value is set. The bar starts at 0,
    // and callers wanting another position set it afterwards.
    bar->SetSize(size01);
    bar->SetValueWithoutNotify(0.0f);
    return bar;
}

}  // namespace eng
