#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Geometry.h"
#include "engine/render/Material.h"

namespace eng {

class Engine;

enum class CameraClear {
    Sky,         // the sky gradient of the render settings
    SolidColor,  // backgroundColor
    DepthOnly,   // keeps what cameras with a lower depth drew
    Nothing,
};

// A view into the world. Looks along its object's forward axis (+z) with y up. Cameras are
// drawn in order of depth, lower first, each into its viewport rect.
class Camera : public Component {
  public:
    float fieldOfView = 60.0f;   // vertical, degrees, 1..179
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;      // half the view height in metres
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};  // viewport, fractions of the screen
    float depth = 0.0f;
    CameraClear clearFlags = CameraClear::Sky;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    // Renderers drawn: bit n set draws MeshRenderer::layer n.
    unsigned cullingMask = 0xffffffffu;

    // The full-screen colour pass after this camera has drawn: the image goes through
    // colorEffect (a "Screen/Color" material) while colorEffectEnabled; without a material the
    // image passes unchanged.
    bool colorEffectEnabled = false;
    MaterialPtr colorEffect;

    // Screen size in window pixels the camera projects to (the engine's screen).
    Vec2 screenSize() const;
    // Viewport width / height.
    float aspect() const;
    // World to view: camera at the origin looking along +z, x right, y up.
    Mat4 worldToCameraMatrix() const;
    // View to clip (OpenGL depth range), for a left-handed view space.
    Mat4 projectionMatrix() const;
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    // Window pixels (origin bottom left, y up); z is the distance in front of the camera in
    // metres (negative behind it).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // Like WorldToScreenPoint in viewport fractions (0..1 across the camera's rect).
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    // z is the distance in front of the camera.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    // A ray from the near plane through the pixel.
    Ray ScreenPointToRay(const Vec2& screen) const;
    Ray ViewportPointToRay(const Vec2& viewport) const;

    // The first active, enabled camera tagged "MainCamera" (nullptr when there is none).
    static Camera* main(Engine& engine);
    // Every active, enabled camera, in depth order.
    static std::vector<Camera*> allCameras(Engine& engine);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
