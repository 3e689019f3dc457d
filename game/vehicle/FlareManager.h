#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Camera;
class LensFlare;
}  // namespace eng

namespace game {

class MainManager;

// Fades the lens flares of a car's lamps with the viewing angle and the distance: front flares
// shine along the car's forward axis, back flares the other way.
class FlareManager : public eng::Component {
  public:
    std::vector<eng::Ref<eng::LensFlare>> frontFlares, backFlares;
    float distanceMultiplier = 4.0f;  // brightness at 1 m, times the flare's own brightness
    float fadeAngle = 90.0f;          // degrees off the lamp's axis at which the flare is gone
    std::vector<float> frontInitialBrightness, backInitialBrightness;
    std::vector<eng::Ref<eng::Camera>> activeCameras;
    eng::Ref<MainManager> mainManager;

    // The first camera that still exists and is active and enabled, or nullptr.
    static eng::Camera* GetActiveCamera(const std::vector<eng::Ref<eng::Camera>>& cams);
    // Sets one flare's brightness for the camera; isReverse measures against the reversed axis.
    void UpdateFlareEffect(eng::LensFlare& lf, float originalBrightness, const eng::Camera& cam,
                           bool isReverse);
    // distanceMultiplier / d * clamp01((fadeAngle - angle) / fadeAngle) * original.
    static float Brightness(float distance, float angleDegrees, float distanceMultiplier, float fadeAngle,
                            float original);

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
};

}  // namespace game
