// The ray test shared by queries and wheels.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

// Enters a box of half extents h (in its own frame) along o + t d, t in [0, tMax]. A ray that
// starts inside is not a hit.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float tMax, float& t, btVector3& n) {
    // The running overlap of the three slab intervals: enter is the latest entry and exit the
    // earliest exit. The axis stays -1 until some axis supplies an entry.
    float enter = -1e30f, exit = 1e30f;
    int axis = -1;
    float sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        // A ray almost parallel to this pair of faces cannot be divided by d[i]. It either stays
        // between them for its whole length, and the axis sets no limit, or never gets between
        // them.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float t0 = (-h[i] - o[i]) * inv, t1 = (h[i] - o[i]) * inv;
        float s = -1.0f;  // entering through the -h face
        // A ray travelling towards the negative side meets the +h face first, so the two crossings
        // trade places and the normal points the other way.
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        // The box is entered only once the ray is inside all three slabs, so the last entry
        // decides both the distance and the face that gives the normal.
        if (t0 > enter) {
            enter = t0;
            axis = i;
            sign = s;
        }
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    // A negative enter means the start is inside the box or the box lies behind it; a start
    // exactly on the entry face still hits with t = 0. For example, o = (-3, 0, 0), d = (10, 0, 0)
    // and h = (1, 1, 1) give enter 0.2, exit 0.4 and normal (-1, 0, 0).
    if (axis < 0 || enter < 0.0f || enter > tMax) return false;
    t = enter;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
}

// Solves |o + t d| = r for a sphere centred at the origin of its own frame, as a t^2 + 2 b t + c =
// 0. With o = (-5, 0, 0), d = (10, 0, 0) and r = 1: a = 100, b = -50, c = 24, disc = 100, so t =
// (50 - 10) / 100 = 0.4 and the normal is (-1, 0, 0).
bool RaySphere(const btVector3& o, const btVector3& d, float r, float tMax, float& t, btVector3& n) {
    float a = d.length2();
    float b = o.dot(d);
    float c = o.length2() - r * r;
    if (c <= 0.0f || a <= 0.0f) return false;  // starts inside
    float disc = b * b - a * c;
    if (disc < 0.0f) return false;
    // The smaller root is the near side. The larger one is where the ray leaves, which is never
    // reported.
    float hit = (-b - std::sqrt(disc)) / a;
    if (hit < 0.0f || hit > tMax) return false;
    t = hit;
    n = (o + d * hit).normalized();
    return true;
}

