#pragma once
// What the layout tests share: where an interface object sits and whether two rectangles
// overlap.
#include <algorithm>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace testing_support {

// "Canvas/Main Menu/Drive": the object's names from the root, for messages.
inline std::string PathOf(const eng::SceneObject& o) {
    std::string p = o.name;
    for (const eng::Transform* t = o.transform().parent(); t; t = t->parent()) p = t->object().name + "/" + p;
    return p;
}

// Sharing an edge, or less than half a pixel, is not an overlap.
inline bool Overlap(const eng::Rect& a, const eng::Rect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0.5f && h > 0.5f;
}

}  // namespace testing_support
