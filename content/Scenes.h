/*
 * Declares the functions that register the game's scenes and loading template with an engine.
 */
#pragma once

namespace eng {
class Engine;
}

namespace content {

void RegisterStartScene(eng::Engine& engine);
void RegisterLoadingTemplate(eng::Engine& engine);
void RegisterGarageScene(eng::Engine& engine);
void RegisterDrivingScene(eng::Engine& engine);

}  // namespace content
