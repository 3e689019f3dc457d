#pragma once

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace game {
class AdManager;
}

namespace content {

// The ad manager of the start scene with its consent component, its own panels (fuel break,
// restart, low-fuel message) and the edition table from assets/editions.json. Settings that are
// not player settings come from the configuration: "productName", "ads.testMode",
// "ads.testDeviceId", "ads.tessaroGames", "ads.minAdDelay", "ads.maxAdDelay".
game::AdManager* BuildAdManager(eng::Engine& engine);
// The start scene's privacy options button, in the given canvas.
void BuildPrivacyButton(eng::SceneObject& canvas, game::AdManager& adManager);

}  // namespace content
