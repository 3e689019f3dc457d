#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace eng {
class ParticleEmitter;
}

namespace game {

// Keeps an object's particle effects from piling up: every rateDelay seconds the effects whose
// objects are hidden lose their live particles, and all are cleared when this is disabled.
class ParticleManager : public eng::Component {
  public:
    std::vector<eng::Ref<eng::ParticleEmitter>> targetParticles;  // empty: every effect below
    float waitForSeconds = 0.0f;  // the wait of the clean-up routine; 0 until start (one frame)
    bool resetOnDisable = true;
    bool enableTimedCleanup = true;
    float rateDelay = 2.0f;  // seconds

    void CleanAllParticles();
    void CleanInactiveParticles();
    eng::Routine CleanupRoutine();

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    eng::RoutineHandle routine_;
};

}  // namespace game
