/*
 * Moves a kinematic capsule through the Bullet world by shape sweeps instead of forces, sliding
 * along walls, climbing steps and following the ground. OnEnable registers the capsule, and
 * SyncMover keeps its shape and pose matched to the component. Move first pushes the capsule out
 * of overlaps, then tries the path up, across and down, and repeats it without the step lift if
 * the landing is not acceptable. It then writes the transform and the shared MoverState before
 * reporting hits to onHit. SimpleMove adds falling on top of Move and depends on the grounded flag
 * the previous Move left behind.
 */
#include "engine/physics/CharacterMover.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace eng {

// Results of the last Move, kept between calls: grounded decides whether the next one follows the
// ground downward. The built sizes are those of the current capsule shape, after bad values have
// been replaced.
struct MoverState {
    CollisionFlags flags = CollisionFlags::None;
    Vec3 velocity{0.0f};
    bool grounded = false;
    float fallSpeed = 0.0f;  // SimpleMove's own gravity, m/s
    float builtRadius = 0.0f, builtHeight = 0.0f;
};

namespace {

btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
btTransform At(const Vec3& p) {
    return btTransform(btQuaternion::getIdentity(), Bt(p));
}

constexpr int MAX_SLIDES = 4;
constexpr int MAX_DEPENETRATION = 4;

// Relies on every user pointer in this world being either null or an ObjectLink.
const ObjectLink* LinkOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectLink*>(o->getUserPointer()) : nullptr;
}

// Decides what can block the mover: not itself, not objects without a link, not triggers, and not
// a body that has no colliders.
bool Solid(const btCollisionObject* o, const btCollisionObject* self) {
    if (o == self) return false;
    const ObjectLink* link = LinkOf(o);
    if (!link || link->trigger) return false;
    return link->kind != ObjectLink::Kind::Body || !link->body->state().colliders.empty();
}

// Finds the first solid surface that faces against the move, and remembers which child of a
// compound shape was hit.
struct MoverSweep : btCollisionWorld::ClosestConvexResultCallback {
    MoverSweep(const Vec3& from, const Vec3& to, const btCollisionObject* self)
        : ClosestConvexResultCallback(Bt(from), Bt(to)), self(self), direction(Normalized(to - from)) {
        // Queried as a moving body would be: static geometry only pairs with those.
        m_collisionFilterGroup = PhysicsGroup::DYNAMIC;
        m_collisionFilterMask =
            PhysicsGroup::STATIC | PhysicsGroup::DYNAMIC | PhysicsGroup::KINEMATIC | PhysicsGroup::MOVER;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ClosestConvexResultCallback::needsCollision(proxy) &&
               Solid(static_cast<const btCollisionObject*>(proxy->m_clientObject), self);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces the move leaves or slides along do not stop it.
        if (n.dot(Bt(direction)) >= -1e-4f) return m_closestHitFraction;
        // Farther hits must leave before childIndex is written, or it would name a different child
        // than the hit that is kept.
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        // For a compound shape Bullet passes the child's number in m_triangleIndex; -1 means no
        // such number was given.
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const btCollisionObject* self;
    Vec3 direction;
    int childIndex = -1;
};

// Looks through all contacts and keeps only the deepest, as a vector that moves the capsule out of
// it. Move repeats the test for whatever overlap is left.
struct Penetration : btCollisionWorld::ContactResultCallback {
    explicit Penetration(const btCollisionObject* self) : self(self) {
        m_collisionFilterGroup = PhysicsGroup::DYNAMIC;
        m_collisionFilterMask =
            PhysicsGroup::STATIC | PhysicsGroup::DYNAMIC | PhysicsGroup::KINEMATIC | PhysicsGroup::MOVER;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ContactResultCallback::needsCollision(proxy) &&
               Solid(static_cast<const btCollisionObject*>(proxy->m_clientObject), self);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float d = cp.getDistance();
        // Bullet reports overlap as a negative distance; zero or more means the shapes are merely
        // near each other.
        if (d >= 0.0f) return 0.0f;
        Vec3 n(cp.m_normalWorldOnB.x(), cp.m_normalWorldOnB.y(), cp.m_normalWorldOnB.z());
        // Bullet's normal points from B toward A, so it has to be turned round when the mover is
        // B.
        if (a->getCollisionObject() != self) n = -n;  // the normal points toward the mover
        if (-d > deepest) {
            deepest = -d;
            push = n * -d;
        }
        return 0.0f;
    }
    const btCollisionObject* self;
    float deepest = 0.0f;
    Vec3 push{0.0f};
};

// Maps a hit to its collider. For a body, the collider list must be in the same order as the
// children of its compound shape; an index outside the list falls back to the first collider.
Collider* ColliderAt(const btCollisionObject* o, int childIndex) {
    const ObjectLink* link = LinkOf(o);
    if (!link) return nullptr;
    if (link->kind != ObjectLink::Kind::Body) return link->collider;
    const auto& list = link->body->state().colliders;
    if (list.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < static_cast<int>(list.size()))
        return list[static_cast<size_t>(childIndex)];
    return list.front();
}

// One blocked sweep. Here travel is already shortened by the skin, and the pointers do not own
// what they point to.
struct SweepHit {
    float travel = 0.0f;
    Vec3 point{0.0f}, normal{0.0f, 1.0f, 0.0f};
    Collider* collider = nullptr;
    RigidBody* body = nullptr;
};

}  // namespace

