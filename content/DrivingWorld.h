#pragma once
#include "engine/core/Math.h"

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace content {

// What the world builder tells the scene about the layout it laid out.
struct DrivingWorldInfo {
    eng::Vec3 spawnPosition{0.0f, 0.6f, 0.0f};
    float spawnHeading = 0.0f;  // degrees
    float size = 1400.0f;       // metres along each side of the grass square
    int colliderCount = 0;
};

// Builds the open world of the driving scene from assets/world.json: a square grass field
// (tag "Grass"), an asphalt road grid with markings and open lots (tag "Untagged"), a drift
// arena ringed by cones and kerbs, ramps, buildings, street lights, a mountain horizon, the
// sun, the sky and the fog. Static geometry is merged into a few meshes so the world costs a
// handful of draw calls; each piece that can be hit has its own box collider.
DrivingWorldInfo BuildDrivingWorld(eng::Engine& engine, eng::SceneObject& root);

}  // namespace content
