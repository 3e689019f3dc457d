/*
 * Deforms a copy of a mesh with its bones. Bind checks the data, stores an inverse bind matrix per
 * bone and creates the copy; Skin then rebuilds the palette and overwrites the copy's positions
 * from the untouched bind mesh, so rounding does not build up from pass to pass. Skin indexes
 * without checks of its own, so changing bones, influences or the bind mesh calls for another
 * Bind.
 */
#include "engine/anim/SkinnedMesh.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"

namespace eng {

bool SkinnedMesh::Bind() {
    // Cleared first so that a failed check below leaves Skin idle.
    bound_ = false;
    if (!bindMesh) return false;
    const size_t n = bindMesh->positions.size();
    if (influences.size() != n) {
        Log::Error("Skinned mesh on " + object().name + " has " + std::to_string(influences.size()) +
                   " bone influences for " + std::to_string(n) + " vertices");
        return false;
    }
    if (bones.empty() || bones.size() > MAX_BONES) {
        Log::Error("Skinned mesh on " + object().name + " needs 1 to 64 bones");
        return false;
    }
    for (const BoneInfluence& f : influences) {
        for (int k = 0; k < 4; ++k) {
            // Slots with zero weight may hold any index, because Skin skips them as well.
            if (f.weights[k] > 0.0f && (f.bones[k] < 0 || f.bones[k] >= static_cast<int>(bones.size()))) {
                Log::Error("Skinned mesh on " + object().name + " names a bone it does not have");
                return false;
            }
        }
    }
    const Mat4 toLocal = transform().worldToLocalMatrix();
    bindInverse_.clear();
    for (auto& b : bones) {
        SceneObject* o = b.Get();
        if (!o) {
            Log::Error("Skinned mesh on " + object().name + " lost a bone before binding");
            return false;
        }
        // Bone to mesh frame, inverted: it takes a bind-pose vertex into the bone's own frame.
        bindInverse_.push_back(glm::inverse(toLocal * o->transform().localToWorldMatrix()));
    }
    palette_.assign(bones.size(), Mat4(1.0f));
    skinned_ = std::make_shared<Mesh>(*bindMesh);
    skinned_->name = bindMesh->name + " (skinned)";
    skinned_->dynamic = true;
    if (skinned_->normals.size() != n) skinned_->RecalculateNormals();
    skinned_->MarkChanged();
    if (auto* r = GetComponent<MeshRenderer>()) r->mesh = skinned_;
    bound_ = true;
    return true;
}

void SkinnedMesh::Skin() {
    if (!bound_ || !skinned_) return;
    MeshRenderer* r = GetComponent<MeshRenderer>();
    if (!updateWhenHidden && (!r || !r->enabled() || !object().IsActiveInTree())) return;
    const Mat4 toLocal = transform().worldToLocalMatrix();
    for (size_t i = 0; i < bones.size(); ++i) {
        SceneObject* o = bones[i].Get();
        // A bone that has not moved relative to this object gives the identity. A lost bone gets
        // it too, so its share of a vertex stays at the bind position.
        palette_[i] = o ? toLocal * o->transform().localToWorldMatrix() * bindInverse_[i] : Mat4(1.0f);
    }
    const Mesh& src = *bindMesh;
    Mesh& dst = *skinned_;
    const bool withNormals = src.normals.size() == src.positions.size();
    for (size_t v = 0; v < src.positions.size(); ++v) {
        const BoneInfluence& f = influences[v];
        Mat4 m(0.0f);
        for (int k = 0; k < 4; ++k) {
            if (f.weights[k] > 0.0f) m += palette_[static_cast<size_t>(f.bones[k])] * f.weights[k];
        }
        // Weights are not normalised here: a sum of 0.5 would put the vertex halfway to this
        // object's origin.
        dst.positions[v] = Vec3(m * Vec4(src.positions[v], 1.0f));
        // The 3x3 part leaves out translation, which must not affect directions.
        if (withNormals) dst.normals[v] = Normalized(glm::mat3(m) * src.normals[v]);
    }
    dst.MarkChanged();
}

void SkinnedMesh::OnEnable() {
    engine().Module<AnimationSystem>().Add(this);
}

void SkinnedMesh::OnDisable() {
    if (auto* system = engine().FindModule<AnimationSystem>()) system->Remove(this);
}

}  // namespace eng
