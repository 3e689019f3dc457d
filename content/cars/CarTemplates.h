#pragma once
#include <string>
#include <vector>

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace content {

struct CarSpec;

// Names of the dust effect templates the cars raise on hard and soft ground.
inline constexpr const char* ASPHALT_DUST_TEMPLATE = "Asphalt Dust";
inline constexpr const char* GRASS_DUST_TEMPLATE = "Grass Dust";
// The burst of sparks a knock throws at the contact point.
inline constexpr const char* SPARKS_TEMPLATE = "Crash Sparks";

// Builds a drivable car into root: the rigid body with its centre-of-mass marker, the four
// physics wheels with their wheel components (front pair then rear pair, left first), the
// VehicleController with the catalogue's values, the object paths and tags the game looks up,
// sound sources, light groups, exhaust objects and the procedural meshes. The entry is checked
// first: a bad one is refused (logged with the car and the field, root left empty) and false
// is returned.
bool BuildCarTemplate(eng::SceneObject& root, const CarSpec& spec, std::string& error);

// Registers one object template per catalogue car, named after the car, plus the dust
// effects. A catalogue entry that fails its checks is logged and left unregistered, so
// instantiating it yields nothing; the other cars keep their positions.
void RegisterCarTemplates(eng::Engine& engine);

// The engine note a catalogue car carries (ClipSynth's engine characters): trucks and vans
// the diesel (3), muscle cars, V8s and the strongest engines the V8 (2), kei cars and the
// weakest engines the four-cylinder (0), the rest the straight six (1).
int EngineSoundOf(const CarSpec& spec);

// The template names in catalogue order: position i is car number i of the store.
std::vector<std::string> CarTemplateNames();

}  // namespace content
