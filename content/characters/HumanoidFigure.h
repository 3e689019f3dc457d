#pragma once
#include "engine/render/Color.h"
#include "engine/render/Material.h"

namespace eng {
class SceneObject;
class SkinnedMesh;
}  // namespace eng

namespace content {

// Colours of one walker; the figure is otherwise the same for everyone.
struct FigureLook {
    eng::Color skin{0.86f, 0.67f, 0.52f};
    eng::Color shirt{0.93f, 0.55f, 0.18f};
    eng::Color trousers{0.16f, 0.2f, 0.3f};
    eng::Color shoes{0.12f, 0.1f, 0.1f};
    eng::Color hair{0.22f, 0.14f, 0.1f};
};

// Heights of the rig at rest, metres above the feet.
inline constexpr float FIGURE_HEIGHT = 1.82f;
inline constexpr float FIGURE_HIPS = 0.95f;
inline constexpr float FIGURE_EYES = 1.68f;

// Builds a stylised low-poly figure under root: the humanoid bones (Hips, Spine, Chest, Neck,
// Head, arms and legs, every bone facing +z at rest), a HumanoidRig that knows them, and a
// flat-shaded skinned mesh on a child named "Body" whose parts follow their bones. The feet
// stand on root's origin and the figure faces root's +z. Returns the skinned mesh.
eng::SkinnedMesh* BuildHumanoidFigure(eng::SceneObject& root, const FigureLook& look = {});

}  // namespace content
