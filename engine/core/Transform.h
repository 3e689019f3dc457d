/*
 * Keeps the pose of one node in the scene hierarchy: values relative to the parent are stored
 * directly, while the world matrix and world rotation are cached beside a dirty flag. The cache
 * fields are mutable, so const members can refresh them. Nodes link to each other by plain
 * pointers in both directions, so parent and child lists have to change together.
 */
#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class SceneObject;

enum class Space { Self, World };

// Position, rotation and scale of a scene object relative to its parent, with cached world
// values. The hierarchy lives here; the objects themselves are owned by their scene.
class Transform {
  public:
    // Starts as a root with a dirty cache. The owner is held by reference, so it must outlive this
    // transform.
    explicit Transform(SceneObject& owner) : object_(owner) {}
    // Other transforms point at this one by address. A copy would list children whose parent_
    // still names the source, so copying is deleted, which rules out moving too.
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return object_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerDegrees() const;
    void SetLocalEulerDegrees(const Vec3& e);

    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerDegrees() const;
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerDegrees(const Vec3& e);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;

    // Returned by reference, unlike the inverse below, since only the forward matrix has a cache
    // field.
    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const;  // rotation only
    Vec3 InverseTransformDirection(const Vec3& d) const;
    Vec3 TransformVector(const Vec3& v) const;  // rotation and scale
    Vec3 InverseTransformVector(const Vec3& v) const;

    void Translate(const Vec3& delta, Space space = Space::Self);
    void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void LookAt(const Vec3& target, const Vec3& worldUp = kUp);

    Transform* parent() const { return parent_; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // This is the live list, not a snapshot: reparenting a child during a loop over it can
    // invalidate the iterators, so copy it first.
    const std::vector<Transform*>& children() const { return children_; }
    // Path of child names separated by '/', relative to this transform; names may contain blanks.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const Transform& other) const;
    Transform* root();

    // Bumped whenever this transform's world pose may have changed.
    unsigned version() const { return version_; }

  private:
    friend class SceneObject;
    friend class Engine;
    void MarkDirty();
    void Update() const;
    void DetachFromParent();

    SceneObject& object_;
    Transform* parent_ = nullptr;
    // Plain pointers that free nothing when the vector goes away.
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};

    mutable bool dirty_ = true;
    mutable Mat4 world_{1.0f};
    mutable Quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    // Not mutable, unlike the cache fields, so const reads cannot bump it.
    unsigned version_ = 0;
};

}  // namespace eng
