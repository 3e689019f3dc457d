#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace eng {

class SceneObject;
class Transform;

// One mesh of a picture, placed by a matrix, with a material per submesh (the last repeats).
struct SnapshotPart {
    MeshPtr mesh;
    Mat4 placement{1.0f};
    std::vector<MaterialPtr> materials;
};

// How a picture is taken: the camera looks at the parts' middle from yaw and pitch (degrees,
// the left-hand rule of the world: yaw 0 looks along +z, a positive pitch looks down), straight
// on (orthographic) so small parts fill the frame whatever their size.
struct SnapshotView {
    int width = 160;  // pixels of the texture, 8..1024
    int height = 120;
    float yaw = 30.0f;
    float pitch = 20.0f;
    float margin = 0.08f;  // share of each side kept clear, 0..0.4
    // Each picture pixel averages samples x samples points, against jagged edges; 1..4.
    int samples = 2;
    Color ambient{0.42f, 0.44f, 0.50f, 1.0f};
    Color background{0.0f, 0.0f, 0.0f, 0.0f};  // transparent, so the tile shows through
};

// Draws the parts on the CPU into a new texture (rows bottom to top): the main texture and
// colour of each material, vertex colours, a key light from the upper left behind the viewer
// and a touch of shine on glossy surfaces. Additive materials (glows, flares) are left out.
// Parts without a mesh or with non-finite positions are skipped; with nothing to draw the
// picture is all background. Costs about a millisecond for a car part at 160 x 120.
TexturePtr TakeSnapshot(const std::vector<SnapshotPart>& parts, const SnapshotView& view);

// The meshes of root and everything under it, active or not, placed in frame's space (root's
// own space without a frame), so a part's picture keeps the orientation it has on its car.
std::vector<SnapshotPart> SnapshotPartsOf(SceneObject& root, const Transform* frame = nullptr);

}  // namespace eng
