/*
 * Lists the flare in the render world while it is enabled.
 */
#include "engine/render/LensFlare.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderWorld.h"

namespace eng {

void LensFlare::OnEnable() {
    auto& w = engine().Module<RenderWorld>();
    w.Add(w.flares, this);
}

void LensFlare::OnDisable() {
    // Enabling it again starts from hidden.
    visibility_ = 0.0f;
    if (auto* w = engine().FindModule<RenderWorld>()) w->Remove(w->flares, this);
}

}  // namespace eng