// Carries one ray through its candidates and keeps the nearest hit in the caller's result.
// Candidates arrive from Bullet's tree search through process, or from the grid and the moving
// list through TestBounds; both end in TestShape. The result is held by reference and must outlive
// the caster.
struct Caster : btBroadphaseRayCallback {
    Caster(PhysicsWorld::Impl& w, const btVector3& from, const btVector3& to, int mask, RayFilter accept,
           const void* context, RayResult& result)
        : world(w), from(from), to(to), mask(mask), accept(accept), context(context), result(result) {
        btVector3 dir = (to - from).normalized();
        // The inverse direction and signs are what Bullet's box test expects. A zero component
        // gets a huge inverse instead of a division by zero.
        m_rayDirectionInverse[0] = dir[0] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[0];
        m_rayDirectionInverse[1] = dir[1] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[1];
        m_rayDirectionInverse[2] = dir[2] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[2];
        m_signs[0] = m_rayDirectionInverse[0] < 0.0f;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0f;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0f;
        // The length of the ray in metres, because dir is a unit vector. The fractions in
        // RayResult run along the whole from-to segment instead, so the two must not be mixed.
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // Only the object's group is compared with the mask; the object's own filter mask is not
        // consulted.
        if (!(proxy->m_collisionFilterGroup & mask)) return true;
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!accept(object, context)) return true;
        TestShape(object, object->getCollisionShape(), object->getWorldTransform(), -1);
        return true;
    }

    // An object found outside the broadphase's trees, by its bounds.
    void TestBounds(const btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi) {
        if (!proxy || !(proxy->m_collisionFilterGroup & mask)) return;
        const btVector3 bounds[2] = {lo, hi};
        // Receives the entry distance, which is not needed here. The bounds are tested against the
        // full ray, and TestShape is what discards hits farther than the best one.
        btScalar enter = 1.0f;
        if (!btRayAabb2(from, m_rayDirectionInverse, m_signs, bounds, enter, 0.0f, m_lambda_max)) return;
        process(proxy);
    }

    // Tests one shape placed at a world transform, descending into compounds. Child is the index
    // within the innermost compound, or -1 for an object with a single shape.
    void TestShape(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& at,
                   int child) {
        int type = shape->getShapeType();
        if (type == COMPOUND_SHAPE_PROXYTYPE) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                TestShape(object, compound->getChildShape(i), at * compound->getChildTransform(i), i);
            }
            return;
        }
        if (type == EMPTY_SHAPE_PROXYTYPE) return;
        if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE) {
            // The ray is moved into the shape's frame instead of moving the shape. The direction
            // is only rotated and keeps its full length, so t remains a fraction of the from-to
            // segment and compares directly with result.fraction.
            btTransform inv = at.inverse();
            btVector3 o = inv * from;
            btVector3 d = inv.getBasis() * (to - from);
            float t = 0.0f;
            btVector3 n;
            bool hit = type == BOX_SHAPE_PROXYTYPE
                           ? RayBox(o, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(),
                                    result.fraction, t, n)
                           : RaySphere(o, d, static_cast<const btSphereShape*>(shape)->getRadius(),
                                       result.fraction, t, n);
            // Strictly nearer, so of two equal hits the first one tested stays. The normal is
            // turned back into world axes.
            if (hit && t < result.fraction) Record(object, child, t, at.getBasis() * n);
            return;
        }
        // Anything else through Bullet's own test, against this one shape.
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        // Starting from the best fraction so far lets Bullet drop farther hits by itself.
        cb.m_closestHitFraction = result.fraction;
        btTransform rayFrom(btQuaternion::getIdentity(), from), rayTo(btQuaternion::getIdentity(), to);
        btCollisionWorld::rayTestSingle(rayFrom, rayTo, const_cast<btCollisionObject*>(object), shape, at,
                                        cb);
        // A fraction of practically zero is what a ray starting inside a shape can produce, and
        // such a start is not a hit. On a 100 m ray the cut-off is 1 mm.
        if (cb.hasHit() && cb.m_closestHitFraction > 1e-5f && cb.m_closestHitFraction < result.fraction) {
            Record(object, child, static_cast<float>(cb.m_closestHitFraction), cb.m_hitNormalWorld);
        }
    }

    void Record(const btCollisionObject* object, int child, float t, const btVector3& n) {
        result.object = object;
        result.childIndex = child;
        result.fraction = t;
        // The point comes from the world-space segment, so it needs no conversion from the shape's
        // frame.
        result.point = ToVec3(from.lerp(to, t));
        result.normal = Normalized(ToVec3(n));
    }

    PhysicsWorld::Impl& world;
    btVector3 from, to;
    int mask;
    RayFilter accept;
    const void* context;
    RayResult& result;
};

