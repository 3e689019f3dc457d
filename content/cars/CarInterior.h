#pragma once
#include "engine/core/Math.h"

namespace eng {
class SceneObject;
}  // namespace eng

namespace content {

struct CarSpec;
struct CarShape;

// Renderer layer of what the driver's own eyes cannot see from the seat: the driver figure
// (the eyes sit in its head) and the windscreen's outer glass, whose tint is for onlookers.
// The interior camera leaves this layer out of its culling mask.
inline constexpr int SEAT_HIDDEN_LAYER = 9;

// Where the driver sits, in the car's frame (metres; origin on the ground under the car's
// centre, z forward, y up). Left-hand drive: the seat is on the -x side.
struct DriverSeat {
    eng::Vec3 hips;           // the driver figure's slot
    eng::Vec3 eyes;           // the interior camera's head point
    eng::Vec3 wheel;          // centre of the steering wheel
    float wheelPitch = 0.0f;  // degrees; the column dips into the dash, the rim faces the chest
};
DriverSeat DriverSeatOf(const CarShape& shape);

// Gives a car template its cabin: dashboard with two lit dials whose needles show speed and
// revs, steering wheel and column, seats, door panels, floor, roof lining, pillars, the
// rear-view mirror and both wing mirrors, sized by the car's shape. The driver figure and the
// outer windscreen glass go to SEAT_HIDDEN_LAYER. Objects are found by the template's paths;
// a missing one is skipped. Run after BuildCarModel.
void BuildCarInterior(eng::SceneObject& root, const CarSpec& spec);

}  // namespace content
