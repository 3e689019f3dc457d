#pragma once

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace content {

struct CarSpec;

// Gives a built car template its ModificationController: the catalogue figures and tuning
// defaults of the catalogue entry, the part lists found along the template's fixed paths, the car's
// livery, seven paint patterns, seven wheel models and the underglow pair. Call it last, after
// the car's model exists. The shared art (patterns, wheel meshes, materials) is made once per
// engine and reused by every instance.
void AddCarModifications(eng::SceneObject& root, const CarSpec& spec);
// Makes that shared art, once per engine (later calls do nothing); before the first
// AddCarModifications.
void AddCarModificationArt(eng::Engine& engine);

// Number of choices the garage sells per kind: paint patterns and wheel models.
inline constexpr int CAR_PAINT_CHOICES = 7;
inline constexpr int CAR_WHEEL_CHOICES = 7;

}  // namespace content
