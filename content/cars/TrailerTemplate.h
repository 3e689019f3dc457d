#pragma once
#include <string>

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace content {

// The tandem-axle box trailer a hauler tows: its own rigid body, four physics wheels with their
// wheel components (front axle then rear axle, left first, so the anti-roll pairs are (0, 1) and
// (2, 3)), the TrailerTruck component, brake lamps, and a hitch joint at the drawbar's eye that
// the towing truck's TrailerHitch links to its body when it couples.
inline constexpr const char* BOX_TRAILER_TEMPLATE = "Box Trailer";

// The trailer's outline (metres; origin on the ground under the middle of the box, z forward).
struct TrailerShape {
    float width = 2.0f;
    float boxLength = 4.6f;
    float deckHeight = 0.72f;  // floor of the box above the ground
    float boxHeight = 1.35f;   // from the floor to the roof
    float drawbar = 1.3f;      // from the box's front wall to the hitch eye
    float hitchHeight = 0.62f;
    float wheelRadius = 0.36f;
    float wheelWidth = 0.24f;
    float track = 1.72f;
    float frontAxleZ = -0.25f, rearAxleZ = -1.2f;
    float mass = 1300.0f;  // kg, loaded
    float centerOfMassHeight = 0.9f;
    // The eye of the drawbar, in the trailer's frame.
    float hitchZ() const { return 0.5f * boxLength + drawbar; }
};

// Builds the trailer into root (left empty of a joint partner: the truck couples it).
void BuildTrailerTemplate(eng::SceneObject& root, const TrailerShape& shape = TrailerShape());

// Registers every trailer template by name.
void RegisterTrailerTemplates(eng::Engine& engine);

// Whether a trailer template of this name exists among the game's trailers (the catalogue's
// "trailer" field is checked against it).
bool IsTrailerName(const std::string& name);

}  // namespace content
