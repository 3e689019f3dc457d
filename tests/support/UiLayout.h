#pragma once
// What the layout tests share: where an interface object sits, whether two rectangles overlap,
// and where the banners are, which count as widgets nothing of a scene may cover.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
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

// The banner strips on screen now ("Banner Top", "Banner Bottom") with their screen rectangles.
struct ShownBanner {
    std::string name;
    eng::Rect rect;  // screen pixels
};
inline std::vector<ShownBanner> ShownBanners(eng::Engine& engine) {
    std::vector<ShownBanner> out;
    for (const char* name : {"Banner Top", "Banner Bottom"}) {
        eng::SceneObject* strip = engine.Find(std::string("House Ads/") + name);
        auto* rt = strip ? strip->GetComponent<eng::RectTransform>() : nullptr;
        if (rt && strip->IsActiveInTree()) out.push_back({name, rt->ScreenBounds()});
    }
    return out;
}

}  // namespace testing_support
