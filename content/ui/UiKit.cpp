/*
 * Creates the basic widgets that the other screens are assembled from. Each builder makes an
 * object under its parent, gives it a rectangle through Place or Fill, and then adds the visible
 * component and its style. MakeButton builds its label with MakeText, and ButtonLabel finds that
 * label again by its object name.
 */
#include "content/ui/UiKit.h"

namespace content::ui {

eng::SceneObject* MakeCanvas(eng::Engine& engine, const std::string& name, int sortOrder,
                             eng::SceneObject* parent) {
    eng::SceneObject* o = engine.CreateObject(name, parent);
    auto* c = o->AddComponent<eng::Canvas>();
    c->sortOrder = sortOrder;
    return o;
}

// Anchor and pivot are the same point, so pos is the distance between matching points of object
// and parent: anchor {1, 0} with pos {-30, 20} puts the bottom right corner 30 left of and 20
// above the parent's. Equal minimum and maximum anchors make size absolute. An existing rectangle
// is reused, so a placed object can be moved by calling this again.
eng::RectTransform* Place(eng::SceneObject& object, eng::Vec2 anchor, eng::Vec2 pos, eng::Vec2 size) {
    auto* rt = object.GetComponent<eng::RectTransform>();
    if (!rt) rt = object.AddComponent<eng::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

// Stretches the object over its parent, reusing a rectangle that Place may have set before.
eng::RectTransform* Fill(eng::SceneObject& object) {
    auto* rt = object.GetComponent<eng::RectTransform>();
    if (!rt) rt = object.AddComponent<eng::RectTransform>();
    rt->Stretch();
    return rt;
}

eng::SceneObject* MakePanel(eng::SceneObject& parent, const std::string& name, eng::Vec2 anchor,
                            eng::Vec2 pos, eng::Vec2 size, eng::Vec4 color, float corner) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    Place(*o, anchor, pos, size);
    auto* img = o->AddComponent<eng::Panel>();
    img->color = color;
    img->cornerRadius = corner;
    return o;
}

eng::SceneObject* MakeFullPanel(eng::SceneObject& parent, const std::string& name, eng::Vec4 color) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    Fill(*o);
    auto* img = o->AddComponent<eng::Panel>();
    img->color = color;
    return o;
}

eng::Text* MakeText(eng::SceneObject& parent, const std::string& name, const std::string& text,
                    eng::Vec2 anchor, eng::Vec2 pos, eng::Vec2 size, int fontSize, eng::Vec4 color,
                    eng::TextAnchor align) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    Place(*o, anchor, pos, size);
    auto* t = o->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = align;
    t->raycastTarget = false;  // labels never swallow a press meant for their button
    return t;
}

eng::Button* MakeButton(eng::SceneObject& parent, const std::string& name, const std::string& label,
                        eng::Vec2 anchor, eng::Vec2 pos, eng::Vec2 size, std::function<void()> onClick,
                        int fontSize, eng::Vec4 color) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    Place(*o, anchor, pos, size);
    auto* img = o->AddComponent<eng::Image>();
    img->color = color;
    // A quarter of the shorter side keeps the rounding in proportion: a 480 x 130 button gets
    // 32.5.
    img->cornerRadius = std::min(size.x, size.y) * 0.25f;
    auto* b = o->AddComponent<eng::Button>();
    // An empty function is not added, since calling it on a click would throw.
    if (onClick) b->onClick.AddListener(std::move(onClick));
    if (!label.empty()) {
        // ButtonLabel looks for the name "Text", so the two must change together. Fill then
        // replaces the fixed size, so the label follows the button when it is resized.
        eng::Text* t = MakeText(*o, "Text", label, {0.5f, 0.5f}, {0, 0}, size, fontSize);
        Fill(t->object());
    }
    return b;
}

// Returns null for a button made with an empty label, so callers must test the result.
eng::Text* ButtonLabel(eng::Button& button) {
    eng::SceneObject* t = button.object().Find("Text");
    return t ? t->GetComponent<eng::Text>() : nullptr;
}

}  // namespace content::ui
