#pragma once

namespace eng {
class Engine;
}

namespace game {
class MainManager;
}

namespace content {

struct DrivingWorldInfo;

// Builds the driving scene's missions from assets/missions.json: the mission manager (tag
// "MissionManager"), the entry zone in front of the player's start with its sign, the twelve
// missions' gates laid on the world's roads, the arrow, and the mission canvas with the
// selection panel (lock icons), the success and failure panels and the clock.
void BuildDrivingMissions(eng::Engine& engine, game::MainManager& manager, const DrivingWorldInfo& world);

}  // namespace content
