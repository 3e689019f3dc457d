#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/ui/Rect.h"

namespace eng {

// Immediate-mode drawing for developer overlays, called from OnGui hooks. Positions are window
// pixels from the top left corner, y down (the usual order of an immediate-mode layout). Text
// is always drawn as given: nothing in a string is read as markup or format codes. Outside an
// overlay frame (headless runs) every call does nothing and buttons report no click.
namespace OverlayGui {

enum class Align {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct Style {
    float fontSize = 16.0f;  // pixels
    bool bold = false;
    Color textColor = Color(0.9f, 0.9f, 0.9f, 1.0f);
    Color background = Color::Clear();  // buttons and boxes
    Align alignment = Align::MiddleCenter;
    bool wordWrap = false;
    float padding = 4.0f;  // pixels on every side
};

bool Active();
// Window size in pixels.
Vec2 ScreenSize();

// Placed by rectangle.
bool Button(const Rect& r, const std::string& text, const Style& style);
void Label(const Rect& r, const std::string& text, const Style& style);
void Box(const Rect& r, const Color& background);

// Laid out: elements stack downwards inside an area (or sideways inside a horizontal group).
void BeginArea(const Rect& r, const Style& panel);
void EndArea();
void BeginHorizontal();
void EndHorizontal();
void Space(float pixels);
// In a horizontal group: moves the next elements to the right edge, leaving reserve pixels
// for them.
void FlexibleSpace(float reserve);
// width 0 fills the line (or fits the text inside a horizontal group); height 0 fits the text.
bool LayoutButton(const std::string& text, const Style& style, float height = 0.0f, float width = 0.0f);
void LayoutLabel(const std::string& text, const Style& style, float width = 0.0f);
// A group drawn over a background, as high as its content.
void BeginBox(const Color& background, float padding = 4.0f);
void EndBox();
// A scrolling region of the given height; scroll is read and written back (pixels).
void BeginScrollView(float height, Vec2& scroll);
void EndScrollView(Vec2& scroll);

}  // namespace OverlayGui
}  // namespace eng
