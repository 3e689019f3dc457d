#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class SceneObject;
}

namespace game {

class ArtificialVehicleController;
class MainManager;

// Keeps watch over the driving scene's computer cars, lets the chasers go once the player's
// head start is over, and reports the cars in the telemetry: how
// many there are, the longest any path-following car has wanted to drive while standing
// still, the lowest any car has been, whether any pose stopped being a number, and how far the
// police are from the player.
class TrafficMonitor : public eng::Component {
  public:
    std::vector<eng::Ref<ArtificialVehicleController>> pathCars;
    std::vector<eng::Ref<eng::SceneObject>> ambientCars;
    eng::Ref<MainManager> mainManager;
    // s the chasers hold back after the player's car appears, a head start before the chase.
    float headStart = 0.0f;

    float longestStuck = 0.0f;               // s, over the whole run
    float lowestHeight = 1e9f;               // m, of any car's origin
    int nonFinite = 0;                       // frames in which some car's position was not a number
    float policeDistance = 0.0f;             // m, the farthest police car from the player's car now
    float policeDistanceMax = 0.0f;          // m, the largest policeDistance after the first WARM_UP s
    static constexpr float WARM_UP = 20.0f;  // s for the police to catch up after the start

    int ComputerCars() const;

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

  private:
    std::vector<float> stuck_;  // s each path car has wanted to drive below walking pace
    float watched_ = 0.0f;      // s since the player's car appeared
    bool released_ = false;     // the head start is over
    int telemetryId_ = 0;
};

}  // namespace game
