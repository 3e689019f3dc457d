/*
 * Works out where a widget's rectangle lies on the screen. LayoutIn does one step, from a parent's
 * layout to this rectangle; LayoutOfObject repeats it from the outermost canvas, or from the whole
 * screen when there is none, down to the object. The point and bounds queries build on that
 * result. No layout is kept between calls, so each query walks the ancestors again. An invalid
 * layout makes those of the rectangles below it invalid too.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"

namespace eng {
namespace {

bool Finite(const Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool Finite(const Mat3& m) {
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            if (!std::isfinite(m[c][r])) return false;
        }
    }
    return true;
}

// The whole screen in pixels: the parent of widgets that sit in no canvas.
RectLayout ScreenLayout(const SceneObject& object) {
    const Screen& screen = object.engine().screen;
    RectLayout l;
    l.rect = Rect{0.0f, 0.0f, static_cast<float>(std::max(screen.width, 0)),
                  static_cast<float>(std::max(screen.height, 0))};
    return l;
}

}  // namespace

Vec2 RectLayout::ToScreen(const Vec2& local) const {
    Vec3 p = toScreen * Vec3(local, 1.0f);
    return {p.x, p.y};
}

bool RectLayout::ToLocal(const Vec2& screen, Vec2& local) const {
    if (!valid) return false;
    // Only the 2x2 part can be singular; the translation column never is.
    float det = toScreen[0][0] * toScreen[1][1] - toScreen[1][0] * toScreen[0][1];
    // A scale of 0 on either axis flattens the rectangle to a line or a point, which has no
    // inverse, so no point can be mapped back. local is written only on success.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
    Vec3 p = glm::inverse(toScreen) * Vec3(screen, 1.0f);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    local = {p.x, p.y};
    return true;
}

void RectTransform::SetAnchors(const Vec2& min, const Vec2& max) {
    anchorMin = min;
    anchorMax = max;
}

// Makes the rectangle equal to its parent's: the anchors span it fully and sizeDelta adds nothing.
// Pivot, rotation and scale stay as they were.
void RectTransform::Stretch() {
    anchorMin = Vec2(0.0f);
    anchorMax = Vec2(1.0f);
    anchoredPosition = Vec2(0.0f);
    sizeDelta = Vec2(0.0f);
}

RectLayout RectTransform::LayoutIn(const RectLayout& parent) const {
    RectLayout out;
    const Vec2 parentMin = parent.rect.min();
    const Vec2 parentSize = parent.rect.size();
    const Vec2& pv = pivot.value();
    // Anchors are fractions of the parent's rectangle, and sizeDelta is added to the span between
    // them. On one axis, with a parent from -200 to 200, anchors 0 and 1, sizeDelta -20 and pivot
    // 0.5, lo is -200, hi is 200, the size is 380 and the pivot lies at 0.
    const Vec2 lo = parentMin + anchorMin.value() * parentSize;
    const Vec2 hi = parentMin + anchorMax.value() * parentSize;
    const Vec2 size = hi - lo + sizeDelta.value();
    const Vec2 pivotAt = lo + (hi - lo) * pv + anchoredPosition.value();
    // Stored relative to the pivot, so local (0, 0) is the pivot itself; ScreenPosition relies on
    // this. In the example above the rectangle runs from -190 to 190.
    out.rect = Rect{-pv.x * size.x, -pv.y * size.y, size.x, size.y};

    // The object's rotation and scale act about the pivot; seen on the screen plane, so a tilt
    // about x or y foreshortens the rectangle as an orthographic view would.
    const Transform& t = object().transform();
    const Quat q = t.localRotation();
    const Vec3 s = t.localScale();
    // Most widgets are not turned: skip the quaternion work for them.
    const bool turned = q.x != 0.0f || q.y != 0.0f || q.z != 0.0f;
    const Vec3 ex = turned ? q * Vec3(s.x, 0.0f, 0.0f) : Vec3(s.x, 0.0f, 0.0f);
    const Vec3 ey = turned ? q * Vec3(0.0f, s.y, 0.0f) : Vec3(0.0f, s.y, 0.0f);
    // The columns are the turned and scaled axes with z dropped, then the pivot's place in the
    // parent's units. A turn of 60 degrees about y leaves half the width.
    const Mat3 local(Vec3(ex.x, ex.y, 0.0f), Vec3(ey.x, ey.y, 0.0f), Vec3(pivotAt, 1.0f));
    out.toScreen = parent.toScreen * local;

    out.valid = parent.valid && Finite(size) && Finite(pivotAt) && Finite(out.toScreen);
    // Checking parent.valid keeps the children of a broken rectangle quiet, so the warning names
    // the one where the trouble starts.
    if (!out.valid && parent.valid && !warned_) {
        warned_ = true;
        Log::Warning("UI rectangle \"" + object().name +
                     "\" has a value that is not a number; it is not shown or hit");
    }
    // ToScreen does not check valid, so an invalid layout gets finite contents: its corners all
    // map to (0, 0).
    if (!out.valid) {
        out.rect = Rect{};
        out.toScreen = Mat3(1.0f);
    }
    return out;
}

RectLayout LayoutOfChild(const SceneObject& child, const RectLayout& parentLayout) {
    if (const auto* rt = child.GetComponent<RectTransform>()) return rt->LayoutIn(parentLayout);
    return parentLayout;
}

RectLayout LayoutOfObject(const SceneObject& object) {
    // The chain from the object up to the root canvas (or the scene root), then back down.
    std::vector<const SceneObject*> chain;
    const Canvas* root = nullptr;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        const SceneObject& o = t->object();
        chain.push_back(&o);
        // Overwritten at each canvas on the way up, so the outermost one sets the layout.
        if (const Canvas* c = o.GetComponent<Canvas>()) root = c;
    }
    RectLayout layout;
    size_t start = chain.size();
    if (root) {
        layout = root->Layout();
        // The canvas's own entry and those above it are skipped, since Canvas::Layout already
        // gives its rectangle. For the chain label, panel, canvas, start is 2 and the loop lays
        // out the panel, then the label.
        start = static_cast<size_t>(std::find(chain.begin(), chain.end(), &root->object()) - chain.begin());
    } else {
        layout = ScreenLayout(object);
    }
    for (size_t i = start; i-- > 0;) layout = LayoutOfChild(*chain[i], layout);
    return layout;
}

RectLayout RectTransform::Layout() const {
    return LayoutOfObject(object());
}

Vec2 RectTransform::ScreenPosition() const {
    return Layout().ToScreen(Vec2(0.0f));
}

Vec2 RectTransform::ScreenCenter() const {
    RectLayout l = Layout();
    return l.ToScreen(l.rect.center());
}

std::array<Vec2, 4> RectTransform::ScreenCorners() const {
    RectLayout l = Layout();
    const Vec2 a = l.rect.min(), b = l.rect.max();
    // Bottom left, top left, top right, bottom right, when the rectangle is neither turned nor
    // mirrored.
    return {l.ToScreen({a.x, a.y}), l.ToScreen({a.x, b.y}), l.ToScreen({b.x, b.y}), l.ToScreen({b.x, a.y})};
}

// Takes the extremes of the four corners, so a turned or mirrored rectangle still gives a width
// and height of at least 0; a 100 by 100 square turned by 45 degrees gives about 141 each way.
Rect RectTransform::ScreenBounds() const {
    std::array<Vec2, 4> c = ScreenCorners();
    Vec2 lo = c[0], hi = c[0];
    for (const Vec2& p : c) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ContainsScreenPoint(const Vec2& screenPoint) const {
    RectLayout l = Layout();
    Vec2 local;
    return l.ToLocal(screenPoint, local) && l.rect.Contains(local);
}

bool RectTransform::ScreenPointToLocalPoint(const Vec2& screenPoint, Vec2& local) const {
    return Layout().ToLocal(screenPoint, local);
}

Vec2 RectTransform::LocalPointToScreenPoint(const Vec2& local) const {
    return Layout().ToScreen(local);
}

Canvas* RectTransform::canvas() const {
    Canvas* root = nullptr;
    for (const Transform* t = &object().transform(); t; t = t->parent()) {
        if (Canvas* c = t->object().GetComponent<Canvas>()) root = c;
    }
    return root;
}

float RectTransform::scaleFactor() const {
    const Canvas* c = canvas();
    return c ? c->scaleFactor() : 1.0f;
}

bool ScreenPointToLocalPoint(const RectTransform& rect, const Vec2& screenPoint, Vec2& local) {
    // Turns a non-finite point away before the walk up the ancestors, leaving local untouched.
    if (!Finite(screenPoint)) return false;
    return rect.ScreenPointToLocalPoint(screenPoint, local);
}

}  // namespace eng
