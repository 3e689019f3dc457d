/*
 * Converts points between world, view, viewport and screen space, and keeps enabled cameras
 * registered with the RenderWorld. World points pass through worldToCameraMatrix and
 * projectionMatrix to viewport fractions, then through rect to pixels; the reverse path undoes
 * these steps, and rays are built from two points on it. main and allCameras read the list that
 * OnEnable and OnDisable maintain.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/render/RenderWorld.h"

namespace eng {

Vec2 Camera::screenSize() const {
    const Screen& s = engine().screen;
    // At least one pixel each way, so a window of size zero cannot cause a division by zero.
    return {static_cast<float>(std::max(s.width, 1)), static_cast<float>(std::max(s.height, 1))};
}

float Camera::aspect() const {
    Vec2 s = screenSize();
    // On a 1920 x 1080 screen, a rect covering the left half gives 960 / 1080, about 0.89.
    float w = s.x * std::max(rect.width, 1e-4f), h = s.y * std::max(rect.height, 1e-4f);
    return w / h;
}

Mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // Scale on a camera object must not squash the view.
    Mat4 rigid = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(rigid);
}

Mat4 Camera::projectionMatrix() const {
    float n = std::max(nearClipPlane, 1e-4f);
    // Keeps the far plane beyond the near one; equal planes would make the projection divide by
    // zero.
    float f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        float h = std::max(orthographicSize, 1e-4f), w = h * aspect();
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
    return glm::perspectiveLH_NO(glm::radians(fov), aspect(), n, f);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    Vec4 view = worldToCameraMatrix() * Vec4(world, 1.0f);
    Vec4 clip = projectionMatrix() * view;
    // Behind the camera w turns negative; dividing by |w| keeps x and y on the right side.
    float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
    Vec2 ndc(clip.x / w, clip.y / w);
    // z is the view distance in metres, not the projected depth, so ViewportToWorldPoint can take
    // the result back.
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    Vec3 v = WorldToViewportPoint(world);
    Vec2 s = screenSize();
    return {(rect.x + v.x * rect.width) * s.x, (rect.y + v.y * rect.height) * s.y, v.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    Vec2 ndc(viewport.x * 2.0f - 1.0f, viewport.y * 2.0f - 1.0f);
    Mat4 invProj = glm::inverse(projectionMatrix());
    Vec3 viewPoint;
    if (orthographic) {
        Vec4 p = invProj * Vec4(ndc, 0.0f, 1.0f);
        // Without perspective, x and y do not depend on distance, so the requested depth is used
        // as it is.
        viewPoint = Vec3(p.x / p.w, p.y / p.w, viewport.z);
    } else {
        // A point on the near plane gives the direction; scale it to the asked depth.
        Vec4 p = invProj * Vec4(ndc, -1.0f, 1.0f);
        Vec3 onNear = Vec3(p) / p.w;
        // With the near plane at 0.3, a requested depth of 3 scales the point by 10.
        viewPoint = onNear * (viewport.z / onNear.z);
    }
    const Transform& t = transform();
    return t.position() + t.rotation() * viewPoint;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    Vec2 s = screenSize();
    Vec3 v((screen.x / s.x - rect.x) / std::max(rect.width, 1e-4f),
           (screen.y / s.y - rect.y) / std::max(rect.height, 1e-4f), screen.z);
    return ViewportToWorldPoint(v);
}

Ray Camera::ViewportPointToRay(const Vec2& viewport) const {
    float n = std::max(nearClipPlane, 1e-4f);
    Vec3 a = ViewportToWorldPoint(Vec3(viewport, n));
    Vec3 b = ViewportToWorldPoint(Vec3(viewport, n + 1.0f));
    // Off centre, the two points lie more than a metre apart in perspective, hence the
    // normalising.
    return {a, Normalized(b - a)};
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
    Vec2 s = screenSize();
    return ViewportPointToRay({(screen.x / s.x - rect.x) / std::max(rect.width, 1e-4f),
                               (screen.y / s.y - rect.y) / std::max(rect.height, 1e-4f)});
}

Camera* Camera::main(Engine& engine) {
    auto* w = engine.FindModule<RenderWorld>();
    if (!w) return nullptr;
    for (Camera* c : w->cameras) {
        // The first match in registration order wins; depth plays no part.
        if (c->object().HasTag("MainCamera")) return c;
    }
    return nullptr;
}

std::vector<Camera*> Camera::allCameras(Engine& engine) {
    auto* w = engine.FindModule<RenderWorld>();
    if (!w) return {};
    // Sorts a copy, so the registered order that main relies on stays untouched.
    std::vector<Camera*> out = w->cameras;
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

void Camera::OnEnable() {
    auto& w = engine().Module<RenderWorld>();
    w.Add(w.cameras, this);
}

void Camera::OnDisable() {
    // Does nothing if the RenderWorld no longer exists.
    if (auto* w = engine().FindModule<RenderWorld>()) w->Remove(w->cameras, this);
}

}  // namespace eng
