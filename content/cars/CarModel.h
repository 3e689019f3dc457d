#pragma once

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace content {

struct CarSpec;

// The body's outline in the car's frame (metres; origin on the ground under the car's
// centre, z forward, y up), shared by the meshes and the colliders.
struct CarShape {
    float length = 0, width = 0, height = 0, clearance = 0;
    float belt = 0;     // top of the lower body under the cabin
    float noseTop = 0;  // bonnet height at the nose
    float tailTop = 0;  // boot height at the tail
    float screenZ = 0;  // windscreen base
    float roofFrontZ = 0, roofRearZ = 0;
    float rearWindowZ = 0;  // rear window base
};
CarShape ShapeOf(const CarSpec& spec);

// Gives a car template its looks: procedural meshes and materials for the body, cabin shell,
// glass, wheels, lights, driver, underglow plate and the seven variants each of hoods, roofs
// and spoilers (the inside of the cabin is CarInterior's). The objects are found by the
// template's paths; missing ones are skipped. CPU mesh data only; drawing is the renderer's.
void BuildCarModel(eng::SceneObject& root, const CarSpec& spec);

// Registers the dust effect templates the wheels raise (see CarTemplates.h for the names).
void RegisterCarEffects(eng::Engine& engine);

// Number of variants in each of the hood, roof and spoiler groups.
inline constexpr int CAR_PART_VARIANTS = 7;

}  // namespace content
