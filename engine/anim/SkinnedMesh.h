#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Mesh.h"

namespace eng {

class MeshRenderer;
class SceneObject;

// Up to four bones per vertex, with weights that sum to 1.
struct BoneInfluence {
    glm::ivec4 bones{0};
    Vec4 weights{1.0f, 0.0f, 0.0f, 0.0f};
};

// A mesh that bends with a skeleton. The bind mesh is given in this object's frame with the
// bones where they stood when it was bound (Bind). Each animation pass, after the figures are
// posed, the bone palette (one matrix per bone: from the bind pose to where the bone is now,
// in this object's frame) is rebuilt and the vertices are blended through it into the mesh
// that the MeshRenderer on this object draws. The palette holds at most MAX_BONES bones.
class SkinnedMesh : public Component {
  public:
    static constexpr int MAX_BONES = 64;

    MeshPtr bindMesh;
    std::vector<BoneInfluence> influences;  // one per vertex of bindMesh
    std::vector<Ref<SceneObject>> bones;
    // Skinning is skipped while hidden (the renderer disabled) unless this is set.
    bool updateWhenHidden = false;

    // Records the bones' present poses as the bind pose and creates the drawn mesh. False
    // (logged) when the influences do not match the mesh or name bones that do not exist.
    bool Bind();
    // Rebuilds the palette and the drawn mesh from the bones' present poses.
    void Skin();
    const std::vector<Mat4>& palette() const { return palette_; }
    const MeshPtr& skinnedMesh() const { return skinned_; }

    void OnEnable() override;
    void OnDisable() override;

  private:
    std::vector<Mat4> bindInverse_;
    std::vector<Mat4> palette_;
    MeshPtr skinned_;
    bool bound_ = false;
};

}  // namespace eng
