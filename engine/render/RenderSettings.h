#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/render/Color.h"

namespace eng {

class Light;

enum class FogMode { Off, Linear, Exponential };

// Scene-wide look: sky, ambient light, fog and the sun. A plain engine module, so scene
// builders set it the same way in headless runs (where nothing reads it).
class RenderSettings : public EngineModule {
  public:
    explicit RenderSettings(Engine&) {}

    Color skyTop{0.10f, 0.18f, 0.42f, 1.0f};
    Color skyHorizon{0.98f, 0.62f, 0.36f, 1.0f};
    Color skyGround{0.22f, 0.20f, 0.22f, 1.0f};
    Color ambientColor{0.36f, 0.38f, 0.46f, 1.0f};
    float ambientIntensity = 1.0f;
    FogMode fogMode = FogMode::Linear;
    Color fogColor{0.74f, 0.62f, 0.58f, 1.0f};
    float fogStart = 120.0f;  // metres, linear fog
    float fogEnd = 420.0f;
    float fogDensity = 0.004f;  // per metre, exponential fog
    // The light that casts the shadow map; when empty the brightest directional light is used.
    Ref<Light> sun;
    float shadowDistance = 60.0f;  // metres from the camera that shadows cover
    // Weather on the ground, 0..1 each: wet surfaces facing up darken and turn glossy (a sheen
    // of standing water), snow whitens them; overcast hides the sun's disc in the sky. Surfaces
    // of materials with "_Weathered" below 1 (car paint, glass) are touched that much less.
    float wetness = 0.0f;
    float snowCover = 0.0f;
    float overcast = 0.0f;

    // Back to the defaults above (scene builders call it before setting their own look).
    void Reset();

  private:
    RenderSettings() = default;
};

}  // namespace eng
