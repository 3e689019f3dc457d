// The ray test shared by queries and wheels.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

// Enters a box of half extents h (in its own frame) along o + t d, t in [0, tMax]. A ray that
// starts inside is not a hit.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float tMax, float& t, btVector3& n) {
    float enter = -1e30f, exit = 1e30f;
    int axis = -1;
    float sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float t0 = (-h[i] - o[i]) * inv, t1 = (h[i] - o[i]) * inv;
        float s = -1.0f;  // entering through the -h face
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            sign = s;
        }
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    if (axis < 0 || enter < 0.0f || enter > tMax) return false;
    t = enter;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
}

bool RaySphere(const btVector3& o, const btVector3& d, float r, float tMax, float& t, btVector3& n) {
    float a = d.length2();
    float b = o.dot(d);
    float c = o.length2() - r * r;
    if (c <= 0.0f || a <= 0.0f) return false;  // starts inside
    float disc = b * b - a * c;
    if (disc < 0.0f) return false;
    float hit = (-b - std::sqrt(disc)) / a;
    if (hit < 0.0f || hit > tMax) return false;
    t = hit;
    n = (o + d * hit).normalized();
    return true;
}

struct Caster : btBroadphaseRayCallback {
    Caster(PhysicsWorld::Impl& w, const btVector3& from, const btVector3& to, int mask, RayFilter accept,
           const void* context, RayResult& result)
        : world(w), from(from), to(to), mask(mask), accept(accept), context(context), result(result) {
        btVector3 dir = (to - from).normalized();
        m_rayDirectionInverse[0] = dir[0] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[0];
        m_rayDirectionInverse[1] = dir[1] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[1];
        m_rayDirectionInverse[2] = dir[2] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[2];
        m_signs[0] = m_rayDirectionInverse[0] < 0.0f;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0f;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0f;
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (!(proxy->m_collisionFilterGroup & mask)) return true;
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!accept(object, context)) return true;
        TestShape(object, object->getCollisionShape(), object->getWorldTransform(), -1);
        return true;
    }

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
            if (hit && t < result.fraction) Record(object, child, t, at.getBasis() * n);
            return;
        }
        // Anything else through Bullet's own test, against this one shape.
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        cb.m_closestHitFraction = result.fraction;
        btTransform rayFrom(btQuaternion::getIdentity(), from), rayTo(btQuaternion::getIdentity(), to);
        btCollisionWorld::rayTestSingle(rayFrom, rayTo, const_cast<btCollisionObject*>(object), shape, at,
                                        cb);
        if (cb.hasHit() && cb.m_closestHitFraction > 1e-5f && cb.m_closestHitFraction < result.fraction) {
            Record(object, child, static_cast<float>(cb.m_closestHitFraction), cb.m_hitNormalWorld);
        }
    }

    void Record(const btCollisionObject* object, int child, float t, const btVector3& n) {
        result.object = object;
        result.childIndex = child;
        result.fraction = t;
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

}  // namespace

bool CastRay(PhysicsWorld::Impl& world, const Vec3& from, const Vec3& to, int filterMask, RayFilter accept,
             const void* context, RayResult& result) {
    result = RayResult{};
    if (!(glm::length(to - from) > 0.0f)) return false;
    Caster caster(world, Bt(from), Bt(to), filterMask, accept, context, result);
    world.world->getBroadphase()->rayTest(caster.from, caster.to, caster);
    return result.object != nullptr;
}

}  // namespace eng
