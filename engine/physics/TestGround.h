#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Engine;
class SceneObject;

// A proving ground for tests, benchmarks and the car's test drives, built from static boxes:
// a flat asphalt plane (tag "Untagged", top at y = 0), a grass patch (tag "Grass", 1 cm proud
// of the asphalt), a 10 % slope rising toward +z, a ramp and walls. x right, z forward.
class TestGround {
  public:
    struct Piece {
        std::string name;
        std::string tag;
        Vec3 center{0.0f};
        Vec3 size{1.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };

    static constexpr float ASPHALT_HALF_SIZE = 200.0f;  // m, the plane spans +-200 in x and z
    static constexpr float GRASS_TOP = 0.01f;
    // Grass: x in [-45, -15], z in [-20, 20].
    static constexpr float GRASS_MIN_X = -45.0f, GRASS_MAX_X = -15.0f;
    static constexpr float GRASS_MIN_Z = -20.0f, GRASS_MAX_Z = 20.0f;
    // Slope: 10 % grade, x in [-10, 10], rising toward +z from the ground at SLOPE_START_Z to
    // SLOPE_END_Z, where it ends in a drop.
    static constexpr float SLOPE_GRADE = 0.1f;
    static constexpr float SLOPE_MIN_X = -10.0f, SLOPE_MAX_X = 10.0f;
    static constexpr float SLOPE_START_Z = 40.0f, SLOPE_END_Z = 90.0f;
    // Ramp: 30 % grade, x in [25, 35], from z = 40 up to 1.5 m at z = 45.
    static constexpr float RAMP_MIN_X = 25.0f, RAMP_MAX_X = 35.0f;
    static constexpr float RAMP_START_Z = 40.0f, RAMP_END_Z = 45.0f, RAMP_HEIGHT = 1.5f;
    // A free-standing wall 2 m high across x in [40, 60] at z = 0 (0.5 m thick), and four
    // boundary walls at +-195.
    static constexpr float WALL_MIN_X = 40.0f, WALL_MAX_X = 60.0f, WALL_Z = 0.0f, WALL_HEIGHT = 2.0f;
    static constexpr float WALL_THICKNESS = 0.5f;

    // Height of the slope's surface at z (0 before it starts).
    static float SlopeHeight(float z);
    // The pieces, for building the same ground elsewhere.
    static std::vector<Piece> Pieces();
    // Builds the ground into the active scene under one root object "Test Ground" and returns it.
    static SceneObject* Build(Engine& engine);
};

}  // namespace eng
