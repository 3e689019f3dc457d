/*
 * Blends clip samples into one local pose and writes it to scene objects. Bones are found by name
 * once and then addressed by index. A blend runs BeginPose, then Accumulate for the clips of a
 * layer and FoldLayer to close it, repeated from the bottom layer up, and last Apply. Samples not
 * yet folded do not reach the objects, as Apply reads only the folded rotation and position.
 */
#include "engine/anim/Pose.h"

#include <cmath>

#include "engine/core/SceneObject.h"

namespace eng {

SceneObject* FindDescendant(SceneObject& root, const std::string& name) {
    for (Transform* c : root.transform().children()) {
        if (c->object().name == name) return &c->object();
        if (SceneObject* deeper = FindDescendant(c->object(), name)) return deeper;
    }
    return nullptr;
}

int PoseBinding::Bind(const std::string& bone) {
    // Misses are remembered as -1 too, so an object that gains this name later is not picked up.
    if (auto it = index_.find(bone); it != index_.end()) return it->second;
    SceneObject* o = root_.name == bone ? &root_ : FindDescendant(root_, bone);
    int index = -1;
    if (o) {
        Bone b;
        b.object = o;
        b.restRotation = o->transform().localRotation();
        b.restPosition = o->transform().localPosition();
        index = static_cast<int>(bones_.size());
        bones_.push_back(b);
    }
    index_[bone] = index;
    return index;
}

const std::vector<int>& PoseBinding::BonesOf(const AnimationClip& clip) {
    auto it = clipBones_.find(&clip);
    // A changed track count rebuilds the entry; renaming a track while the count stays the same
    // does not.
    if (it != clipBones_.end() && it->second.size() == clip.tracks.size()) return it->second;
    std::vector<int> ids;
    ids.reserve(clip.tracks.size());
    for (const BoneTrack& t : clip.tracks) ids.push_back(Bind(t.bone));
    return clipBones_[&clip] = std::move(ids);
}

void PoseBinding::BeginPose() {
    for (Bone& b : bones_) {
        b.rotation = b.restRotation;
        b.position = b.restPosition;
        b.rotationSum = Vec4(0.0f);
        b.rotationWeight = 0.0f;
        b.positionSum = Vec3(0.0f);
        b.positionWeight = 0.0f;
    }
}

void PoseBinding::Accumulate(const AnimationClip& clip, float t, float w) {
    if (!(w > 0.0f)) return;
    // Resolved before a Bone reference is taken, since binding may grow bones_ and move its
    // elements.
    const std::vector<int>& ids = BonesOf(clip);
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        if (ids[i] < 0) continue;
        const BoneTrack& track = clip.tracks[i];
        Bone& b = bones_[static_cast<size_t>(ids[i])];
        if (track.hasRotation) {
            Quat q = track.SampleRotation(t);
            Vec4 v(q.w, q.x, q.y, q.z);
            // Same hemisphere as what is already summed, or opposite signs cancel out.
            if (b.rotationWeight > 0.0f && glm::dot(v, b.rotationSum) < 0.0f) v = -v;
            b.rotationSum += v * w;
            b.rotationWeight += w;
        }
        if (track.hasPosition) {
            b.positionSum += track.SamplePosition(t) * w;
            b.positionWeight += w;
        }
    }
}

void PoseBinding::FoldLayer() {
    for (Bone& b : bones_) {
        // A sum close to zero has no usable direction to normalise, so the bone keeps the rotation
        // from below.
        if (b.rotationWeight > 0.0f && glm::dot(b.rotationSum, b.rotationSum) > 1e-12f) {
            Vec4 v = glm::normalize(b.rotationSum);
            // Normalising already drops the weight from the sum. v.x holds w, which the
            // constructor takes first.
            Quat layer(v.x, v.y, v.z, v.w);
            b.rotation = glm::normalize(glm::slerp(b.rotation, layer, std::min(b.rotationWeight, 1.0f)));
        }
        if (b.positionWeight > 0.0f) {
            // Samples x = 2 and x = 4 at weight 0.25 each sum to 1.5 and average 3; the total
            // weight 0.5 then moves an x of 0 below to 1.5.
            Vec3 layer = b.positionSum / b.positionWeight;
            b.position = glm::mix(b.position, layer, std::min(b.positionWeight, 1.0f));
        }
        b.rotationSum = Vec4(0.0f);
        b.rotationWeight = 0.0f;
        b.positionSum = Vec3(0.0f);
        b.positionWeight = 0.0f;
    }
}

void PoseBinding::Apply() {
    for (Bone& b : bones_) {
        SceneObject* o = b.object.Get();
        if (!o) continue;
        Transform& t = o->transform();
        if (t.localRotation() != b.rotation) t.SetLocalRotation(b.rotation);
        if (t.localPosition() != b.position) t.SetLocalPosition(b.position);
    }
}

}  // namespace eng
