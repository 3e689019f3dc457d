#pragma once
#include "engine/core/Math.h"

namespace eng {
class SceneObject;
}

namespace game {
class GarageManager;
class RewardAds;
}  // namespace game

namespace content {

// The garage's reward screen on canvas: a money button of openSize at openPosition (from
// openAnchor of buttonCanvas) opens a panel that offers a rewarded ad for 7500$, with the five
// result panels of RewardAds.
game::RewardAds* BuildRewardScreen(eng::SceneObject& buttonCanvas, eng::SceneObject& canvas,
                                   game::GarageManager& garage, eng::Vec2 openAnchor, eng::Vec2 openPosition,
                                   eng::Vec2 openSize);

}  // namespace content
