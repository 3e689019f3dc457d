/*
 * Turns a slide direction into an anchor axis and a sense, and measures how far along a track a
 * screen point lies, working in the track's local space so that its rotation and scale are already
 * undone.
 */
#include "engine/ui/SlideTrack.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace eng {

int SlideAxis(SlideDirection d) {
    return d == SlideDirection::LeftToRight || d == SlideDirection::RightToLeft ? 0 : 1;
}

bool SlideReversed(SlideDirection d) {
    return d == SlideDirection::RightToLeft || d == SlideDirection::TopToBottom;
}

RectTransform* ParentRect(RectTransform* rt) {
    if (!rt) return nullptr;
    Transform* p = rt->transform().parent();
    return p ? p->object().GetComponent<RectTransform>() : nullptr;
}

bool TrackFraction(const RectTransform& track, SlideDirection d, const Vec2& screen, float& t) {
    const RectLayout layout = track.Layout();
    Vec2 local;
    if (!layout.ToLocal(screen, local)) return false;
    const int axis = SlideAxis(d);
    // The local origin is the pivot, so the edges come from the rectangle: from -50 to 50, a local
    // 25 gives 0.75, or 0.25 when reversed.
    const float f = math::InverseLerp(layout.rect.min()[axis], layout.rect.max()[axis], local[axis]);
    t = SlideReversed(d) ? 1.0f - f : f;
    return true;
}

}  // namespace eng
