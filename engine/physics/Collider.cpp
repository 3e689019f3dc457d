/*
 * Turns collider components into Bullet shapes and tells the physics world when they change.
 * Setters check and store a value, then call MarkShapeDirty, which only raises flags.
 * BuildColliderShape later reads the component's fields and the object's scale and fills
 * ColliderState with a shape, its local pose, a volume and an inertia per unit of mass. OnEnable
 * and OnDisable enter the collider into the world and take it out. The shape pointer can be null,
 * so code that reads it has to check first.
 */
#include "engine/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace eng {
namespace {

btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
btTransform Bt(const Pose& p) {
    // Bullet's quaternion constructor takes w last, unlike Quat's, which takes it first.
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), Bt(p.position));
}

constexpr float MIN_EXTENT = 1e-3f;  // m; thinner shapes are thickened to this
constexpr float DEFAULT_MARGIN = 0.04f;

bool PositiveFinite(float v) {
    return std::isfinite(v) && v > 0.0f;
}

// Sizes use the magnitude of the scale, and a zero or non-finite axis becomes tiny instead of
// collapsing the shape: (-2, 0, 1) gives (2, 0.0001, 1).
Vec3 SafeScale(const Vec3& s) {
    Vec3 a = glm::abs(s);
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(a[i]) || a[i] < 1e-4f) a[i] = 1e-4f;
    }
    return a;
}

// Inertia of a solid box per unit of mass, from its half sizes: for h = (1, 2, 3) the result is
// (13, 10, 5) / 3.
Vec3 BoxUnitInertia(const Vec3& h) {
    return Vec3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) / 3.0f;
}

}  // namespace

// Shape building -------------------------------------------------------------------------------

void BuildColliderShape(ColliderState& s) {
    // The scale is baked into the sizes and the local centre here, so a change of scale needs a
    // rebuild.
    Collider& c = s.owner;
    Vec3 scale = SafeScale(c.object().transform().lossyScale());
    s.builtScale = scale;
    // The old shape goes first, because a triangle mesh shape points into meshData.
    s.shape.reset();
    s.meshShapeHolder.reset();
    s.meshData.reset();
    s.localShapePose = Pose{};

    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        Vec3 half = glm::max(box->size() * scale * 0.5f, Vec3(MIN_EXTENT));
        auto shape = std::make_unique<btBoxShape>(Bt(half));
        // Bullet keeps a box's margin inside its half sizes, so it must stay below the thinnest
        // one. A half thickness of 0.05 gives a margin of 0.01; from 0.2 upward the default 0.04
        // holds.
        shape->setMargin(std::min(DEFAULT_MARGIN, 0.2f * std::min({half.x, half.y, half.z})));
        s.shape = std::move(shape);
        s.localShapePose.position = box->center() * scale;
        s.volume = 8.0f * half.x * half.y * half.z;
        s.unitInertia = BoxUnitInertia(half);
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        // A sphere cannot be stretched, so the largest axis wins: radius 0.5 under scale (1, 3, 2)
        // becomes 1.5.
        float r = std::max(sphere->radius() * std::max({scale.x, scale.y, scale.z}), MIN_EXTENT);
        s.shape = std::make_unique<btSphereShape>(r);
        s.localShapePose.position = sphere->center() * scale;
        s.volume = 4.0f / 3.0f * math::PI * r * r * r;
        s.unitInertia = Vec3(0.4f * r * r);
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&c)) {
        int axis = std::clamp(capsule->direction(), 0, 2);
        // The radius follows the larger scale of the two axes across the capsule; for axis 1 these
        // are z and x.
        float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        float r = std::max(capsule->radius() * across, MIN_EXTENT);
        float h = std::max(capsule->height() * scale[axis], 2.0f * r);
        // Bullet's capsule height leaves out the caps: a height of 2 with radius 0.5 passes 1. The
        // clamp above keeps this from going negative.
        float cylinder = h - 2.0f * r;
        if (axis == 0) {
            s.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        } else if (axis == 1) {
            s.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        } else {
            s.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        }
        s.localShapePose.position = capsule->center() * scale;
        s.volume = math::PI * r * r * cylinder + 4.0f / 3.0f * math::PI * r * r * r;
        // The inertia is approximated by that of the box around the capsule.
        Vec3 half(r);
        half[axis] = h * 0.5f;
        s.unitInertia = BoxUnitInertia(half);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
        const auto& positions = mesh->positions();
        const auto& indices = mesh->indices();
        if (positions.empty() || indices.size() < 3) {
            Log::Warning("Mesh collider on \"" + c.object().name +
                         "\" has no triangles; it collides with nothing");
            s.volume = 0.0f;
            // Leaves the shape null after the resets above; bounds() then reports an empty box at
            // the object's position.
            return;
        }
        Vec3 lo(1e30f), hi(-1e30f);
        for (const Vec3& p : positions) {
            lo = glm::min(lo, p * scale);
            hi = glm::max(hi, p * scale);
        }
        Vec3 half = glm::max((hi - lo) * 0.5f, Vec3(MIN_EXTENT));
        s.unitInertia = BoxUnitInertia(half);
        // Bullet's triangle mesh shape does not work on dynamic bodies, so a non-kinematic body
        // gets a hull even when convex is off.
        bool moving = s.body && !s.body->isKinematic();
        if (mesh->convex() || moving) {
            auto hull = std::make_unique<btConvexHullShape>();
            // Passing false skips the bounds update for each point; the single recalcLocalAabb
            // after the loop does it once.
            for (const Vec3& p : positions) hull->addPoint(Bt(p * scale), false);
            // A hull's margin lies outside its points; keep it thin so the shape stays true.
            hull->setMargin(0.005f);
            hull->recalcLocalAabb();
            s.shape = std::move(hull);
            s.volume = 8.0f * half.x * half.y * half.z * 0.5f;  // a hull fills roughly half its box
        } else {
            // Bullet's vertex array stores pointers and copies nothing, so both arrays live in the
            // state and must not be resized while the shape exists.
            s.meshVertices.clear();
            s.meshVertices.reserve(positions.size() * 3);
            for (const Vec3& p : positions) {
                Vec3 q = p * scale;
                s.meshVertices.insert(s.meshVertices.end(), {q.x, q.y, q.z});
            }
            s.meshIndices.assign(indices.begin(), indices.end());
            int triangles = static_cast<int>(s.meshIndices.size() / 3);
            s.meshData = std::make_unique<btTriangleIndexVertexArray>(
                triangles, s.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
                static_cast<int>(positions.size()), s.meshVertices.data(),
                3 * static_cast<int>(sizeof(float)));
            // The shape builds its tree from the arrays right here, so they have to be filled
            // before this line.
            s.shape = std::make_unique<btBvhTriangleMeshShape>(s.meshData.get(), true);
            s.volume = 0.0f;
        }
    }
}

