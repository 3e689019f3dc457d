#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Color.h"

namespace eng {
class AudioSource;
class Light;
class ParticleEmitter;
}  // namespace eng

namespace game {

class VehicleController;

// An exhaust tip that spits flame with its own pop and glow: for half a second after the
// throttle is lifted high in a gear, and all the while the boost is on.
class MyExhaustSystem : public eng::Component {
  public:
    eng::Ref<VehicleController> carController;
    eng::Ref<eng::ParticleEmitter> flameParticle;
    eng::Ref<eng::Light> flameLight;
    eng::Color flameColor{1.0f, 0.0f, 0.0f, 1.0f};
    eng::Ref<eng::AudioSource> flameSource;
    float flameTime = 0.0f;  // seconds the present flame has burnt
    bool canFlame = false;

    void OnStart() override;
    void OnFrame() override;
};

}  // namespace game
