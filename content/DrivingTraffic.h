#pragma once
namespace eng {
class Engine;
}

namespace game {
class MainManager;
}

namespace content {

class DataValue;
struct DrivingWorldInfo;

// Places the driving scene's computer cars from the "traffic" section of world.json: the
// path-following cars behind the player's start (their number is the setting trafficCars,
// 12 unless set; every third one a police car), a few that drive the highway by waypoints,
// and the ambient cars on their waypoint loops round city blocks, the ring, the harbour and
// the highway. Also adds the monitor that reports them in the telemetry.
void BuildDrivingTraffic(eng::Engine& engine, game::MainManager& manager, const DrivingWorldInfo& world,
                         const DataValue& traffic);

}  // namespace content
