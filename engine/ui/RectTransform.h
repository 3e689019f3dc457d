#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/LayoutField.h"
#include "engine/ui/Rect.h"

namespace eng {

class Canvas;
using Mat3 = glm::mat3;

// Where a widget's rectangle lies: the rectangle in the widget's own space (pivot at the
// origin, canvas units) and the 2D affine map from that space to screen pixels (origin bottom
// left, y up). Invalid when a value on the way was not finite or the map is degenerate.
struct RectLayout {
    Rect rect;
    Mat3 toScreen{1.0f};
    bool valid = true;

    Vec2 ToScreen(const Vec2& local) const;
    // False when the map cannot be inverted (a scale of 0 collapses the widget).
    bool ToLocal(const Vec2& screen, Vec2& local) const;
};

// The rectangle of a UI widget, placed relative to the rectangle of its parent (the nearest
// ancestor with a RectTransform or the root Canvas). The anchors are fractions of the parent's
// rectangle (0..1); sizeDelta is added to the span between the anchors, so with equal anchors
// it is the size itself; anchoredPosition moves the pivot away from the anchor point. The
// object's Transform adds rotation (about z, degrees, counter-clockwise on screen) and scale
// (x, y) about the pivot; its position is not used. All lengths in canvas (reference) units.
class RectTransform : public Component {
  public:
    LayoutField<Vec2> anchorMin{this, {0.5f, 0.5f}};
    LayoutField<Vec2> anchorMax{this, {0.5f, 0.5f}};
    LayoutField<Vec2> pivot{this, {0.5f, 0.5f}};
    LayoutField<Vec2> anchoredPosition{this, {0.0f, 0.0f}};
    LayoutField<Vec2> sizeDelta{this, {100.0f, 100.0f}};

    void SetAnchors(const Vec2& min, const Vec2& max);
    // Fills the parent's rectangle exactly.
    void Stretch();

    // Computed from the parent chain on each call.
    RectLayout Layout() const;
    // This rectangle given its parent's layout (the tree walks of hit testing and drawing).
    RectLayout LayoutIn(const RectLayout& parent) const;

    Rect rect() const { return Layout().rect; }
    // The pivot in screen pixels (the widget's position for an overlay canvas).
    Vec2 ScreenPosition() const;
    Vec2 ScreenCenter() const;
    // Bottom-left, top-left, top-right, bottom-right, in screen pixels.
    std::array<Vec2, 4> ScreenCorners() const;
    // The axis-aligned box around the (possibly rotated) rectangle, in screen pixels.
    Rect ScreenBounds() const;
    bool ContainsScreenPoint(const Vec2& screenPoint) const;
    // Local point relative to the pivot in canvas units; false when the widget is collapsed.
    bool ScreenPointToLocalPoint(const Vec2& screenPoint, Vec2& local) const;
    Vec2 LocalPointToScreenPoint(const Vec2& local) const;

    // The root canvas above (or on) this object; nullptr outside any canvas.
    Canvas* canvas() const;
    // Screen pixels per canvas unit; 1 outside any canvas.
    float scaleFactor() const;

  private:
    mutable bool warned_ = false;
};

// Converts a screen point (pixels, origin bottom left, y up) into rect's local space (canvas
// units relative to its pivot). Returns false and leaves local untouched when rect is collapsed.
bool ScreenPointToLocalPoint(const RectTransform& rect, const Vec2& screenPoint, Vec2& local);

// The layout of an object in the UI tree: its RectTransform placed in its parents, the
// canvas's screen rectangle for a root canvas, the parent's layout for an object with neither,
// and the whole screen in pixels above every canvas.
RectLayout LayoutOfObject(const SceneObject& object);
// One step down the tree: child's layout given its parent's.
RectLayout LayoutOfChild(const SceneObject& child, const RectLayout& parentLayout);

}  // namespace eng
