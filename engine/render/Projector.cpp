/*
 * Registers enabled projectors with the RenderWorld and builds the matrix the projector pass uses
 * to fill and cull each projector's volume.
 */
#include "engine/render/Projector.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/render/RenderWorld.h"

namespace eng {

void Projector::OnEnable() {
    auto& w = engine().Module<RenderWorld>();
    w.Add(w.projectors, this);
}

void Projector::OnDisable() {
    if (auto* w = engine().FindModule<RenderWorld>()) w->Remove(w->projectors, this);
}

Mat4 Projector::viewProjectionMatrix() const {
    const Transform& t = transform();
    Mat4 view = glm::inverse(glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation()));
    // Lower limits keep the projection invertible, which the projector pass relies on: near 0.1
    // with far 0.05 gives far 0.101.
    float n = std::max(nearClipPlane, 1e-4f);
    float f = std::max(farClipPlane, n + 1e-3f);
    float a = std::max(aspectRatio, 1e-4f);
    Mat4 proj;
    if (orthographic) {
        float h = std::max(orthographicSize, 1e-4f);
        // Half height 10 with aspect 2 spans x from -20 to 20.
        proj = glm::orthoLH_NO(-h * a, h * a, -h, h, n, f);
    } else {
        proj = glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 0.1f, 179.0f)), a, n, f);
    }
    return proj * view;
}

}  // namespace eng
