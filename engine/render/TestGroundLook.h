#pragma once

namespace eng {

class Engine;
class SceneObject;

// Gives the physics test ground (TestGround::Build) its look: asphalt with painted lane lines,
// the grass patch, pastel walls, so test drives, render tests and benchmarks have something to
// see. One draw call per material. Call after the ground was built; root is its root object.
void DressTestGround(Engine& engine, SceneObject& root);

}  // namespace eng
