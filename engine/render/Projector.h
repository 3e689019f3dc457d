#pragma once
#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace eng {

// Throws its material's texture along its forward axis onto the surfaces within its frustum:
// the underglow ("Projector/Light": added light) and blob shadows ("Projector/Multiply":
// darkening). Without a main texture a soft round spot is projected.
class Projector : public Component {
  public:
    float nearClipPlane = 0.1f;  // metres
    float farClipPlane = 100.0f;
    float fieldOfView = 60.0f;  // vertical, degrees
    float aspectRatio = 1.0f;   // width / height
    bool orthographic = false;
    float orthographicSize = 10.0f;  // half height, metres
    MaterialPtr material;
    // Renderer layers (bits) the projector does not paint on (the car's own body).
    unsigned ignoreLayers = 0;

    // Projection of world points into the projector's clip space.
    Mat4 viewProjectionMatrix() const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
