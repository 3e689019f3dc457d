/*
 * Keeps each node's pose as local position, rotation and scale, and derives the world matrix and
 * rotation only when they are read. World setters convert into the parent's space and pass the
 * result to the local setters, which mark the node and its subtree dirty. Readers of world values
 * go through Update, which refreshes the ancestors first. Parent and child links are plain
 * pointers held at both ends, so linking and unlinking must change both.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"

namespace eng {

void Transform::MarkDirty() {
    // Counts every change that reaches this node, including those of its ancestors, even when no
    // one has read the world values in between.
    ++version_;
    if (dirty_) {
        // A dirty node's children are dirty already; only their versions need a bump.
        for (Transform* c : children_) c->MarkDirty();
        return;
    }
    dirty_ = true;
    for (Transform* c : children_) c->MarkDirty();
}

void Transform::Update() const {
    if (!dirty_) return;
    // Translation * rotation * scale, composed column by column rather than by two full
    // matrix products (the same numbers: the products only add zeros).
    Mat4 local = glm::mat4_cast(localRotation_);
    // Scaling the columns of the rotation matrix applies the scale before the rotation, along the
    // node's own axes.
    local[0] *= localScale_.x;
    local[1] *= localScale_.y;
    local[2] *= localScale_.z;
    local[3] = Vec4(localPosition_, 1.0f);
    if (parent_) {
        // Reading the parent's matrix updates the parent too, so a clean node never sits under a
        // dirty one. MarkDirty relies on this when it treats the children of a dirty node as
        // dirty.
        world_ = parent_->localToWorldMatrix() * local;
        // The rotation is kept apart from the matrix, which also carries scale, and is normalised
        // so that rounding does not build up down the chain.
        worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
    if (!IsFinite(p)) return;
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
    if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return;
    float len = glm::length(q);
    const Quat before = localRotation_;
    // A quaternion of almost no length has no usable direction, so it becomes the identity instead
    // of being divided by nearly zero.
    localRotation_ = len > 1e-9f ? q / len : Quat(1, 0, 0, 0);
    // Compared after normalising, so storing the same rotation again does not advance the layout
    // revision.
    if (object_.holdsHitTarget() && localRotation_ != before) object_.LayoutChanged();
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    if (!IsFinite(s)) return;
    if (object_.holdsHitTarget() && s != localScale_) object_.LayoutChanged();
    localScale_ = s;
    MarkDirty();
}
Vec3 Transform::localEulerDegrees() const {
    return EulerFromQuat(localRotation_);
}
void Transform::SetLocalEulerDegrees(const Vec3& e) {
    SetLocalRotation(QuatFromEuler(e));
}

const Mat4& Transform::localToWorldMatrix() const {
    Update();
    return world_;
}
Mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}
Vec3 Transform::position() const {
    return Vec3(localToWorldMatrix()[3]);
}
Quat Transform::rotation() const {
    Update();
    return worldRotation_;
}
Vec3 Transform::eulerDegrees() const {
    return EulerFromQuat(rotation());
}
Vec3 Transform::lossyScale() const {
    // Multiplies the scales axis by axis and ignores the rotations in between, so under a rotated,
    // unevenly scaled chain it only approximates the scale in the matrix.
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(const Vec3& p) {
    if (!IsFinite(p)) return;
    if (parent_) {
        // Under an unrotated, unscaled parent at x = 5, a world x of 7 is stored as a local x of
        // 2.
        SetLocalPosition(Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1.0f)));
    } else {
        SetLocalPosition(p);
    }
}
void Transform::SetRotation(const Quat& q) {
    if (parent_) {
        // World rotation is parent * local, so the parent's inverse goes on the left to leave the
        // local part.
        SetLocalRotation(glm::inverse(parent_->rotation()) * q);
    } else {
        SetLocalRotation(q);
    }
}
void Transform::SetEulerDegrees(const Vec3& e) {
    SetRotation(QuatFromEuler(e));
}
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetRotation(q);
    SetPosition(p);
}

Vec3 Transform::forward() const {
    return rotation() * kForward;
}
Vec3 Transform::right() const {
    return rotation() * kRight;
}
Vec3 Transform::up() const {
    return rotation() * kUp;
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
    return Vec3(localToWorldMatrix() * Vec4(p, 1.0f));
}
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    return Vec3(worldToLocalMatrix() * Vec4(p, 1.0f));
}
Vec3 Transform::TransformDirection(const Vec3& d) const {
    return rotation() * d;
}
Vec3 Transform::InverseTransformDirection(const Vec3& d) const {
    return glm::inverse(rotation()) * d;
}
Vec3 Transform::TransformVector(const Vec3& v) const {
    // A w of 0 drops the translation but keeps rotation and scale, whereas TransformDirection
    // applies the rotation alone.
    return Vec3(localToWorldMatrix() * Vec4(v, 0.0f));
}
Vec3 Transform::InverseTransformVector(const Vec3& v) const {
    return Vec3(worldToLocalMatrix() * Vec4(v, 0.0f));
}

void Transform::Translate(const Vec3& delta, Space space) {
    if (space == Space::Self) {
        // Turned by the rotation only, so the distance moved is the length of delta whatever the
        // node's scale.
        SetPosition(position() + TransformDirection(delta));
    } else {
        SetPosition(position() + delta);
    }
}

void Transform::Rotate(const Vec3& e, Space space) {
    Quat q = QuatFromEuler(e);
    if (space == Space::Self) {
        // Multiplying on the right turns about the node's own axes; on the left, as below, about
        // the world axes.
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * rotation());
    }
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = AngleAxis(degrees, axis);
    Vec3 p = position();
    // Turns the offset from the pivot: with the pivot at (1, 0, 0), a position of (1, 0, 1) and 90
    // degrees about up, the offset (0, 0, 1) becomes (1, 0, 0) and the node lands at (2, 0, 0).
    SetPosition(point + q * (p - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 d = target - position();
    // Closer than about 1e-6 units there is no direction to face, so the rotation stays as it is.
    if (glm::dot(d, d) < 1e-12f) return;
    SetRotation(LookRotation(d, worldUp));
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    // Only unlinks the two ends; the cached world values still reflect the old parent until the
    // caller runs MarkDirty.
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && (newParent == this || newParent->IsChildOf(*this))) return;  // no cycles
    object_.TargetsMayChange();
    if (parent_) parent_->object_.TargetsMayChange();
    if (newParent) newParent->object_.TargetsMayChange();
    // The world pose must be read before the links change, since these getters work through
    // parent_.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    DetachFromParent();
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        if (parent_) {
            Vec3 ps = parent_->lossyScale();
            // A world scale of 6 under a parent scale of 2 gives a local 3. Where the parent's
            // scale is 0, the world value is stored as it is, to avoid dividing by zero.
            localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                               ps.z != 0 ? ws.z / ps.z : ws.z);
        } else {
            localScale_ = ws;
        }
        MarkDirty();
        SetRotation(wr);
        SetPosition(wp);
    } else {
        // The local values stay, so the node moves with its new parent: local x 1 under an
        // unrotated, unscaled parent at x = 5 shows at x = 6.
        MarkDirty();
    }
    // Comes last, so that activation hooks see the finished links and pose.
    object_.OnParentChanged();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Takes one name per step, and the first child of that name in sibling order wins; there is no
// return to a later namesake if the rest of the path fails. An empty path gives this node, and
// "a/" gives the same as "a".
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_) {
            if (c->object_.name == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    object_.TargetsMayChange();
    parent_->object_.TargetsMayChange();
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The index counts places after the node is taken out: moving A to 1 in A, B, C leaves B, C
    // and gives B, A, C.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}
void Transform::SetAsLastSibling() {
    // Far beyond any real child count; the clamp in SetSiblingIndex turns it into the last place.
    SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

bool Transform::IsChildOf(const Transform& other) const {
    // Starts at this node, so a transform counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &other) return true;
    }
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

}  // namespace eng
