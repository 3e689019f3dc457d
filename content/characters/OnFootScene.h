#pragma once
#include "engine/core/Math.h"

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace game {
class MainManager;
}

namespace content {

// The driving scene's on-foot part: the character root with the first-person and the
// third-person walker and their cameras, the further clip-driven walkers, the respawn point,
// the character switcher, and the HUD's walking controls (stick, jump, run, crouch) with the
// exit and enter buttons. spawn is where the car starts.
void BuildOnFoot(eng::Engine& engine, game::MainManager& manager, eng::SceneObject& canvas,
                 const eng::Vec3& spawn);

// The driver in the seat: a figure sitting on slot (the car's "Character" object) with its
// hands on the wheel and its eyes ahead. steeringWheel may be null (no grip then).
void BuildDriverFigure(eng::SceneObject& slot, eng::SceneObject* steeringWheel);

}  // namespace content
