/*
 * Pushes six colour settings into a material when one of them differs from its last applied copy,
 * and hands that material to the camera again every late frame. ApplySettings writes and records
 * the values together, which is what quiets SettingsChanged until the next edit.
 */
#include "game/cameras/TrailsEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

namespace game {

namespace {
constexpr float TINT_SCALE = 1.0f / 1000.0f;
constexpr float RELATIVE_TOLERANCE = 1e-6f;

bool NearlyEqual(float a, float b) {
    // At 500 a difference of up to 0.0005 counts as equal. Against 0 any other value differs,
    // while two zeros match because the test includes equality.
    return std::abs(a - b) <= RELATIVE_TOLERANCE * std::max(std::abs(a), std::abs(b));
}
}  // namespace

void TrailsEffect::ApplySettings() {
    eng::Material* m = colorMaterial.get();
    // Leaving before the copies are updated keeps an edit pending until a material is there.
    if (!m) return;
    m->SetColor("_Color", eng::Color(Red * TINT_SCALE, Green * TINT_SCALE, Blue * TINT_SCALE, 1.0f));
    m->SetFloat("_Contrast", Contrast);
    m->SetFloat("_Gamma", Gamma);
    m->SetFloat("_Saturation", Saturation);
    _lastContrast = Contrast;
    _lastSaturation = Saturation;
    _lastGamma = Gamma;
    _lastRed = Red;
    _lastGreen = Green;
    _lastBlue = Blue;
}

bool TrailsEffect::SettingsChanged() const {
    return !NearlyEqual(Contrast, _lastContrast) || !NearlyEqual(Saturation, _lastSaturation) ||
           !NearlyEqual(Gamma, _lastGamma) || !NearlyEqual(Red, _lastRed) ||
           !NearlyEqual(Green, _lastGreen) || !NearlyEqual(Blue, _lastBlue);
}

void TrailsEffect::Attach(bool on) {
    if (auto* camera = GetComponent<eng::Camera>()) camera->colorEffect = on ? colorMaterial : nullptr;
}

void TrailsEffect::OnEnable() {
    Attach(true);
}

void TrailsEffect::OnDisable() {
    Attach(false);
}

void TrailsEffect::OnStart() {
    ApplySettings();
}

void TrailsEffect::OnLateFrame() {
    // The material may be set or swapped after the effect started.
    Attach(true);
    if (colorMaterial && SettingsChanged()) ApplySettings();
}

}  // namespace game
