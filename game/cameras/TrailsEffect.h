#pragma once
#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace game {

// The screen colour filter of the camera on its own object: after the camera has drawn, its
// image goes through colorMaterial (a "Screen/Color" material) with this contrast, gamma,
// saturation and tint; without a material the image passes unchanged. Whether the filter runs
// at all is the player's "ColorCorrection" setting (the camera's colorEffectEnabled).
class TrailsEffect : public eng::Component {
  public:
    eng::MaterialPtr colorMaterial;
    float Contrast = 1.0f;    // 1 unchanged
    float Saturation = 0.0f;  // extra saturation: 0 unchanged, -1 grey
    float Gamma = 1.0f;       // 1 unchanged
    // Tint channels, 0..1000 for 0..1; 500 (mid grey) leaves the colours as they are.
    float Red = 500.0f, Green = 500.0f, Blue = 500.0f;

    float _lastContrast = 0.0f, _lastSaturation = 0.0f, _lastGamma = 0.0f;
    float _lastRed = 0.0f, _lastGreen = 0.0f, _lastBlue = 0.0f;

    // Writes the six values into the material ("_Color", "_Contrast", "_Gamma", "_Saturation")
    // and remembers them; nothing without a material. Call after editing them.
    void ApplySettings();
    // True when any value differs from its last applied copy by more than a relative 1e-6.
    bool SettingsChanged() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    // Runs after every other frame update, so values edited this frame reach this frame's image.
    void OnLateFrame() override;

  private:
    // Hands the material (or none) to the camera, which draws the filter after its view.
    void Attach(bool on);
};

}  // namespace game
