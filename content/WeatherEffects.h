#pragma once

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng
namespace game {
class MainManager;
}

namespace content {

// The rain (snow false) or the snow of the driving scene: an inactive object whose emitter
// faces down and covers the ground around the point it hovers over at the manager's effect
// height.
eng::SceneObject* MakeWeatherEffect(eng::Engine& engine, eng::SceneObject* parent, bool snow);

// The scene's weather: the four ambient sounds by sound index, the rain and snow effects and
// the look that follows the mode, all given to manager (which opens sunny unless the store or
// --set currentWeather says otherwise).
void BuildWeather(eng::Engine& engine, game::MainManager& manager);

}  // namespace content
