#pragma once
#include "engine/core/Engine.h"

namespace eng {
class AudioSource;
class RigidBody;
}  // namespace eng

namespace game {

class MainManager;

// The hydraulics button: each accepted press throws the player's car up with an impulse at its
// nose, tail, a flank or its centre of mass, with a hiss, then waits jumpCooldown seconds.
class HydraulicAnalog : public eng::Component {
  public:
    eng::Ref<MainManager> mainManager;
    eng::Ref<eng::AudioSource> hydraulicSound;
    float hydraulicForce = 3000.0f;  // N s of impulse along the car's up direction
    float jumpCooldown = 0.5f;       // s
    bool canJump = true;
    eng::Ref<eng::RigidBody> carBody;

    static constexpr float SIDE_OFFSET = 1.5f;           // m from the car's origin for a one-sided push
    static constexpr float SIDE_PUSH_MAX_SPEED = 10.0f;  // m/s; at or above it the whole car is thrown

    void OnStart() override;
    void OnFrame() override;
    void ApplyHydraulic();
    void ResetJump();

  private:
    void FindBody();
};

}  // namespace game
