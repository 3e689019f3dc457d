#pragma once
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace eng {

class RectTransform;

// What sliders and scroll bars share about moving along a track in a SlideDirection.

// The anchor component the direction moves along: 0 for x, 1 for y.
int SlideAxis(SlideDirection d);
// True when the value grows leftwards or downwards.
bool SlideReversed(SlideDirection d);
// The RectTransform on rt's parent object; nullptr when rt is null or has no such parent.
RectTransform* ParentRect(RectTransform* rt);
// Where a screen point lies along track: 0 at the direction's start, 1 at its end, unclamped.
// False (t untouched) when the track is collapsed and cannot map the point.
bool TrackFraction(const RectTransform& track, SlideDirection d, const Vec2& screen, float& t);

}  // namespace eng
