#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class RigidBody;
class SixAxisJoint;
struct JointDrive;
}  // namespace eng

namespace game {

// Sets a jointed body suspension from one value running from classic (0: soft, slow, long
// travel) to sport (1: stiff, quick, short travel).
class SuspensionTuner : public eng::Component {
  public:
    static constexpr float CLASSIC_FREQ_HZ = 1.2f;
    static constexpr float SPORT_FREQ_HZ = 3.5f;
    static constexpr float CLASSIC_DAMPING_RATIO = 0.35f;
    static constexpr float SPORT_DAMPING_RATIO = 0.75f;
    static constexpr float CLASSIC_TRAVEL_M = 0.18f;
    static constexpr float SPORT_TRAVEL_M = 0.06f;
    static constexpr float CLASSIC_BOUNCINESS = 0.2f;
    static constexpr float SPORT_BOUNCINESS = 0.02f;
    static constexpr float CLASSIC_ANGULAR_MULT = 0.08f;
    static constexpr float SPORT_ANGULAR_MULT = 0.55f;
    static constexpr float CLASSIC_ANGULAR_DAMPING_RATIO = 0.4f;
    static constexpr float SPORT_ANGULAR_DAMPING_RATIO = 0.8f;
    static constexpr float LIMIT_SPRING_FRACTION = 0.2f;
    static constexpr float LIMIT_DAMPER_FRACTION = 0.4f;

    eng::Ref<eng::SixAxisJoint> suspensionJoint;  // on the same object when not set
    eng::Ref<eng::RigidBody> vehicleBody;         // nearest in the parents when not set
    float suspensionStyle = 0.0f;                 // 0 classic .. 1 sport
    int wheelCount = 4;
    float _lastAppliedStyle = -1.0f;
    float _cornerMass = 0.0f;  // kg carried by one corner

    // Sets the style (clamped to 0..1) and applies it at once.
    void SetSuspensionStyle(float t);
    void RecalculateCornerMass();

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

  private:
    void Apply(float t);
    static eng::JointDrive BuildDrive(float spring, float damper);
};

}  // namespace game