CharacterMover::CharacterMover() : state_(std::make_unique<MoverState>()) {
    Collider::state().isMover = true;
}

CharacterMover::~CharacterMover() {
    // Leaves the world while the collision object and state still exist; after an earlier disable
    // this does nothing.
    OnDisable();
}

void CharacterMover::OnEnable() {
    PhysicsWorld& world = engine().Module<PhysicsWorld>();
    ColliderState& cs = Collider::state();
    // A set world means the capsule is already registered, and adding it twice must not happen.
    if (cs.world) return;
    cs.world = &world;
    cs.isMover = true;
    cs.link.kind = ObjectLink::Kind::Mover;
    cs.link.collider = this;
    cs.link.trigger = false;
    if (!cs.object) cs.object = std::make_unique<btCollisionObject>();
    // No valid size equals -1, so SyncMover is forced to build a shape. It has to run before
    // addCollisionObject, which needs the shape for its bounds.
    state_->builtRadius = state_->builtHeight = -1.0f;
    SyncMover(world.impl(), *this);
    cs.object->setUserPointer(&cs.link);
    cs.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    cs.object->setActivationState(DISABLE_DEACTIVATION);
    // The mask leaves out static and kinematic objects because Move finds those with its own
    // sweeps. It includes DYNAMIC, the group those sweeps use, so movers also block one another.
    world.impl().world->addCollisionObject(
        cs.object.get(), PhysicsGroup::MOVER,
        PhysicsGroup::DYNAMIC | PhysicsGroup::TRIGGER | PhysicsGroup::MOVER);
    cs.assigned = true;
    world.impl().AddMover(*this);
}

void CharacterMover::OnDisable() {
    ColliderState& cs = Collider::state();
    if (!cs.world) return;
    PhysicsWorld::Impl& w = cs.world->impl();
    if (cs.assigned && cs.object) {
        // Done while the object is still in the world. The object itself is kept, so OnEnable can
        // register it again.
        w.ForgetObject(cs.object.get());
        w.world->removeCollisionObject(cs.object.get());
    }
    cs.assigned = false;
    w.RemoveMover(*this);
    cs.world = nullptr;
    state_->flags = CollisionFlags::None;
    state_->grounded = false;
    state_->velocity = Vec3(0.0f);
}

// Keeps the capsule's shape and pose in the world in line with the component and its transform.
void SyncMover(PhysicsWorld::Impl& world, CharacterMover& mover) {
    ColliderState& cs = mover.Collider::state();
    MoverState& ms = mover.state();
    if (!cs.object) return;
    // An unusable radius becomes 0.5, and the height is never less than the two end caps need.
    float radius = std::isfinite(mover.radius) && mover.radius > 0.0f ? mover.radius : 0.5f;
    float height = std::isfinite(mover.height) ? std::max(mover.height, 2.0f * radius) : 2.0f * radius;
    if (radius != ms.builtRadius || height != ms.builtHeight || !cs.shape) {
        // Bullet's capsule height covers only the cylinder between the caps: radius 0.5 and height
        // 1.8 give 0.8. The old shape is destroyed here, so the object must be given the new one
        // right away.
        cs.shape = std::make_unique<btCapsuleShape>(radius, height - 2.0f * radius);
        cs.object->setCollisionShape(cs.shape.get());
        ms.builtRadius = radius;
        ms.builtHeight = height;
        // Forces the pose and the bounds to be written below, even if the transform has not
        // changed.
        cs.writtenVersion = ~0u;
    }
    Vec3 center = IsFinite(mover.center) ? mover.center : Vec3(0.0f);
    unsigned v = mover.object().transform().version();
    if (v != cs.writtenVersion || !(cs.localShapePose.position == center)) {
        cs.localShapePose.position = center;
        // The capsule stays upright: the object's rotation is not applied, and center is added
        // along the world axes.
        cs.object->setWorldTransform(At(mover.object().transform().position() + center));
        // Before registration there are no bounds in the world to update.
        if (cs.assigned) world.world->updateSingleAabb(cs.object.get());
        cs.writtenVersion = v;
    }
}

