#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace eng {

class Button;
class Canvas;
class Dropdown;
class Engine;
class Image;
class Panel;
class RectTransform;
class SceneObject;
class Scrollbar;
class Slider;
class Text;
class Toggle;

// Builds widgets with their usual children, for scene builders and tests. Positions and sizes
// are canvas units; unless stated, the new rectangle is anchored at its parent's centre with
// anchoredPosition = position. Each call is a construction batch, so the widgets' OnCreate
// runs with the fields set.
class UiFactory {
  public:
    static Canvas* CreateCanvas(Engine& engine, const std::string& name, int sortOrder = 0,
                                SceneObject* parent = nullptr);
    static RectTransform* CreateRect(SceneObject& parent, const std::string& name, const Vec2& position,
                                     const Vec2& size);
    static Image* CreateImage(SceneObject& parent, const std::string& name, const Vec2& position,
                              const Vec2& size, const Vec4& color = Vec4(1.0f));
    // Stretched over the whole parent.
    static Panel* CreatePanel(SceneObject& parent, const std::string& name,
                              const Vec4& color = Vec4(0.0f, 0.0f, 0.0f, 0.6f));
    static Text* CreateText(SceneObject& parent, const std::string& name, const std::string& text,
                            const Vec2& position, const Vec2& size, int fontSize = 32);
    // An image with a button and a stretched child label "Text" (not a raycast target).
    static Button* CreateButton(SceneObject& parent, const std::string& name, const std::string& label,
                                const Vec2& position, const Vec2& size);
    // Background, "Fill Area/Fill" and "Handle Slide Area/Handle".
    static Slider* CreateSlider(SceneObject& parent, const std::string& name, const Vec2& position,
                                const Vec2& size, float min = 0.0f, float max = 1.0f, float value = 0.0f,
                                SlideDirection direction = SlideDirection::LeftToRight);
    // A box "Background" with "Checkmark" at the left and "Label" to its right.
    static Toggle* CreateToggle(SceneObject& parent, const std::string& name, const std::string& label,
                                const Vec2& position, const Vec2& size, bool isOn = false);
    // An image with the caption "Label".
    static Dropdown* CreateDropdown(SceneObject& parent, const std::string& name,
                                    const std::vector<std::string>& options, const Vec2& position,
                                    const Vec2& size, int value = 0);
    // A track with "Sliding Area/Handle".
    static Scrollbar* CreateScrollbar(SceneObject& parent, const std::string& name, const Vec2& position,
                                      const Vec2& size,
                                      SlideDirection direction = SlideDirection::BottomToTop,
                                      float size01 = 0.2f);
};

}  // namespace eng
