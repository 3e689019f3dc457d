#pragma once
#include <string>

#include "engine/ui/Graphic.h"

namespace eng {

enum class TextAnchor {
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

// A label. Its text is what automation scripts match when they click a widget by label.
class Text : public Graphic {
  public:
    std::string text;   // UTF-8
    int fontSize = 32;  // canvas units (pixels at the reference resolution)
    TextAnchor alignment = TextAnchor::MiddleCenter;

    // Shown on screen: active and enabled (a transparent colour still counts, as the button
    // under it still works).
    bool visible() const { return IsLive(); }
};

}  // namespace eng
