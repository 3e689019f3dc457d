#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace eng {
class MeshRenderer;
}

namespace game {

class VehicleController;

// The glow a car's lamps throw on the ground: full while every wheel touches the ground,
// fading while the car is in the air. Written as the renderer's "_Intensity".
class LightGroundFade : public eng::Component {
  public:
    eng::Ref<eng::MeshRenderer> targetRenderer;
    eng::Ref<VehicleController> vehicleController;
    float lerpSpeed = 10.0f;  // per second
    float onIntensity = 0.25f;
    float offIntensity = 0.0f;
    eng::PropertyBlock propBlock;
    int intensityID = 0;
    float currentIntensity = 0.0f;

    void OnCreate() override;
    void OnFrame() override;
};

}  // namespace game
