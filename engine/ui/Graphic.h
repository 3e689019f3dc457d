#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/LayoutField.h"

namespace eng {

class Canvas;
class RectTransform;

// Anything drawn inside a canvas (text, image). The graphic's rectangle is its object's
// RectTransform; without one it is neither drawn nor hit.
class Graphic : public Component {
  public:
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};  // RGBA, 0..1
    // Whether pointers hit this graphic; off lets them through to what lies behind.
    LayoutField<bool, true> raycastTarget{this, true};

    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    // Active, enabled, a raycast target and inside a RectTransform.
    bool IsRaycastable() const;
};

}  // namespace eng