// Returns what this move touched. Without a registered, live mover it returns None, and after a
// non-finite displacement the flags of the previous move.
CollisionFlags CharacterMover::Move(const Vec3& displacement) {
    ColliderState& cs = Collider::state();
    MoverState& ms = *state_;
    if (!cs.world || !cs.assigned || !IsLive()) return CollisionFlags::None;
    if (!IsFinite(displacement)) {
        Log::Warning("Character mover on \"" + object().name + "\": ignored a non-finite move");
        return ms.flags;
    }
    PhysicsWorld::Impl& w = cs.world->impl();
    w.Flush();
    // Must come before the values below, which use the shape and builtRadius it sets.
    SyncMover(w, *this);
    const btCollisionObject* self = cs.object.get();
    auto* shape = static_cast<btConvexShape*>(cs.shape.get());
    // The gap kept in front of surfaces, so a sweep does not begin in contact. It is held between
    // 0.001 and half the radius: at most 0.25 for a radius of 0.5.
    const float skin =
        std::clamp(std::isfinite(skinWidth) ? skinWidth : 0.02f, 0.001f, ms.builtRadius * 0.5f);
    const float step = std::max(std::isfinite(stepOffset) ? stepOffset : 0.0f, 0.0f);
    // Ground is walkable when its normal's y is at least this value: about 0.707 for 45 degrees, 1
    // for 0 degrees.
    const float cosLimit =
        std::cos(math::Clamp(std::isfinite(slopeLimit) ? slopeLimit : 45.0f, 0.0f, 90.0f) * math::DEG2RAD);
    Vec3 center = cs.localShapePose.position;
    Vec3 start = transform().position() + center;

    // Push out of anything the capsule was left overlapping (a moved body, a teleport).
    for (int i = 0; i < MAX_DEPENETRATION; ++i) {
        // The contact test reads the pose from the object, so it has to follow start in each
        // round.
        cs.object->setWorldTransform(At(start));
        Penetration pen(self);
        w.world->contactTest(cs.object.get(), pen);
        if (pen.deepest <= 1e-4f) break;
        // One percent extra, so that rounding does not leave the same contact slightly
        // overlapping. Moving start also keeps this push out of the velocity worked out later.
        start += pen.push * 1.01f;
    }

    float length = glm::length(displacement);
    std::vector<SweepHit> hits;
    auto sweep = [&](const Vec3& from, const Vec3& delta, SweepHit& out) {
        float len = glm::length(delta);
        if (len < 1e-7f) return false;
        MoverSweep cb(from, from + delta, self);
        w.world->convexSweepTest(shape, At(from), At(from + delta), cb, 0.0f);
        if (!cb.hasHit()) return false;
        // Stops short by the skin but never goes backwards: a hit half way along a 1 m sweep with
        // a 0.02 skin gives 0.48.
        out.travel = std::max(0.0f, static_cast<float>(cb.m_closestHitFraction) * len - skin);
        out.point = ToVec3(cb.m_hitPointWorld);
        out.normal = Normalized(ToVec3(cb.m_hitNormalWorld));
        out.collider = ColliderAt(cb.m_hitCollisionObject, cb.childIndex);
        const ObjectLink* link = LinkOf(cb.m_hitCollisionObject);
        out.body = link && link->kind == ObjectLink::Kind::Body ? link->body : nullptr;
        return true;
    };

    Vec3 horizontal(displacement.x, 0.0f, displacement.z);
    float rise = std::max(displacement.y, 0.0f);
    float fall = std::max(-displacement.y, 0.0f);
    bool moving = glm::length(horizontal) > 1e-6f;
    bool tooShort = length < std::max(minMoveDistance, 0.0f) && length > 0.0f;
    // A move below minMoveDistance loses all its parts, but the attempt still runs. A grounded
    // mover whose displacement does not rise therefore still probes downward and can keep its
    // Below flag.
    if (tooShort) horizontal = Vec3(0.0f), rise = fall = 0.0f, moving = false;

    struct Result {
        Vec3 position;
        CollisionFlags flags = CollisionFlags::None;
        Vec3 groundNormal{0.0f, 1.0f, 0.0f};
        float groundHeight = 0.0f;  // where the capsule came to stand
        std::vector<SweepHit> hits;
    };
    // Runs one whole path from start and changes nothing outside its own result, which is what
    // allows a second try with another lift.
    auto attempt = [&](float stepUp) {
        Result res;
        Vec3 p = start;
        // Up: the requested rise plus the step height probe.
        float up = stepUp + rise;
        float lifted = up;
        SweepHit h;
        if (up > 0.0f && sweep(p, kUp * up, h)) {
            lifted = h.travel;
            // A ceiling counts as a hit only if the caller asked to rise; one that merely shortens
            // the step probe is not reported.
            if (rise > 0.0f && lifted < up) {
                res.flags = res.flags | CollisionFlags::Above;
                res.hits.push_back(h);
            }
        }
        p += kUp * lifted;
        // Across: slide along what is hit; every hit here counts as a wall.
        Vec3 rest = horizontal;
        for (int i = 0; i < MAX_SLIDES && glm::length(rest) > 1e-6f; ++i) {
            // With nothing in the way the rest is used up at once. After MAX_SLIDES hits any
            // remainder is dropped, which ends the loop in tight corners.
            if (!sweep(p, rest, h)) {
                p += rest;
                break;
            }
            Vec3 dir = Normalized(rest);
            p += dir * h.travel;
            Vec3 left = rest - dir * h.travel;
            // The normal is flattened so that sliding cannot turn into climbing. If it has no
            // sideways part there is no wall to slide along, and the move across ends.
            Vec3 wall = Normalized(Vec3(h.normal.x, 0.0f, h.normal.z));
            // Removes the part going into the wall: left (1, 0, 1) against wall (-1, 0, 0) becomes
            // (0, 0, 1).
            rest = glm::dot(wall, wall) > 0.5f ? left - wall * glm::dot(left, wall) : Vec3(0.0f);
            rest.y = 0.0f;
            res.flags = res.flags | CollisionFlags::Sides;
            res.hits.push_back(h);
        }
        // Down: back by the lift, the requested fall, and onto the ground below a step while
        // walking on ground.
        float snap = ms.grounded && displacement.y <= 0.0f ? step + skin : 0.0f;
        // With a step of 0.3 and a fall of 0.1 this is 0.4; if a ceiling stopped the lift at 0.2
        // it is 0.3.
        float down = std::max(lifted - rise, 0.0f) + fall;  // only the probe's lift is taken back
        if (down + snap > 0.0f && sweep(p, -kUp * (down + snap), h)) {
            if (h.travel <= down + 1e-4f || snap > 0.0f) {
                // With snap in play this may go lower than down, which is how a walking mover
                // stays on descending steps and slopes instead of leaving the ground.
                p -= kUp * h.travel;
                if (h.normal.y > 1e-3f) res.flags = res.flags | CollisionFlags::Below;
                res.groundNormal = h.normal;
                res.groundHeight = h.point.y;
                res.hits.push_back(h);
            } else {
                p -= kUp * down;
            }
        } else {
            // With no ground in reach the snap is left out, so walking off a high ledge drops the
            // mover only by the requested fall.
            p -= kUp * down;
        }
        res.position = p;
        return res;
    };

    // Standing on a step's edge gives a tilted contact; what counts is the ground under the
    // capsule's axis.
    auto groundUnder = [&](const Vec3& p) {
        btVector3 from = Bt(p), to = Bt(p - kUp * (ms.builtHeight * 0.5f + step + skin + 0.05f));
        btCollisionWorld::ClosestRayResultCallback ray(from, to);
        ray.m_collisionFilterGroup = PhysicsGroup::DYNAMIC;
        // Movers are left out so that the ray, which starts inside this capsule, cannot hit it;
        // this callback has no Solid test to skip it.
        ray.m_collisionFilterMask = PhysicsGroup::STATIC | PhysicsGroup::DYNAMIC | PhysicsGroup::KINEMATIC;
        w.world->rayTest(from, to, ray);
        return ray.hasHit() ? Normalized(ToVec3(ray.m_hitNormalWorld)) : Vec3(0.0f);
    };
    // The step lift is used only when moving across, so standing still or falling straight down
    // does not probe upward.
    Result result = attempt(moving ? step : 0.0f);
    if (HasFlag(result.flags, CollisionFlags::Below) && result.groundNormal.y < cosLimit) {
        Vec3 under = groundUnder(result.position);
        // The tilted contact normal is replaced only by walkable ground; over a gap the zero
        // vector normally fails the test and the contact's own normal stays.
        if (under.y >= cosLimit) result.groundNormal = under;
    }
    // A step up is kept only onto ground at most stepOffset above the feet, and not onto ground
    // too steep to stand on (that would be climbing the slope).
    const float feet = start.y - ms.builtHeight * 0.5f;
    bool landed = HasFlag(result.flags, CollisionFlags::Below);
    // With the feet at 0, a step of 0.3 and a skin of 0.02, ground at 0.25 is kept and ground at
    // 0.4 is refused. The rounded bottom can touch an edge higher than the lift.
    bool tooHigh = landed && result.groundHeight > feet + step + skin + 1e-3f;
    bool tooSteep = landed && result.groundNormal.y < cosLimit && result.position.y > start.y + 1e-3f;
    if (moving && step > 0.0f && (tooHigh || tooSteep)) {
        // Starts over without the lift, so the obstacle now acts as a wall.
        result = attempt(0.0f);
        // Height can still be gained on a steep slope, and it is taken away here. When nothing was
        // landed on, groundNormal stays straight up, so a plain jump is not held down.
        if (result.position.y > start.y + 1e-3f && result.groundNormal.y < cosLimit) {
            result.position.y = start.y;
        }
    }

    float dt = engine().time.frameTime;
    // Measures the distance really covered, so a mover pressed against a wall reads near zero
    // whatever was requested.
    ms.velocity = dt > 0.0f ? (result.position - start) / dt : Vec3(0.0f);
    ms.flags = result.flags;
    ms.grounded = HasFlag(result.flags, CollisionFlags::Below);
    transform().SetPosition(result.position - center);
    cs.object->setWorldTransform(At(result.position));
    w.world->updateSingleAabb(cs.object.get());
    // Read after SetPosition has changed the version; otherwise the next SyncMover would write the
    // same pose again.
    cs.writtenVersion = transform().version();

    // Handlers run last, so they see the new position and flags. The mover must still exist when
    // they return, because ms is read below.
    if (onHit) {
        Vec3 dir = length > 0.0f ? displacement / length : Vec3(0.0f);
        auto callback = onHit;  // the handler may replace itself
        for (const SweepHit& h : result.hits) {
            MoverHit mh;
            mh.collider = h.collider;
            mh.rigidbody = h.body;
            // A hit without a known collider is still reported, with a null object, so handlers
            // have to check for it.
            mh.object = h.collider ? &h.collider->object() : nullptr;
            mh.point = h.point;
            mh.normal = h.normal;
            mh.moveDirection = dir;
            mh.moveLength = length;
            callback(mh);
        }
    }
    return ms.flags;
}