// Compacts the entries and lays them out in a flat grid over x and z; height is left to the bounds
// test. Each cell owns the slice of cellEntries from cellStart[cell] to cellStart[cell + 1], which
// is filled in two passes: count, then place.
void BuildIndex(StaticRayIndex& index) {
    std::vector<StaticRayIndex::Entry> live;
    live.reserve(index.entries.size() - static_cast<size_t>(index.removed));
    Vec3 lo(1e30f), hi(-1e30f);
    for (const StaticRayIndex::Entry& e : index.entries) {
        // Removed entries are dropped here, which shifts the later ones down. Each collider must
        // learn its new position, or a later Remove would hit the wrong entry.
        if (!e.collider) continue;
        e.collider->rayEntry = static_cast<int>(live.size());
        live.push_back(e);
        lo = glm::min(lo, e.lo);
        hi = glm::max(hi, e.hi);
    }
    index.entries = std::move(live);
    index.loose.clear();
    index.removed = 0;
    index.built = true;
    // Stamps start at 0 and the first query uses 1, so nothing looks already tested.
    index.seen.assign(index.entries.size(), 0u);
    index.query = 0;
    // With nx = 0 the caster skips the cells and looks only at loose entries.
    if (index.entries.empty()) {
        index.nx = index.nz = 0;
        index.cellStart.assign(1, 0);
        index.cellEntries.clear();
        return;
    }
    // About 96 cells along the longer side, none under 8 m, so that a wheel's ray looks at one.
    constexpr float MIN_CELL = 8.0f;
    constexpr int CELLS_ALONG = 96;
    const float extent = std::max(hi.x - lo.x, hi.z - lo.z);
    // An extent of 1920 m gives 20 m cells. An extent of 100 m would give about 1 m, so the 8 m
    // minimum applies and 13 cells cover it.
    index.cellSize = std::max(MIN_CELL, extent / CELLS_ALONG);
    index.x0 = lo.x;
    index.z0 = lo.z;
    // The extra cell holds objects lying exactly on the far edge: 1920 / 20 + 1 = 97.
    index.nx = std::clamp(static_cast<int>((hi.x - lo.x) / index.cellSize) + 1, 1, CELLS_ALONG + 1);
    index.nz = std::clamp(static_cast<int>((hi.z - lo.z) / index.cellSize) + 1, 1, CELLS_ALONG + 1);
    auto range = [&](const Vec3& a, const Vec3& b, int& ix0, int& ix1, int& iz0, int& iz1) {
        ix0 = std::clamp(static_cast<int>(std::floor((a.x - index.x0) / index.cellSize)), 0, index.nx - 1);
        ix1 = std::clamp(static_cast<int>(std::floor((b.x - index.x0) / index.cellSize)), 0, index.nx - 1);
        iz0 = std::clamp(static_cast<int>(std::floor((a.z - index.z0) / index.cellSize)), 0, index.nz - 1);
        iz1 = std::clamp(static_cast<int>(std::floor((b.z - index.z0) / index.cellSize)), 0, index.nz - 1);
    };
    const size_t cells = static_cast<size_t>(index.nx) * static_cast<size_t>(index.nz);
    // Counts are stored one slot late so that the running sum turns them into starts. Counts of 2,
    // 0 and 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
    index.cellStart.assign(cells + 1, 0);
    for (const StaticRayIndex::Entry& e : index.entries) {
        int ix0, ix1, iz0, iz1;
        range(e.lo, e.hi, ix0, ix1, iz0, iz1);
        for (int z = iz0; z <= iz1; ++z)
            for (int x = ix0; x <= ix1; ++x) ++index.cellStart[static_cast<size_t>(z * index.nx + x) + 1];
    }
    for (size_t i = 0; i < cells; ++i) index.cellStart[i + 1] += index.cellStart[i];
    index.cellEntries.assign(static_cast<size_t>(index.cellStart[cells]), 0);
    // A write cursor for each cell, copied so that cellStart itself stays intact.
    std::vector<int> fill(index.cellStart.begin(), index.cellStart.end() - 1);
    for (size_t i = 0; i < index.entries.size(); ++i) {
        int ix0, ix1, iz0, iz1;
        range(index.entries[i].lo, index.entries[i].hi, ix0, ix1, iz0, iz1);
        // An object is listed in every cell its bounds touch, so a ray over several cells can meet
        // it more than once.
        for (int z = iz0; z <= iz1; ++z)
            for (int x = ix0; x <= ix1; ++x)
                index.cellEntries[static_cast<size_t>(fill[static_cast<size_t>(z * index.nx + x)]++)] =
                    static_cast<int>(i);
    }
}

// Touching counts as overlap, which matters because the bounds of a ray along one axis have no
// thickness on the other two.
bool Overlap(const Vec3& lo, const Vec3& hi, const Vec3& a, const Vec3& b) {
    return lo.x <= b.x && hi.x >= a.x && lo.y <= b.y && hi.y >= a.y && lo.z <= b.z && hi.z >= a.z;
}

