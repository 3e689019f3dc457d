#pragma once

namespace eng {
class SceneObject;
}

namespace content {

struct CarSpec;

// Adds to a built car (after BuildCarModel): spot, brake and reverse lights for the renderer,
// the lamps' lens flares with the car's FlareManager, the headlights' glow on the road
// (LightGroundFade), the exhaust tip's flame (MyExhaustSystem) and the exhaust's particle
// clean-up (ParticleManager).
void BuildCarLamps(eng::SceneObject& root, const CarSpec& spec);

}  // namespace content