// Collider -------------------------------------------------------------------------------------

ColliderState::ColliderState(Collider& owner) : owner(owner) {}
ColliderState::~ColliderState() {
    // The shape may point into the mesh arrays; free it first.
    object.reset();
    shape.reset();
    meshShapeHolder.reset();
    meshData.reset();
}

// Points on a face count as inside.
bool Bounds::Contains(const Vec3& p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

Collider::Collider() : state_(std::make_unique<ColliderState>(*this)) {}

Collider::~Collider() {
    // The derived part is already destroyed here, so a dynamic_cast to BoxCollider and the like
    // fails during this removal. Movers are left out of this path.
    if (state_->world && !state_->isMover) state_->world->impl().RemoveCollider(*this);
}

bool Collider::isTrigger() const {
    return state_->trigger;
}

void Collider::SetTrigger(bool trigger) {
    if (state_->trigger == trigger) return;
    state_->trigger = trigger;
    MarkShapeDirty();
}

const SurfaceMaterial& Collider::material() const {
    return state_->material;
}

// Cleans the values before comparing, so a bad input that cleans up to the current material causes
// no rebuild. Friction -1 becomes 0.6 and bounciness 1.5 becomes 1; friction has no upper cap.
void Collider::SetMaterial(const SurfaceMaterial& material) {
    SurfaceMaterial m = material;
    if (!std::isfinite(m.friction) || m.friction < 0.0f) m.friction = 0.6f;
    if (!std::isfinite(m.bounciness)) m.bounciness = 0.0f;
    m.bounciness = math::Clamp01(m.bounciness);
    if (m == state_->material) return;
    state_->material = m;
    MarkShapeDirty();
}

// Bodies recorded in the state take precedence; the search up the hierarchy runs only when neither
// is set. A mover reports no body even if its object has one.
RigidBody* Collider::attachedRigidbody() const {
    if (state_->isMover) return nullptr;
    if (state_->body) return state_->body;
    if (state_->eventBody) return state_->eventBody;
    return object().GetComponentInParent<RigidBody>();
}

Bounds Collider::bounds() const {
    const ColliderState& s = *state_;
    Bounds b;
    b.center = object().transform().position();
    if (!s.shape) return b;
    btVector3 lo, hi;
    // Uses the object's present pose but the last built shape, so a size change still waiting for
    // its rebuild does not show yet.
    s.shape->getAabb(Bt(WorldPose(object()) * s.localShapePose), lo, hi);
    Vec3 l(lo.x(), lo.y(), lo.z()), h(hi.x(), hi.y(), hi.z());
    b.center = (l + h) * 0.5f;
    b.extents = (h - l) * 0.5f;
    return b;
}

const std::string& Collider::tag() const {
    return object().tag();
}

void Collider::OnEnable() {
    engine().Module<PhysicsWorld>().impl().AddCollider(*this);
}

void Collider::OnDisable() {
    // Does nothing when the collider is not in a world.
    if (state_->world) state_->world->impl().RemoveCollider(*this);
}

// Flags the collider, the body whose compound holds it and the world. Nothing is rebuilt here, so
// several setters in a row can share one rebuild. Outside the world only the collider's own flag
// may be left to set.
void Collider::MarkShapeDirty() {
    ColliderState& s = *state_;
    s.shapeDirty = true;
    if (s.body) s.body->state().shapeDirty = true;
    if (s.world) s.world->impl().structureDirty = true;
}

// Shapes ---------------------------------------------------------------------------------------

void BoxCollider::SetCenter(const Vec3& center) {
    if (!IsFinite(center)) return;
    center_ = center;
    MarkShapeDirty();
}

void BoxCollider::SetSize(const Vec3& size) {
    // A rejected size leaves the old one in place and marks nothing dirty.
    if (!IsFinite(size) || size.x <= 0.0f || size.y <= 0.0f || size.z <= 0.0f) {
        Log::Warning("Box collider on \"" + object().name + "\": ignored a size that is not positive");
        return;
    }
    size_ = size;
    MarkShapeDirty();
}

void SphereCollider::SetCenter(const Vec3& center) {
    if (!IsFinite(center)) return;
    center_ = center;
    MarkShapeDirty();
}

void SphereCollider::SetRadius(float radius) {
    if (!PositiveFinite(radius)) {
        Log::Warning("Sphere collider on \"" + object().name + "\": ignored a radius that is not positive");
        return;
    }
    radius_ = radius;
    MarkShapeDirty();
}

void CapsuleCollider::SetCenter(const Vec3& center) {
    if (!IsFinite(center)) return;
    center_ = center;
    MarkShapeDirty();
}

void CapsuleCollider::SetRadius(float radius) {
    if (!PositiveFinite(radius)) {
        Log::Warning("Capsule collider on \"" + object().name + "\": ignored a radius that is not positive");
        return;
    }
    radius_ = radius;
    MarkShapeDirty();
}

void CapsuleCollider::SetHeight(float height) {
    // Zero is allowed, since the build raises the height to twice the radius.
    if (!std::isfinite(height) || height < 0.0f) return;
    height_ = height;
    MarkShapeDirty();
}

void CapsuleCollider::SetDirection(int axis) {
    if (axis < 0 || axis > 2) {
        Log::Warning("Capsule collider on \"" + object().name + "\": direction must be 0, 1 or 2");
        return;
    }
    direction_ = axis;
    MarkShapeDirty();
}

void MeshCollider::SetMesh(std::vector<Vec3> positions, std::vector<unsigned> indices) {
    std::vector<unsigned> kept;
    kept.reserve(indices.size());
    size_t dropped = 0;
    // Comparing i + 2 with the size keeps the unsigned arithmetic from wrapping on short lists.
    // Seven indices give two triangles, and the leftover one counts as a single drop below.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        unsigned a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) {
            ++dropped;
            continue;
        }
        kept.insert(kept.end(), {a, b, c});
    }
    if (indices.size() % 3 != 0) ++dropped;
    for (Vec3& p : positions) {
        // A bad vertex is moved to the origin, not erased, because erasing it would shift every
        // index after it.
        if (!IsFinite(p)) p = Vec3(0.0f);
    }
    if (dropped > 0) {
        Log::Warning("Mesh collider: dropped " + std::to_string(dropped) + " bad triangle(s)");
    }
    positions_ = std::move(positions);
    indices_ = std::move(kept);
    MarkShapeDirty();
}

void MeshCollider::SetConvex(bool convex) {
    if (convex_ == convex) return;
    convex_ = convex;
    MarkShapeDirty();
}

}  // namespace eng
