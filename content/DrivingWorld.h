#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace content {

// Heights of the hill terrain (m) on a grid over a rectangle of the x-z plane; the flat grass
// (height 0) outside it.
struct HeightField {
    eng::Vec2 origin{0.0f};  // x, z of the first sample
    float cell = 5.0f;       // m between samples
    int nx = 0, nz = 0;
    std::vector<float> heights;  // nx per row, rows along z
    float Sample(int i, int j) const { return heights[static_cast<size_t>(j * nx + i)]; }
    // Bilinear between the samples; 0 outside the grid.
    float At(float x, float z) const;
};

// What the world builder tells the scene about the layout it laid out.
struct DrivingWorldInfo {
    eng::Vec3 spawnPosition{0.0f, 0.6f, 0.0f};
    float spawnHeading = 0.0f;  // degrees
    float size = 1400.0f;       // metres along each side of the grass square
    int colliderCount = 0;
    HeightField terrain;
    // Centre lines, with their heights: the highway loop (closed) and the hill road from its
    // foot to the summit. Traffic and missions are laid along them.
    std::vector<eng::Vec3> highway, hillRoad;
    float boundary = 0.0f;  // m from the centre to the inner face of the boundary wall on each side
    // Height of the drivable ground at x, z (terrain, or the flat roads and grass).
    float GroundHeight(float x, float z) const;
};

// Builds the open world of the driving scene from assets/world.json: a square grass field
// (tag "Grass"), an asphalt road grid with markings and open lots (tag "Untagged"), a drift
// arena ringed by cones and kerbs, ramps, buildings, street lights, a hill with a climbing
// road of hairpins, a highway loop round the city, a harbour of open concrete, landmarks, a
// wall round the whole field, a mountain horizon, the sun, the sky and the fog. Static geometry is merged
// into a few meshes so the world costs a handful of draw calls; each piece that can be hit has its own box
// collider.
DrivingWorldInfo BuildDrivingWorld(eng::Engine& engine, eng::SceneObject& root);

}  // namespace content