// The static objects along a short ray; false (nothing tested) when the ray spans too many cells.
bool CastAtStatics(StaticRayIndex& index, Caster& caster, const Vec3& from, const Vec3& to) {
    // The grid is rebuilt lazily, inside a query, once too many entries are loose or removed ones
    // outweigh the live ones. A burst of additions therefore costs one rebuild rather than one
    // each.
    if (!index.built || static_cast<int>(index.loose.size()) > StaticRayIndex::MAX_LOOSE ||
        index.removed > static_cast<int>(index.entries.size()) / 2 + StaticRayIndex::MAX_LOOSE) {
        BuildIndex(index);
    }
    const Vec3 a = glm::min(from, to), b = glm::max(from, to);
    // Empty ranges, so that the cell loops do nothing when there is no grid.
    int ix0 = 0, ix1 = -1, iz0 = 0, iz1 = -1;
    if (index.nx > 0) {
        const float inv = 1.0f / index.cellSize;
        ix0 = std::clamp(static_cast<int>(std::floor((a.x - index.x0) * inv)), 0, index.nx - 1);
        ix1 = std::clamp(static_cast<int>(std::floor((b.x - index.x0) * inv)), 0, index.nx - 1);
        iz0 = std::clamp(static_cast<int>(std::floor((a.z - index.z0) * inv)), 0, index.nz - 1);
        iz1 = std::clamp(static_cast<int>(std::floor((b.z - index.z0) * inv)), 0, index.nz - 1);
        // Leaves before any shape is tested, so the result is untouched and the caller can start a
        // different search.
        if ((ix1 - ix0 + 1) * (iz1 - iz0 + 1) > StaticRayIndex::MAX_RAY_CELLS) return false;
    }
    // A new number marks all earlier stamps as old without clearing them. When the counter wraps
    // to 0 the stamps are cleared once, as old ones could otherwise match again.
    if (++index.query == 0) {
        std::fill(index.seen.begin(), index.seen.end(), 0u);
        index.query = 1;
    }
    auto test = [&](int i) {
        StaticRayIndex::Entry& e = index.entries[static_cast<size_t>(i)];
        if (!e.collider) return;
        // Entries added since the last build have no stamp. They need none, since each is listed
        // once in loose and in no cell.
        if (static_cast<size_t>(i) < index.seen.size()) {
            if (index.seen[static_cast<size_t>(i)] == index.query) return;
            index.seen[static_cast<size_t>(i)] = index.query;
        }
        // These are the bounds stored by Add, so a static object that moves is found at its new
        // place only after Moved.
        if (!Overlap(e.lo, e.hi, a, b)) return;
        caster.TestBounds(e.object->getBroadphaseHandle(), btVector3(e.lo.x, e.lo.y, e.lo.z),
                          btVector3(e.hi.x, e.hi.y, e.hi.z));
    };
    for (int z = iz0; z <= iz1; ++z) {
        for (int x = ix0; x <= ix1; ++x) {
            const size_t cell = static_cast<size_t>(z * index.nx + x);
            for (int k = index.cellStart[cell]; k < index.cellStart[cell + 1]; ++k)
                test(index.cellEntries[static_cast<size_t>(k)]);
        }
    }
    for (int i : index.loose) test(i);
    return true;
}

// Everything that is not static geometry (bodies, walking figures, triggers riding on bodies),
// a few dozen at most, tested by their broadphase bounds as they stand. The list changes only
// when such an object enters or leaves the world.
void CastAtMoving(PhysicsWorld::Impl& world, Caster& caster, const Vec3& a, const Vec3& b) {
    StaticRayIndex& index = world.staticRays;
    // The cached list holds raw broadphase proxies, so movingValid must be cleared whenever one of
    // these objects enters or leaves the world.
    if (!index.movingValid) {
        index.moving.clear();
        auto take = [&](const btCollisionObject* object) {
            if (const btBroadphaseProxy* proxy = object->getBroadphaseHandle()) index.moving.push_back(proxy);
        };
        for (RigidBody* body : world.bodies) {
            const RigidBodyState& s = body->state();
            if (s.inWorld && s.body) take(s.body.get());
        }
        for (CharacterMover* m : world.movers) {
            const ColliderState& s = m->Collider::state();
            if (s.assigned && s.object) take(s.object.get());
        }
        for (const ColliderState* s : index.riders) {
            if (s->assigned && s->object) take(s->object.get());
        }
        index.movingValid = true;
    }
    for (const btBroadphaseProxy* proxy : index.moving) {
        // Bounds are read from the proxy at each query, so movement alone never makes the list
        // stale.
        const btVector3& lo = proxy->m_aabbMin;
        const btVector3& hi = proxy->m_aabbMax;
        if (lo.x() > b.x || hi.x() < a.x || lo.z() > b.z || hi.z() < a.z || lo.y() > b.y || hi.y() < a.y)
            continue;
        caster.TestBounds(proxy, lo, hi);
    }
}

}  // namespace

