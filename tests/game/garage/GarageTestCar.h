#pragma once
#include <string>

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace garage_test {

// Variant counts of the test car.
inline constexpr int TEST_HOODS = 2;
inline constexpr int TEST_ROOFS = 3;
inline constexpr int TEST_SPOILERS = 4;
inline constexpr int TEST_PAINTS = 3;
inline constexpr int TEST_WHEEL_MODELS = 2;

// A small car laid out along the fixed part paths, with a modification component that lists
// nothing (so discovery runs), three paint textures, two wheel models and the underglow pair.
// Its tuning defaults: height 0.05, angle 1, damper 0.5, offset 1.1, size 1.2, camber 2.
eng::SceneObject* BuildTestCar(eng::Engine& engine, const std::string& name);
// Registers templates "Test Car 0" .. "Test Car <count-1>" built by BuildTestCar.
void RegisterTestCars(eng::Engine& engine, int count);

}  // namespace garage_test
