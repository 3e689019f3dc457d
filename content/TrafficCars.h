#pragma once

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace content {

// Templates of the computer-driven cars. The path-following ones have their own light physics
// (ArtificialVehicleController); the ambient ones glide on a kinematic body and stop for the
// player, by a look-ahead ray (IntelligenceCarController) or a trigger ahead of them
// (IntelligenceVehicleController).
inline constexpr const char* TRAFFIC_CAR_TEMPLATE = "Traffic Car";
inline constexpr const char* POLICE_CAR_TEMPLATE = "Police Car";
inline constexpr const char* AMBIENT_CAR_TEMPLATE = "Ambient Car";
inline constexpr const char* AMBIENT_VAN_TEMPLATE = "Ambient Van";

// Height of an ambient car's origin above the road, m: its look-ahead ray runs at this height.
inline constexpr float AMBIENT_RIDE_HEIGHT = 0.75f;

void RegisterTrafficTemplates(eng::Engine& engine);

}  // namespace content
