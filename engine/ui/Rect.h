#pragma once
#include "engine/core/Math.h"

namespace eng {

// An axis-aligned rectangle: x, y is the bottom-left corner (y up), width and height may be
// negative for a collapsed rectangle, which contains no point.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(const Vec2& p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
};

// The way a slider, scroll bar or fill grows as its value rises.
enum class SlideDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

}  // namespace eng
