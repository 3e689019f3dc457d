/*
 * Lists the light in the render world while enabled.
 */
#include "engine/render/Light.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderWorld.h"

namespace eng {

void Light::OnEnable() {
    auto& w = engine().Module<RenderWorld>();
    w.Add(w.lights, this);
}

void Light::OnDisable() {
    // Does nothing when no render world exists.
    if (auto* w = engine().FindModule<RenderWorld>()) w->Remove(w->lights, this);
}

}  // namespace eng
