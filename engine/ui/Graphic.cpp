/*
 * Finds the rectangle and the canvas that a graphic belongs to, and from its state decides whether
 * pointers can hit it.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace eng {

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    Canvas* root = nullptr;
    for (const Transform* t = &object().transform(); t; t = t->parent()) {
        // No early exit: the last canvas met on the way up is the outermost.
        if (Canvas* c = t->object().GetComponent<Canvas>()) root = c;
    }
    return root;
}

bool Graphic::IsRaycastable() const {
    return raycastTarget && IsLive() && rectTransform() != nullptr;
}

}  // namespace eng
