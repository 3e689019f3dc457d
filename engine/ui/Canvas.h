#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace eng {

class Graphic;

// A graphic with its layout, in drawing order (the drawing step and the hit test walk these).
struct GraphicLayout {
    Graphic* graphic = nullptr;
    RectLayout layout;
    bool hasRect = false;  // the graphic's own object has a RectTransform (else it is not hit)
};

// The root of a widget tree, drawn over the screen (a screen-space overlay). Widgets are laid
// out against the reference resolution and scaled to the screen: the scale factor blends the
// width ratio and the height ratio geometrically (match 0 follows the width, 1 the height),
// so a 1280 x 720 window shows the 1920 x 1080 layout at 2/3. A Canvas below another Canvas
// only groups widgets; the root one decides sorting and scale.
class Canvas : public Component {
  public:
    // Canvases with a higher order draw later and take pointer events first; among equal
    // orders the one created later is on top.
    int sortOrder = 0;
    Vec2 referenceResolution{1920.0f, 1080.0f};
    float matchWidthOrHeight = 0.5f;  // 0..1

    // Screen pixels per canvas unit for the current screen size.
    float scaleFactor() const;
    // The canvas rectangle in canvas units (the screen size divided by the scale factor).
    Vec2 size() const;
    bool isRootCanvas() const;
    // The canvas rectangle centred on the origin, mapped onto the whole screen.
    RectLayout Layout() const;

    // Active graphics of this canvas's tree in drawing order (parents before children, earlier
    // siblings before later ones). Graphics inside nested canvases are included.
    void CollectGraphics(std::vector<GraphicLayout>& out) const;
    // The object of the front-most raycast target under the screen point in this tree, as
    // the last hit in CollectGraphics' order would give, or nullptr. Searches front to back
    // and stops at the first hit. Marks every object it looks at (SceneObject::WatchLayout)
    // so that UiEvents can keep the answer until something that bears on it changes.
    SceneObject* TopHit(const Vec2& screenPoint) const;

    static float ScaleFactorFor(const Vec2& screenSize, const Vec2& referenceResolution,
                                float matchWidthOrHeight);

    void OnEnable() override;
    void OnDisable() override;

  private:
    mutable bool warned_ = false;
};

}  // namespace eng
