#pragma once
#include "engine/core/Component.h"
#include "engine/render/Color.h"

namespace eng {

enum class LightType { Directional, Spot, Point };
enum class LightShadows { None, Hard, Soft };

// A light. Directional lights shine along their object's forward axis; spot lights from the
// object's position along forward within spotAngle; point lights in every direction. One
// directional light (the brightest with shadows, or RenderSettings::sun) casts the shadow map;
// the renderer uses the nearest few spot and point lights per object (headlights, lamps).
class Light : public Component {
  public:
    LightType type = LightType::Point;
    Color color = Color::White();
    float intensity = 1.0f;   // 0..8
    float range = 10.0f;      // metres, spot and point: light reaches 0 here
    float spotAngle = 30.0f;  // full cone angle in degrees, spot only
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;  // 0..1

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
