#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class RigidBody;
struct ColliderState;

// World-space axis-aligned box.
struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};  // half sizes
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    bool Contains(const Vec3& p) const;
};

// Surface response of a collider. Combined per contact as the product of both friction values
// and the larger bounciness.
struct SurfaceMaterial {
    float friction = 0.6f;    // Coulomb coefficient for bodies sliding on each other (not wheels)
    float bounciness = 0.0f;  // 0..1
    bool operator==(const SurfaceMaterial&) const = default;
};

// Base of every collision shape. A collider belongs to the nearest rigid body among its
// object and its parents (a compound shape when there are several); without one it is static
// geometry. Moving a collider's object at run time moves the shape. The object's tag (for
// example "Untagged" or "Grass") is how the game tells grounds apart in hits and contacts.
class Collider : public Component {
  public:
    Collider();
    ~Collider() override;

    // A trigger has no physical response; it raises OnTriggerEnter / OnTriggerExit on the
    // components of both objects instead. Queries skip triggers unless asked for them.
    bool isTrigger() const;
    void SetTrigger(bool trigger);
    const SurfaceMaterial& material() const;
    void SetMaterial(const SurfaceMaterial& material);

    // The body this collider is part of, or null for static geometry.
    RigidBody* attachedRigidbody() const;
    // The collider's current world bounds (empty at its position while not in the world).
    Bounds bounds() const;
    const std::string& tag() const;

    // Physics layer internals.
    ColliderState& state() const { return *state_; }
    void OnEnable() override;
    void OnDisable() override;

  protected:
    // The shape changed; rebuilt before the next step or query.
    void MarkShapeDirty();

  private:
    std::unique_ptr<ColliderState> state_;
};

// Box of the given size (m) around center, in the object's frame (scaled by the object).
class BoxCollider : public Collider {
  public:
    Vec3 center() const { return center_; }
    Vec3 size() const { return size_; }
    void SetCenter(const Vec3& center);
    void SetSize(const Vec3& size);  // each > 0

  private:
    Vec3 center_{0.0f};
    Vec3 size_{1.0f};
};

class SphereCollider : public Collider {
  public:
    Vec3 center() const { return center_; }
    float radius() const { return radius_; }
    void SetCenter(const Vec3& center);
    void SetRadius(float radius);  // > 0

  private:
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
};

// Capsule whose total height (end to end, including the caps) runs along the direction axis
// (0 = x, 1 = y, 2 = z). A height below twice the radius gives a sphere.
class CapsuleCollider : public Collider {
  public:
    Vec3 center() const { return center_; }
    float radius() const { return radius_; }
    float height() const { return height_; }
    int direction() const { return direction_; }
    void SetCenter(const Vec3& center);
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetDirection(int axis);

  private:
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// Triangle mesh in the object's frame: positions and three indices per triangle. As static
// geometry (or on a kinematic body) it is used as is; on a moving body the convex hull of its
// positions stands in for it, since moving concave meshes are not simulated.
class MeshCollider : public Collider {
  public:
    const std::vector<Vec3>& positions() const { return positions_; }
    const std::vector<unsigned>& indices() const { return indices_; }
    // Indices out of range and incomplete triangles are logged and dropped.
    void SetMesh(std::vector<Vec3> positions, std::vector<unsigned> indices);
    bool convex() const { return convex_; }
    void SetConvex(bool convex);

  private:
    std::vector<Vec3> positions_;
    std::vector<unsigned> indices_;
    bool convex_ = false;
};

}  // namespace eng
