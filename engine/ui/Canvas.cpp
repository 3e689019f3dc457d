#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvents.h"

namespace eng {
namespace {

const Vec2 DEFAULT_REFERENCE{1920.0f, 1080.0f};

// One pass over each object's components: its rectangle and its graphics.
void Collect(const SceneObject& object, const RectLayout& parentLayout, bool isRoot,
             std::vector<GraphicLayout>& out) {
    const RectTransform* rt = nullptr;
    size_t first = out.size();
    for (const auto& c : object.components()) {
        if (c->destroyed()) continue;
        if (!rt) {
            if (const auto* r = dynamic_cast<const RectTransform*>(c.get())) {
                rt = r;
                continue;
            }
        }
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) out.push_back({g, {}, false});
    }
    const RectLayout layout = (rt && !isRoot) ? rt->LayoutIn(parentLayout) : parentLayout;
    for (size_t i = first; i < out.size(); ++i) {
        out[i].layout = layout;
        out[i].hasRect = rt != nullptr;
    }
    for (const Transform* child : object.transform().children()) {
        const SceneObject& o = child->object();
        if (o.IsActiveInTree()) Collect(o, layout, false, out);
    }
}

// The object's RectTransform (the first one) and whether an enabled raycast-target graphic
// sits beside it.
struct HitParts {
    const RectTransform* rect = nullptr;
    bool target = false;
};

HitParts PartsOf(const SceneObject& object) {
    HitParts parts;
    for (const auto& c : object.components()) {
        if (c->destroyed()) continue;
        if (!parts.rect) {
            if (const auto* r = dynamic_cast<const RectTransform*>(c.get())) {
                parts.rect = r;
                continue;
            }
        }
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled() && g->raycastTarget)
            parts.target = true;
    }
    return parts;
}

// An inactive subtree is not searched, but it is marked all through: activating it, or any
// part of it, may bring a hit target forward. Returns whether it holds one.
bool WatchInactive(const SceneObject& object) {
    const HitParts parts = PartsOf(object);
    bool holds = parts.target && parts.rect;
    for (const Transform* child : object.transform().children()) holds |= WatchInactive(child->object());
    object.WatchLayout(holds);
    return holds;
}

// Front to back: later children (and their subtrees) lie over earlier ones and every child
// over its parent, so an object is tested after all that it holds. Marks what it looks at
// (SceneObject::WatchLayout) and returns whether the object's subtree holds a hit target;
// stops at the first hit, which `hit` receives.
bool FindTopHit(const SceneObject& object, const RectLayout& parentLayout, bool isRoot,
                const Vec2& screenPoint, SceneObject*& hit) {
    const HitParts parts = PartsOf(object);
    const bool hittable = parts.target && parts.rect;
    bool holds = hittable;
    const RectLayout layout = (parts.rect && !isRoot) ? parts.rect->LayoutIn(parentLayout) : parentLayout;
    const auto& children = object.transform().children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const SceneObject& o = (*it)->object();
        if (!o.IsActiveInTree()) {
            holds |= WatchInactive(o);
            continue;
        }
        holds |= FindTopHit(o, layout, false, screenPoint, hit);
        if (hit) break;
    }
    object.WatchLayout(holds);
    if (hit || !hittable) return holds;
    Vec2 local;
    if (layout.ToLocal(screenPoint, local) && layout.rect.Contains(local))
        hit = const_cast<SceneObject*>(&object);
    return holds;
}

}  // namespace

SceneObject* Canvas::TopHit(const Vec2& screenPoint) const {
    if (!object().IsActiveInTree()) return nullptr;
    SceneObject* hit = nullptr;
    FindTopHit(object(), Layout(), true, screenPoint, hit);
    return hit;
}

float Canvas::ScaleFactorFor(const Vec2& screenSize, const Vec2& reference, float match) {
    const Vec2 ref =
        (reference.x > 0.0f && reference.y > 0.0f && std::isfinite(reference.x) && std::isfinite(reference.y))
            ? reference
            : DEFAULT_REFERENCE;
    if (!(screenSize.x > 0.0f && screenSize.y > 0.0f) || !std::isfinite(screenSize.x) ||
        !std::isfinite(screenSize.y)) {
        return 1.0f;
    }
    const float m = std::isfinite(match) ? math::Clamp01(match) : 0.5f;
    // Blending the logarithms keeps the layout's proportions on any aspect ratio.
    const float logW = std::log2(screenSize.x / ref.x);
    const float logH = std::log2(screenSize.y / ref.y);
    return std::exp2(logW + (logH - logW) * m);
}

float Canvas::scaleFactor() const {
    const Screen& s = engine().screen;
    const bool badReference = !(referenceResolution.x > 0.0f && referenceResolution.y > 0.0f) ||
                              !std::isfinite(referenceResolution.x) || !std::isfinite(referenceResolution.y);
    if ((badReference || s.width <= 0 || s.height <= 0) && !warned_) {
        warned_ = true;
        Log::Warning("Canvas \"" + object().name +
                     "\": reference resolution or screen size is not positive; " +
                     (badReference ? "using 1920 x 1080" : "using a scale of 1"));
    }
    return ScaleFactorFor(Vec2(static_cast<float>(s.width), static_cast<float>(s.height)),
                          referenceResolution, matchWidthOrHeight);
}

Vec2 Canvas::size() const {
    const Screen& s = engine().screen;
    const float k = scaleFactor();
    return Vec2(static_cast<float>(std::max(s.width, 0)), static_cast<float>(std::max(s.height, 0))) / k;
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = object().transform().parent(); t; t = t->parent()) {
        if (t->object().GetComponent<Canvas>()) return false;
    }
    return true;
}

RectLayout Canvas::Layout() const {
    const Screen& s = engine().screen;
    const float k = scaleFactor();
    const Vec2 units = size();
    RectLayout l;
    l.rect = Rect{-units.x * 0.5f, -units.y * 0.5f, units.x, units.y};
    l.toScreen = Mat3(Vec3(k, 0.0f, 0.0f), Vec3(0.0f, k, 0.0f),
                      Vec3(static_cast<float>(std::max(s.width, 0)) * 0.5f,
                           static_cast<float>(std::max(s.height, 0)) * 0.5f, 1.0f));
    return l;
}

void Canvas::CollectGraphics(std::vector<GraphicLayout>& out) const {
    if (!object().IsActiveInTree()) return;
    Collect(object(), Layout(), true, out);
}

void Canvas::OnEnable() {
    engine().Module<UiEvents>().AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (UiEvents* ui = engine().FindModule<UiEvents>()) ui->RemoveCanvas(*this);
}

}  // namespace eng
