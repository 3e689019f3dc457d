#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

class SceneObject;
class Transform;

// The bones a clip player or animator drives, found by name below its object, with the rest
// pose each had when first bound. Blending accumulates weighted samples per bone and resolves
// them into local rotations and positions.
class PoseBinding {
  public:
    explicit PoseBinding(SceneObject& root) : root_(root) {}

    // Index of the bone named in the track, or -1 when the figure has no such bone.
    int Bind(const std::string& bone);

    // One blend: start from the rest pose, then add weighted samples and fold them in.
    void BeginPose();
    // Adds the clip at time t with weight w to the pending layer.
    void Accumulate(const AnimationClip& clip, float t, float w);
    // Folds the pending layer over what lies below it: each bone it touched moves from the
    // pose below toward the layer's average by the layer's total weight (at most 1).
    void FoldLayer();
    // Writes the pose to the bones (bones that no clip touched keep their rest pose).
    void Apply();

    size_t boneCount() const { return bones_.size(); }

  private:
    struct Bone {
        Ref<SceneObject> object;
        Quat restRotation{1, 0, 0, 0};
        Vec3 restPosition{0.0f};
        Quat rotation{1, 0, 0, 0};  // resolved so far
        Vec3 position{0.0f};
        Vec4 rotationSum{0.0f};  // pending layer, quaternion components (w, x, y, z)
        float rotationWeight = 0.0f;
        Vec3 positionSum{0.0f};
        float positionWeight = 0.0f;
    };
    SceneObject& root_;
    std::vector<Bone> bones_;
    std::unordered_map<std::string, int> index_;
    std::unordered_map<const AnimationClip*, std::vector<int>> clipBones_;
    const std::vector<int>& BonesOf(const AnimationClip& clip);
};

// Finds an object by name anywhere below root (depth first), or nullptr.
SceneObject* FindDescendant(SceneObject& root, const std::string& name);

}  // namespace eng
