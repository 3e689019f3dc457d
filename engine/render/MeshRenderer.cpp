/*
 * Links a mesh and its materials to the render world's list while the component is enabled. A slot
 * starts out shared; material() swaps it for a private copy on first access and records the copy's
 * address in instances_, which HasInstance() searches on later calls. MaterialForSubMesh() and
 * worldBounds() only read, so asking them creates no instance.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderWorld.h"

namespace eng {

MeshRenderer::MeshRenderer(MeshPtr m, MaterialPtr mat) : mesh(std::move(m)) {
    // A null material leaves the list empty instead of adding a null slot.
    if (mat) sharedMaterials.push_back(std::move(mat));
}

Material* MeshRenderer::material(int index) {
    if (index < 0 || index >= static_cast<int>(sharedMaterials.size())) {
        if (index == 0 && sharedMaterials.empty()) {
            // A renderer without material gets a fresh one of its own, like any other slot.
            sharedMaterials.push_back(std::make_shared<Material>());
            instances_.push_back(sharedMaterials[0].get());
            return sharedMaterials[0].get();
        }
        Log::Warning("MeshRenderer on '" + object().name + "': no material slot " + std::to_string(index));
        return nullptr;
    }
    MaterialPtr& slot = sharedMaterials[static_cast<size_t>(index)];
    if (!slot) {
        slot = std::make_shared<Material>();
        instances_.push_back(slot.get());
        return slot.get();
    }
    // Without this check each call would clone the previous clone, and a pointer handed out
    // earlier would no longer be the one in the slot.
    if (HasInstance(index)) return slot.get();
    MaterialPtr copy = slot->Clone();
    copy->name = slot->name + " (Instance)";
    // Several slots may share one material; each slot gets its own copy.
    slot = std::move(copy);
    instances_.push_back(slot.get());
    return slot.get();
}

std::vector<Material*> MeshRenderer::materials() {
    std::vector<Material*> out;
    for (int i = 0; i < static_cast<int>(sharedMaterials.size()); ++i) out.push_back(material(i));
    return out;
}

void MeshRenderer::SetSharedMaterial(MaterialPtr m) {
    if (sharedMaterials.empty()) {
        sharedMaterials.push_back(std::move(m));
    } else {
        sharedMaterials[0] = std::move(m);
    }
}

bool MeshRenderer::HasInstance(int index) const {
    if (index < 0 || index >= static_cast<int>(sharedMaterials.size())) return false;
    const Material* m = sharedMaterials[static_cast<size_t>(index)].get();
    return m && std::find(instances_.begin(), instances_.end(), m) != instances_.end();
}

const MaterialPtr& MeshRenderer::MaterialForSubMesh(int submesh) const {
    // The result is a reference, so the empty case needs an object that outlives the call.
    static const MaterialPtr none;
    if (sharedMaterials.empty()) return none;
    // With two materials, submesh 5 gives min(5, 1) = 1, the last one; a negative submesh gives
    // slot 0.
    size_t i = std::min(static_cast<size_t>(std::max(submesh, 0)), sharedMaterials.size() - 1);
    return sharedMaterials[i];
}

BoundingBox MeshRenderer::worldBounds() const {
    const Mat4& m = transform().localToWorldMatrix();
    if (!mesh) return {Vec3(m[3]), Vec3(0.0f)};
    return mesh->bounds().Transformed(m);
}

void MeshRenderer::OnEnable() {
    auto& w = engine().Module<RenderWorld>();
    w.Add(w.renderers, this);
}

void MeshRenderer::OnDisable() {
    // The lookup can yield null, and then there is no list to leave.
    if (auto* w = engine().FindModule<RenderWorld>()) w->Remove(w->renderers, this);
}

}  // namespace eng