// Takes a speed in metres per second, ignores its y and does its own falling. Call it once per
// frame, since each call in the air adds a frame's worth of gravity.
bool CharacterMover::SimpleMove(const Vec3& speed) {
    MoverState& ms = *state_;
    float dt = engine().time.frameTime;
    Vec3 g(0.0f, -9.81f, 0.0f);
    if (Collider::state().world) g = Collider::state().world->gravity();
    if (ms.grounded) {
        ms.fallSpeed = 0.0f;
    } else {
        // At 9.81 and a 0.1 s frame the fall speed is 0.981 after the first frame in the air and
        // 1.962 after the second. Only the length of gravity is used; the fall always goes down
        // the y axis.
        ms.fallSpeed += glm::length(g) * dt;
    }
    Vec3 s = IsFinite(speed) ? Vec3(speed.x, 0.0f, speed.z) : Vec3(0.0f);
    Move(s * dt - Vec3(0.0f, ms.fallSpeed * dt, 0.0f));
    // This is the state after the move, while the test above used the state before it, so a
    // landing clears the fall speed on the next call.
    return ms.grounded;
}

// Like the two getters below, reports the last completed Move; OnDisable resets all three.
CollisionFlags CharacterMover::collisionFlags() const {
    return state_->flags;
}
bool CharacterMover::isGrounded() const {
    return state_->grounded;
}
Vec3 CharacterMover::velocity() const {
    return state_->velocity;
}

}  // namespace eng
