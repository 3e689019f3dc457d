/*
 * Each frame eases an intensity toward an on or off value chosen by the car's isGround flag, and
 * writes it to the renderer's property block.
 */
#include "game/vehicle/LightGroundFade.h"

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicle/VehicleController.h"

namespace game {

void LightGroundFade::OnCreate() {
    propBlock = eng::PropertyBlock{};
    intensityID = eng::Material::PropertyToId("_Intensity");
    currentIntensity = offIntensity;
}

void LightGroundFade::OnFrame() {
    VehicleController* car = vehicleController.Get();
    eng::MeshRenderer* renderer = targetRenderer.Get();
    if (!car || !renderer) return;
    const float target = car->isGround ? onIntensity : offIntensity;
    // Covers a share of the remaining gap: at 0.02 s and lerpSpeed 10 that is 20%, so 0 goes to
    // 0.05 on the way to 0.25.
    currentIntensity = eng::math::Lerp(currentIntensity, target, engine().time.frameTime * lerpSpeed);
    propBlock.SetFloat(intensityID, currentIntensity);
    renderer->propertyBlock.SetFloat(intensityID, currentIntensity);
}

}  // namespace game
