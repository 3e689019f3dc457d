#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Geometry.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace eng {

// Draws a mesh with one material per submesh (the last material repeats when there are more
// submeshes than materials). Hidden while the component is disabled or its object inactive.
class MeshRenderer : public Component {
  public:
    MeshRenderer() = default;
    MeshRenderer(MeshPtr mesh, MaterialPtr material);

    MeshPtr mesh;
    // Shared with every renderer that uses them: writing to one changes them all.
    std::vector<MaterialPtr> sharedMaterials;
    bool castShadows = true;
    bool receiveShadows = true;
    // 0..31; cameras draw the layers set in their cullingMask.
    int layer = 0;
    // Per-renderer overrides of material values (a glow fading on one car only).
    PropertyBlock propertyBlock;

    // Material of slot index owned by this renderer: the first call copies the shared material
    // into a private instance and puts it into sharedMaterials, so later writes change this
    // renderer only. Returns nullptr (and logs) for a slot that does not exist.
    Material* material(int index = 0);
    // Every slot as a private instance.
    std::vector<Material*> materials();
    MaterialPtr sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
    void SetSharedMaterial(MaterialPtr m);
    // Whether the slot already holds this renderer's own instance.
    bool HasInstance(int index) const;

    // Material drawn for a submesh (nullptr when there are none).
    const MaterialPtr& MaterialForSubMesh(int submesh) const;
    // World-space box around the mesh (empty box at the object's position without a mesh).
    BoundingBox worldBounds() const;
    // Seen by any camera in the last rendered frame; false in headless runs.
    bool isVisible() const { return visibleFrame_ >= 0 && visibleFrame_ + 1 >= lastRenderedFrame_; }

    void OnEnable() override;
    void OnDisable() override;

    // Renderer bookkeeping.
    void MarkVisible(int frame) { visibleFrame_ = frame; }
    void MarkRendered(int frame) { lastRenderedFrame_ = frame; }

  private:
    std::vector<const Material*> instances_;  // materials this renderer created for itself
    int visibleFrame_ = -1;
    int lastRenderedFrame_ = 0;
};

}  // namespace eng