// Puts a collider into the ray index, replacing any earlier registration. One with an event body
// is kept as a rider, because fixed bounds would go stale as it moves. An object without a
// broadphase proxy is not indexed and keeps rayEntry at -1.
void StaticRayIndex::Add(ColliderState& collider) {
    if (collider.rayEntry != -1) Remove(collider);
    if (collider.eventBody) {
        movingValid = false;
        riders.push_back(&collider);
        collider.rayEntry = RIDER;
        return;
    }
    const btCollisionObject* object = collider.object.get();
    const btBroadphaseProxy* proxy = object ? object->getBroadphaseHandle() : nullptr;
    if (!proxy) return;
    collider.rayEntry = static_cast<int>(entries.size());
    entries.push_back({&collider, object, ToVec3(proxy->m_aabbMin), ToVec3(proxy->m_aabbMax)});
    // Loose until the next build, and tested by each grid query until then.
    loose.push_back(collider.rayEntry);
}

// The old entry is retired and a new one appended with fresh bounds. Riders need nothing, as their
// bounds are read live.
void StaticRayIndex::Moved(ColliderState& collider) {
    if (collider.rayEntry == RIDER) return;
    Remove(collider);
    Add(collider);
}

void StaticRayIndex::Remove(ColliderState& collider) {
    if (collider.rayEntry == RIDER) {
        std::erase(riders, &collider);
        movingValid = false;
    }
    if (collider.rayEntry < 0 || collider.rayEntry >= static_cast<int>(entries.size())) {
        collider.rayEntry = -1;
        return;
    }
    // The entry is emptied rather than erased, because cells, the loose list and other colliders
    // refer to entries by position.
    Entry& e = entries[static_cast<size_t>(collider.rayEntry)];
    if (e.collider == &collider) {
        e.collider = nullptr;
        ++removed;
    }
    collider.rayEntry = -1;
}

// Colliders outlive the index contents, so their stored positions are reset before the lists are
// dropped.
void StaticRayIndex::Clear() {
    for (Entry& e : entries) {
        if (e.collider) e.collider->rayEntry = -1;
    }
    for (ColliderState* r : riders) r->rayEntry = -1;
    *this = StaticRayIndex{};
}

// Finds the nearest accepted object between two points. Short rays use the grid for static objects
// and then the moving list, both narrowing the same result; rays over too many cells go to
// Bullet's broadphase instead.
bool CastRay(PhysicsWorld::Impl& world, const Vec3& from, const Vec3& to, int filterMask, RayFilter accept,
             const void* context, RayResult& result) {
    result = RayResult{};
    // Written as a negation so that a NaN length is rejected along with a zero one.
    if (!(glm::length(to - from) > 0.0f)) return false;
    Caster caster(world, Bt(from), Bt(to), filterMask, accept, context, result);
    if (!CastAtStatics(world.staticRays, caster, from, to)) {
        // A long ray: Bullet's own search of its broadphase trees.
        world.world->getBroadphase()->rayTest(caster.from, caster.to, caster);
        // Bullet's broadphase holds the moving objects too, so they are not tested separately on
        // this path.
        return result.object != nullptr;
    }
    CastAtMoving(world, caster, glm::min(from, to), glm::max(from, to));
    return result.object != nullptr;
}

}  // namespace eng
