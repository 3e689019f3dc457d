#pragma once
#include "engine/core/Component.h"
#include "engine/render/Color.h"

namespace eng {

// A glow with a few ghost rings drawn over the frame where its object's position appears on
// screen (lamps, headlights, the sun). Hidden while behind something solid or off screen;
// callers fade it through brightness.
class LensFlare : public Component {
  public:
    float brightness = 1.0f;  // 0 hides it; 1 is a glow a tenth of the screen height across
    Color color = Color::White();
    float fadeSpeed = 3.0f;  // per second, how fast occlusion changes fade it in and out
    // A directional flare sits at infinity along -forward of its object (the sun).
    bool directional = false;

    // Visibility after occlusion fading, 0..1 (updated by the renderer).
    float visibility() const { return visibility_; }
    void SetVisibility(float v) { visibility_ = v; }

    void OnEnable() override;
    void OnDisable() override;

  private:
    float visibility_ = 0.0f;
};

}  // namespace eng
