/*
 * Keeps a Bullet dynamics world in step with the scene's bodies, colliders, wheels, joints and
 * character movers. The Add calls just record a component and mark the structure dirty; Flush
 * later sorts colliders into bodies or static objects of their own, rebuilds changed bodies and
 * then binds wheels and joints. PhysicsStep flushes, drops what waits for destruction, copies
 * moved transforms in, runs joints, wheels and one Bullet tick, applies drag, writes poses back
 * and raises events last. Queries flush first as well, so they find components added since the
 * last step. Bullet objects lead back to components through ObjectLink user pointers, and
 * transform version numbers tell this code's own writes from moves made by game code.
 */
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"

namespace eng {
namespace {

btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
// btQuaternion takes w last, while Quat is built with w first (Quat(1, 0, 0, 0) is the identity in
// this code).
btQuaternion Bt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
btTransform Bt(const Pose& p) {
    return btTransform(Bt(p.rotation), Bt(p.position));
}
Pose ToPose(const btTransform& t) {
    return {ToVec3(t.getOrigin()), ToQuat(t.getRotation())};
}

// Beyond this a query is clamped; Bullet needs finite end points.
constexpr float MAX_QUERY_DISTANCE = 100000.0f;
// Contacts closer than this (m) count as touching for collision events.
constexpr float TOUCH_DISTANCE = 0.01f;
// Sweeps that report a hit at (almost) zero travel started inside the shape and are ignored.
constexpr float START_INSIDE_FRACTION = 1e-5f;

// Null when the object is null or carries no user pointer; callers then treat it as not belonging
// to the scene.
const ObjectLink* LinkOf(const btCollisionObject* object) {
    return object ? static_cast<const ObjectLink*>(object->getUserPointer()) : nullptr;
}

// The collider of an object at a compound child index (the first one when unknown).
Collider* ColliderOf(const btCollisionObject* object, int childIndex) {
    const ObjectLink* link = LinkOf(object);
    if (!link) return nullptr;
    // An object that is not a body has a single collider, stored directly in its link.
    if (link->kind != ObjectLink::Kind::Body) return link->collider;
    const auto& list = link->body->state().colliders;
    if (list.empty()) return nullptr;
    // The index works because RebuildBody adds the compound's children in list order. With three
    // colliders, index 2 picks the last one, while -1 or 7 falls through to the first.
    if (childIndex >= 0 && childIndex < static_cast<int>(list.size()))
        return list[static_cast<size_t>(childIndex)];
    return list.front();
}

// Null for anything that is not a rigid body, so static geometry and triggers report no body even
// when a trigger hangs on one.
RigidBody* BodyOf(const btCollisionObject* object) {
    const ObjectLink* link = LinkOf(object);
    return link && link->kind == ObjectLink::Kind::Body ? link->body : nullptr;
}

// The filter shared by ray casts, sweeps and overlap tests. It runs on the whole Bullet object,
// before the collider that was hit is known.
bool AcceptForQuery(const btCollisionObject* object, const QueryOptions& options) {
    const ObjectLink* link = LinkOf(object);
    if (!link) return false;
    if (link->trigger && !options.includeTriggers) return false;
    if (options.ignoreBody) {
        if (link->kind == ObjectLink::Kind::Body && link->body == options.ignoreBody) return false;
        // A trigger on a body keeps a Bullet object of its own, so ignoring the body has to look
        // at the trigger's eventBody too.
        if (link->collider && link->collider->state().eventBody == options.ignoreBody) return false;
    }
    // A body without colliders is still in the world, with an empty shape, but there is no
    // collider to report for it.
    if (link->kind == ObjectLink::Kind::Body && link->body->state().colliders.empty()) return false;
    return true;
}

// Keeps the nearest hit of a sweep and the child index belonging to it, which ColliderOf needs to
// name the collider.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const QueryOptions& options)
        : ClosestConvexResultCallback(from, to), options(options) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ClosestConvexResultCallback::needsCollision(proxy) &&
               AcceptForQuery(static_cast<const btCollisionObject*>(proxy->m_clientObject), options);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        // The value returned becomes Bullet's new search limit, so handing back the current one
        // skips this hit and leaves the sweep going. The threshold is a share of the sweep's
        // length: over 100 m it is 1 mm of travel.
        if (result.m_hitFraction <= START_INSIDE_FRACTION) return m_closestHitFraction;
        // A farther hit must not get past here: it would overwrite childIndex while the base class
        // expects hits no farther than the closest so far.
        if (result.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        // For a compound, Bullet passes the child's index in m_triangleIndex. Without shape info
        // the -1 makes ColliderOf take the first collider.
        childIndex = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    QueryOptions options;
    int childIndex = -1;
};

// Collects the distinct colliders that overlap a probe object, in the order Bullet reports them.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* probe, const QueryOptions& options)
        : probe(probe), options(options) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ContactResultCallback::needsCollision(proxy) &&
               AcceptForQuery(static_cast<const btCollisionObject*>(proxy->m_clientObject), options);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                             const btCollisionObjectWrapper* b, int, int indexB) override {
        // Bullet also reports near misses; a positive distance is a gap between the shapes.
        if (cp.getDistance() > 0.0f) return 0.0f;
        // The probe may arrive on either side, so both the object and the child index are taken
        // from the opposite one.
        bool aIsProbe = a->getCollisionObject() == probe;
        const btCollisionObject* other = aIsProbe ? b->getCollisionObject() : a->getCollisionObject();
        if (Collider* c = ColliderOf(other, aIsProbe ? indexB : indexA)) {
            // One collider can give several contact points but is listed once.
            if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        }
        return 0.0f;
    }
    const btCollisionObject* probe;
    QueryOptions options;
    std::vector<Collider*> found;
};

// Bullet calls this at the start of the tick, before contacts change any velocity. Collision
// events need the speed of approach, and by the time they are raised the solver has already
// replaced it.
void PreTick(btDynamicsWorld* world, btScalar dt) {
    auto* impl = static_cast<PhysicsWorld::Impl*>(world->getWorldUserInfo());
    for (RigidBody* b : impl->bodies) {
        RigidBodyState& s = b->state();
        if (!s.inWorld || !s.body) continue;
        btVector3 v = s.body->getLinearVelocity();
        btVector3 w = s.body->getAngularVelocity();
        if (!s.body->isStaticOrKinematicObject()) {
            // Adds what this tick's forces will do to the velocity, gravity included, since Bullet
            // has applied gravity by now. With a gravity of 10 m/s² and dt of 0.02 s, a body at
            // rest is stored as moving down at 0.2 m/s.
            v += s.body->getTotalForce() * s.body->getInvMass() * dt;
            w += s.body->getInvInertiaTensorWorld() * s.body->getTotalTorque() * dt;
        }
        s.preSolveVelocity = ToVec3(v);
        s.preSolveAngularVelocity = ToVec3(w);
    }
}

// Velocity of a point fixed to the body: v + w x r, with r measured from the centre of mass. With
// w = (0, 2, 0) and r = (3, 0, 0) the spin adds (0, 0, -6). Objects without a rigid body count as
// standing still.
Vec3 PreSolvePointVelocity(const btCollisionObject* object, const Vec3& point) {
    RigidBody* body = BodyOf(object);
    if (!body || !body->state().body) return Vec3(0.0f);
    const RigidBodyState& s = body->state();
    Vec3 com = ToVec3(s.body->getCenterOfMassPosition());
    return s.preSolveVelocity + glm::cross(s.preSolveAngularVelocity, point - com);
}

// The objects that receive events for a collider: its body's object, then its own if different.
std::vector<Ref<SceneObject>> Receivers(Collider* collider) {
    std::vector<Ref<SceneObject>> out;
    if (!collider) return out;
    // A solid collider names its body in `body`, a trigger in `eventBody`; AssignColliders clears
    // the other one.
    RigidBody* body = collider->state().body ? collider->state().body : collider->state().eventBody;
    if (body) out.emplace_back(&body->object());
    // A collider on the body's own object would otherwise list that object twice and its listeners
    // would be called twice.
    if (!body || &body->object() != &collider->object()) out.emplace_back(&collider->object());
    return out;
}

bool CanReceive(SceneObject* object) {
    return object && object->IsActiveInTree() && !LeavingWorld(*object);
}

// Calls fn on the live components of one object. Listeners may add, remove or destroy components
// and deactivate objects, so the list is copied into Refs first and each entry is checked again
// just before its call.
template <class Fn>
void ForEachListener(const Ref<SceneObject>& target, Fn&& fn) {
    SceneObject* object = target.Get();
    if (!CanReceive(object)) return;
    std::vector<Ref<Component>> list;
    for (auto& c : object->components()) list.emplace_back(c.get());
    for (auto& ref : list) {
        Component* c = ref.Get();
        if (!CanReceive(target.Get())) return;  // deactivated by an earlier listener
        if (!c || c->destroyed() || !c->IsLive()) continue;
        fn(*c);
    }
}

using PairKey = std::pair<const btCollisionObject*, const btCollisionObject*>;
// Orders the two pointers so that a pair has the same key whichever side Bullet names first.
// Without this a pair listed the other way round in the next step would count as new.
PairKey MakeKey(const btCollisionObject* a, const btCollisionObject* b) {
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

}  // namespace

// Shared functions -----------------------------------------------------------------------------

Pose WorldPose(const SceneObject& object) {
    // The object's scale is left out; a pose is position and rotation.
    return {object.transform().position(), object.transform().rotation()};
}

// t = 0 gives a and t = 1 gives b. Positions blend linearly, rotations along the arc between them.
Pose Interpolate(const Pose& a, const Pose& b, float t) {
    return {glm::mix(a.position, b.position, t), glm::slerp(a.rotation, b.rotation, t)};
}

// A collider's object in its body object's frame (inverse: the body object's world pose,
// inverted). The collider on the body's object itself, or on a direct child of an unscaled
// body, reads its local pose: exact from step to step. Derived from the two world poses, the
// pose carries the rounding of world coordinates (tens of micrometres some hundreds of metres
// out), which would read as the collider moving on its body and rebuild the body.
static Pose RelativePose(const SceneObject& body, const SceneObject& child, const Pose& inverse) {
    if (&child == &body) return Pose{};
    const Transform& t = child.transform();
    // The scale has to be exactly 1, because a scaled parent would make the local position differ
    // from the offset in the world.
    if (t.parent() == &body.transform() && body.transform().lossyScale() == Vec3(1.0f))
        return {t.localPosition(), t.localRotation()};
    return inverse * WorldPose(child);
}

// True while the object or one of its ancestors waits for destruction, since children go with
// their parent. The engine-wide flag spares the walk up the tree when nothing is pending.
bool LeavingWorld(const SceneObject& object) {
    if (!object.engine().destructionPending()) return false;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (t->object().pendingDestroy()) return true;
    }
    return false;
}

SceneObject* RaycastHit::object() const {
    return collider ? &collider->object() : nullptr;
}

// Impl -----------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& owner) : owner(owner), engine(owner.engine()) {
    // The world keeps raw pointers to the configuration, dispatcher, broadphase and solver and
    // owns none of them, so they must outlive it.
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    world->setGravity(Bt(gravity));
    // Static geometry is refreshed by hand when it moves; refreshing every box every step costs.
    world->setForceUpdateAllAabbs(false);
    // The last argument makes PreTick run before the tick instead of after it; `this` is the user
    // info that PreTick casts back to Impl.
    world->setInternalTickCallback(PreTick, this, true);
}

// Takes what is registered out of Bullet and clears the components' world pointers. A Remove call
// for a body, collider or wheel checks that pointer, so one arriving later does nothing. The loops
// that call into other code run over copies, so they stay valid if a list changes meanwhile.
PhysicsWorld::Impl::~Impl() {
    // Components that outlive the world (not in normal use) forget it.
    for (JointState* j : std::vector<JointState*>(joints)) DestroyJoint(*this, *j);
    for (CharacterMover* m : std::vector<CharacterMover*>(movers)) {
        ColliderState& s = m->Collider::state();
        if (s.object && s.assigned) world->removeCollisionObject(s.object.get());
        s.assigned = false;
        s.world = nullptr;
    }
    staticRays.Clear();
    for (Collider* c : std::vector<Collider*>(colliders)) {
        ColliderState& s = c->state();
        // A collider that is part of a body has no object of its own in the world; it leaves with
        // the body in the next loop.
        if (s.object && s.assigned && !s.body) world->removeCollisionObject(s.object.get());
        s.assigned = false;
        s.body = nullptr;
        s.world = nullptr;
    }
    for (RigidBody* b : std::vector<RigidBody*>(bodies)) {
        RemoveBodyFromWorld(b->state());
        b->state().world = nullptr;
    }
    for (PhysicsWheel* w : wheels) {
        w->state().world = nullptr;
        w->state().body = nullptr;
    }
}

// Creates nothing in Bullet yet. shapeDirty makes the next Flush build the body even if it has no
// colliders; a second call for a registered body is ignored.
void PhysicsWorld::Impl::AddBody(RigidBody& body) {
    RigidBodyState& s = body.state();
    if (s.world) return;
    s.world = &owner;
    s.shapeDirty = true;
    bodies.push_back(&body);
    structureDirty = true;
}

// Joints go first because Bullet constraints refer to the rigid body, then the body leaves the
// world, and only then is its memory freed.
void PhysicsWorld::Impl::RemoveBody(RigidBody& body) {
    RigidBodyState& s = body.state();
    if (s.world != &owner) return;
    for (JointState* j : std::vector<JointState*>(joints)) DestroyJoint(*this, *j);  // re-created at flush
    RemoveBodyFromWorld(s);
    // The colliders stay registered. With `assigned` false, the next AssignColliders finds them a
    // new home: a body farther up the tree or a static object of their own.
    for (Collider* c : s.colliders) {
        ColliderState& cs = c->state();
        cs.body = nullptr;
        cs.childIndex = -1;
        cs.assigned = false;
    }
    s.colliders.clear();
    // Triggers are not in s.colliders, so those that report to this body are found by searching
    // the whole list.
    for (Collider* c : colliders) {
        if (c->state().eventBody == &body) c->state().eventBody = nullptr;
    }
    // The wheels stay registered too, and Flush looks for another body above them.
    for (PhysicsWheel* w : s.wheels) w->state().body = nullptr;
    s.wheels.clear();
    // The body points at the compound and the compound at the shapes, so they are freed in that
    // order.
    s.body.reset();
    s.compound.reset();
    s.retiredShapes.clear();
    std::erase(bodies, &body);
    s.world = nullptr;
    structureDirty = true;
}

void PhysicsWorld::Impl::AddCollider(Collider& collider) {
    ColliderState& s = collider.state();
    if (s.world) return;
    s.world = &owner;
    colliders.push_back(&collider);
    structureDirty = true;
}

// Detaches while s.body is still known, because DetachCollider needs it to choose between leaving
// a compound and leaving the world.
void PhysicsWorld::Impl::RemoveCollider(Collider& collider) {
    ColliderState& s = collider.state();
    if (s.world != &owner) return;
    DetachCollider(s);
    std::erase(colliders, &collider);
    s.world = nullptr;
    s.eventBody = nullptr;
    structureDirty = true;
}

void PhysicsWorld::Impl::AddWheel(PhysicsWheel& wheel) {
    WheelState& s = wheel.state();
    if (s.world) return;
    s.world = &owner;
    wheels.push_back(&wheel);
    structureDirty = true;
}

void PhysicsWorld::Impl::RemoveWheel(PhysicsWheel& wheel) {
    WheelState& s = wheel.state();
    if (s.world != &owner) return;
    if (s.body) {
        RigidBodyState& b = s.body->state();
        std::erase(b.wheels, &wheel);
        // The remaining wheels have to share the body's mass anew, since their sprung masses add
        // up to it.
        b.sprungDirty = true;
    }
    s.body = nullptr;
    s.grounded = false;
    std::erase(wheels, &wheel);
    s.world = nullptr;
}

void PhysicsWorld::Impl::AddMover(CharacterMover& mover) {
    staticRays.movingValid = false;
    if (std::find(movers.begin(), movers.end(), &mover) == movers.end()) movers.push_back(&mover);
}

// Recorded pairs hold raw pointers to the mover's object, so they are cleared before the mover is
// dropped.
void PhysicsWorld::Impl::RemoveMover(CharacterMover& mover) {
    ForgetObject(mover.Collider::state().object.get());
    std::erase(movers, &mover);
}

// The constraint itself is created by the next Flush, after the bodies it may need have been
// built.
void PhysicsWorld::Impl::AddJoint(JointState& joint) {
    if (std::find(joints.begin(), joints.end(), &joint) == joints.end()) joints.push_back(&joint);
    structureDirty = true;
}

void PhysicsWorld::Impl::RemoveJoint(JointState& joint) {
    DestroyJoint(*this, joint);
    std::erase(joints, &joint);
}

// Takes a collider out of its body's compound, or its own object out of the world. In the first
// case the body keeps using the old compound until the next Flush rebuilds it.
void PhysicsWorld::Impl::DetachCollider(ColliderState& s) {
    if (s.body) {
        RigidBodyState& b = s.body->state();
        std::erase(b.colliders, &s.owner);
        // The compound still points at the shape until it is rebuilt.
        if (s.shape) b.retiredShapes.push_back(std::move(s.shape));
        if (s.meshShapeHolder) b.retiredShapes.push_back(std::move(s.meshShapeHolder));
        // The shape has just been handed to the body, so the collider needs a new one wherever it
        // goes next.
        s.shapeDirty = true;
        b.shapeDirty = true;
        structureDirty = true;
        s.body = nullptr;
        s.childIndex = -1;
    } else {
        RemoveOwnObject(s);
    }
    s.assigned = false;
}

// `assigned` says whether the object is in the world, so a repeated call removes nothing twice.
// The btCollisionObject is kept for PlaceOwnObject to use again.
void PhysicsWorld::Impl::RemoveOwnObject(ColliderState& s) {
    staticRays.Remove(s);
    if (s.object && s.assigned && !s.body) {
        ForgetObject(s.object.get());
        world->removeCollisionObject(s.object.get());
    }
    s.assigned = false;
}

// Puts a trigger or a collider without a body into the world as a static object. Calling it again
// for one already placed changes nothing unless its shape is dirty.
void PhysicsWorld::Impl::PlaceOwnObject(ColliderState& s) {
    if (s.shapeDirty || !s.shape) {
        // The object still points at the old shape, so it has to leave the world before that shape
        // is replaced.
        RemoveOwnObject(s);
        BuildColliderShape(s);
        s.shapeDirty = false;
    }
    // If no shape could be built, the collider stays out of the world and unassigned, so a later
    // pass of AssignColliders tries again.
    if (!s.shape) return;
    if (!s.object) s.object = std::make_unique<btCollisionObject>();
    if (s.assigned) return;
    s.link.kind = ObjectLink::Kind::Collider;
    s.link.collider = &s.owner;
    s.link.trigger = s.trigger;
    s.object->setUserPointer(&s.link);
    s.object->setCollisionShape(s.shape.get());
    s.object->setFriction(s.material.friction);
    s.object->setRestitution(s.material.bounciness);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // Contacts are still found, which DispatchEvents needs for trigger events, but they push
    // nothing.
    if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    // Asleep, as the dynamics world puts its own static bodies: the step then leaves its bounds
    // alone (each bounds refresh moves a box out of the broadphase's tree of fixed boxes into
    // the moving one, for every static box every step). A static box moved by hand is
    // refreshed in SyncFromTransforms; pairs with it still count while the other object is awake.
    s.object->setActivationState(ISLAND_SLEEPING);
    s.object->setWorldTransform(Bt(WorldPose(s.owner.object()) * s.localShapePose));
    // Remembers the transform version that was placed, so SyncFromTransforms moves the object only
    // after a later change.
    s.writtenVersion = s.owner.object().transform().version();
    int group = s.trigger ? PhysicsGroup::TRIGGER : PhysicsGroup::STATIC;
    // Bullet pairs two objects only if each one's group is in the other's mask. Neither mask here
    // names STATIC or TRIGGER, so these objects never pair with one another, and movers pair with
    // triggers but not with solid static objects.
    int mask = s.trigger ? (PhysicsGroup::DYNAMIC | PhysicsGroup::KINEMATIC | PhysicsGroup::MOVER)
                         : (PhysicsGroup::DYNAMIC | PhysicsGroup::KINEMATIC);
    world->addCollisionObject(s.object.get(), group, mask);
    s.assigned = true;
    staticRays.Add(s);
}

// Recorded pairs are cleared first because they hold the body's raw pointer. The btRigidBody stays
// alive and keeps its velocity, so it can be added again.
void PhysicsWorld::Impl::RemoveBodyFromWorld(RigidBodyState& s) {
    if (s.body && s.inWorld) {
        ForgetObject(s.body.get());
        world->removeRigidBody(s.body.get());
    }
    s.inWorld = false;
}

void PhysicsWorld::Impl::AddBodyToWorld(RigidBodyState& s) {
    if (!s.body || s.inWorld) return;
    int group = s.kinematic ? PhysicsGroup::KINEMATIC : PhysicsGroup::DYNAMIC;
    // A kinematic body makes no pairs with static geometry or with other kinematic bodies, as
    // nothing there could be pushed.
    int mask = s.kinematic ? (PhysicsGroup::DYNAMIC | PhysicsGroup::TRIGGER | PhysicsGroup::MOVER)
                           : PhysicsGroup::ALL;
    world->addRigidBody(s.body.get(), group, mask);
    staticRays.movingValid = false;
    // addRigidBody can give a body the world's gravity, so a body that has it switched off is set
    // to zero after being added.
    if (!s.gravity) s.body->setGravity(btVector3(0, 0, 0));
    s.inWorld = true;
}

// Rebuilds shape, mass, centre of mass and inertia from the current colliders. An existing
// btRigidBody is reused, so its velocities survive; a new one starts with the pending velocities.
// Joints on the body are dropped first, and Flush creates them again after the bodies are done.
void PhysicsWorld::Impl::RebuildBody(RigidBodyState& s) {
    DropJointsOf(*this, s.owner);
    RemoveBodyFromWorld(s);
    SceneObject& obj = s.owner.object();
    Transform& t = obj.transform();
    // A transform that still shows an interpolated pose is not a teleport.
    Pose objectPose = (s.body && t.version() == s.writtenVersion) ? s.current : WorldPose(obj);
    Pose inverse = objectPose.Inverse();

    float totalVolume = 0.0f;
    Vec3 centroid(0.0f);
    for (Collider* c : s.colliders) {
        ColliderState& cs = c->state();
        if (cs.shapeDirty || !cs.shape) {
            BuildColliderShape(cs);
            cs.shapeDirty = false;
        }
        // childPose places the collider's object in the body's frame, and localShapePose places
        // the shape in the collider's object; multiplied, they place the shape in the body.
        cs.childPose = RelativePose(obj, c->object(), inverse);
        Pose shapePose = cs.childPose * cs.localShapePose;
        totalVolume += cs.volume;
        centroid += shapePose.position * cs.volume;
    }
    // A collider without a shape must go before child indices are given out, because a null shape
    // cannot enter the compound.
    std::erase_if(s.colliders, [](Collider* c) { return !c->state().shape; });
    // The centre of mass is the shape centres' average weighted by volume: volumes 1 and 3 at x =
    // 0 and x = 4 give x = 3. Without any volume it is the plain average, and without colliders
    // the object's origin. A custom centre is left as it is.
    if (!s.customCenterOfMass) {
        if (totalVolume > 0.0f) {
            s.centerOfMass = centroid / totalVolume;
        } else if (!s.colliders.empty()) {
            Vec3 sum(0.0f);
            for (Collider* c : s.colliders)
                sum += (c->state().childPose * c->state().localShapePose).position;
            s.centerOfMass = sum / static_cast<float>(s.colliders.size());
        } else {
            s.centerOfMass = Vec3(0.0f);
        }
    }

    // Inertia about the centre of mass, object axes; off-diagonal terms are dropped.
    glm::mat3 inertia(0.0f);
    float count = static_cast<float>(s.colliders.size());
    for (Collider* c : s.colliders) {
        ColliderState& cs = c->state();
        // Mass is shared out by volume: 8 kg over volumes 1 and 3 gives 2 kg and 6 kg. If no
        // collider has volume, the shares are equal.
        float share = totalVolume > 0.0f ? cs.volume / totalVolume : 1.0f / count;
        float m = s.mass * share;
        Pose shapePose = cs.childPose * cs.localShapePose;
        glm::mat3 r = glm::mat3_cast(shapePose.rotation);
        glm::mat3 local(0.0f);
        local[0][0] = cs.unitInertia.x * m;
        local[1][1] = cs.unitInertia.y * m;
        local[2][2] = cs.unitInertia.z * m;
        Vec3 d = shapePose.position - s.centerOfMass;
        // Parallel axis theorem: moves the shape's inertia from its own centre to the body's. For
        // 2 kg at d = (3, 0, 0) it adds 18 kg·m² about y and z and nothing about x.
        glm::mat3 parallel = m * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
        // r * local * transpose(r) turns the inertia from the shape's axes to the object's.
        inertia += r * local * glm::transpose(r) + parallel;
    }
    if (s.colliders.empty()) {
        // The inertia of a solid sphere of radius 0.25 m (2/5 m r²), so a body without colliders
        // can still turn; 10 kg gives 0.25 kg·m².
        float i = 0.4f * s.mass * 0.25f * 0.25f;
        s.inertia = Vec3(i);
    } else {
        // Bullet reads an inertia of 0 as "cannot turn about this axis", so a flat or tiny shape
        // is kept just above it.
        s.inertia = Vec3(std::max(inertia[0][0], 1e-6f), std::max(inertia[1][1], 1e-6f),
                         std::max(inertia[2][2], 1e-6f));
    }

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.colliders.size()));
    // Bullet's body frame has its origin at the centre of mass, so each child is shifted by its
    // negative. With the centre at x = 3, a child at x = 4 sits at x = 1 in the compound.
    Pose fromCom{-s.centerOfMass, Quat(1, 0, 0, 0)};
    for (size_t i = 0; i < s.colliders.size(); ++i) {
        ColliderState& cs = s.colliders[i]->state();
        cs.body = &s.owner;
        // The index must equal the position in s.colliders: ColliderOf and SyncFromTransforms both
        // rely on it.
        cs.childIndex = static_cast<int>(i);
        cs.assigned = true;
        compound->addChildShape(Bt(fromCom * cs.childPose * cs.localShapePose), cs.shape.get());
    }
    btCollisionShape* shape = compound.get();
    // One shape centred on the centre of mass stands for itself: cheaper contacts, and
    // continuous collision works on single convex shapes only.
    s.directShape = false;
    if (s.colliders.size() == 1) {
        Pose only = fromCom * s.colliders[0]->state().childPose * s.colliders[0]->state().localShapePose;
        // w is compared by magnitude because a quaternion and its negative are the same rotation.
        if (glm::length(only.position) < 1e-6f && std::abs(only.rotation.w) > 1.0f - 1e-7f) {
            shape = s.colliders[0]->state().shape.get();
            s.directShape = true;
        }
    }
    if (s.colliders.empty()) {
        // Bullet needs a shape even for a body without colliders.
        if (!s.emptyShape) s.emptyShape = std::make_unique<btEmptyShape>();
        shape = s.emptyShape.get();
    }

    // Zero mass is how Bullet marks a body that forces and contacts do not move.
    float mass = s.kinematic ? 0.0f : s.mass;
    btVector3 localInertia = s.kinematic ? btVector3(0, 0, 0) : Bt(s.inertia);
    btTransform worldTransform = Bt(objectPose * Pose{s.centerOfMass, Quat(1, 0, 0, 0)});
    if (!s.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, localInertia);
        info.m_startWorldTransform = worldTransform;
        info.m_linearDamping = 0.0f;
        info.m_angularDamping = 0.0f;
        s.body = std::make_unique<btRigidBody>(info);
        s.body->setLinearVelocity(Bt(s.pendingVelocity));
        s.body->setAngularVelocity(Bt(s.pendingAngularVelocity));
        s.current = s.previous = objectPose;
    } else {
        s.body->setCollisionShape(shape);
        s.body->setMassProps(mass, localInertia);
        s.body->setWorldTransform(worldTransform);
        // Bullet derives a kinematic body's velocity from the difference between these two
        // transforms, so leaving the old one would turn the rebuild into a sudden motion.
        s.body->setInterpolationWorldTransform(worldTransform);
        s.current = s.previous = objectPose;
    }
    // The body has its new shape by now, so the previous compound and the retired shapes are no
    // longer referenced and can be freed. Doing this any earlier would leave the body with a
    // dangling pointer.
    s.compound = std::move(compound);
    s.retiredShapes.clear();
    s.writtenVersion = t.version();

    s.link.kind = ObjectLink::Kind::Body;
    s.link.body = &s.owner;
    s.link.collider = nullptr;
    s.body->setUserPointer(&s.link);
    // A Bullet body has one friction and one restitution, so the first collider's material counts
    // for the whole body.
    SurfaceMaterial material =
        s.colliders.empty() ? SurfaceMaterial{} : s.colliders.front()->state().material;
    s.body->setFriction(material.friction);
    s.body->setRestitution(material.bounciness);
    // setMassProps marks a body of zero mass as static. The flags are cleared and set after it, so
    // that a kinematic body ends up kinematic and not static as well.
    int flags = s.body->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (s.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (s.colliders.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.body->setCollisionFlags(flags);
    s.body->setFlags(s.gravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    // Bullet stores gravity as a force made from the current mass, so this has to follow
    // setMassProps.
    s.body->setGravity(s.gravity ? Bt(gravity) : btVector3(0, 0, 0));
    // The inertia in world axes depends on both the new local inertia and the new rotation.
    s.body->updateInertiaTensor();

    // A factor of 0 blocks motion along or about a world axis, and 1 leaves it free.
    auto factor = [&](FrozenAxes a) { return HasAxes(s.frozen, a) ? 0.0f : 1.0f; };
    s.body->setLinearFactor(btVector3(factor(FrozenAxes::PositionX), factor(FrozenAxes::PositionY),
                                      factor(FrozenAxes::PositionZ)));
    s.body->setAngularFactor(btVector3(factor(FrozenAxes::RotationX), factor(FrozenAxes::RotationY),
                                       factor(FrozenAxes::RotationZ)));

    // A body that moves farther than the threshold in one tick is swept with a sphere so it does
    // not pass through thin objects. A smallest side of 0.2 m gives a threshold of 0.1 m and a
    // radius of 0.08 m; sides under 1 cm count as 1 cm.
    if (s.collisionDetection == CollisionDetection::Continuous && !s.colliders.empty()) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 extent = hi - lo;
        float smallest = std::max(0.01f, static_cast<float>(std::min({extent.x(), extent.y(), extent.z()})));
        s.body->setCcdMotionThreshold(smallest * 0.5f);
        s.body->setCcdSweptSphereRadius(smallest * 0.4f);
    } else {
        s.body->setCcdMotionThreshold(0.0f);
    }
    // Bodies on wheels or kinematic ones are driven every step; they never fall asleep.
    if (s.kinematic || !s.wheels.empty()) {
        s.body->setActivationState(DISABLE_DEACTIVATION);
    } else if (s.body->getActivationState() == DISABLE_DEACTIVATION) {
        // A plain setActivationState is ignored while deactivation is disabled, so the state has
        // to be forced.
        s.body->forceActivationState(ACTIVE_TAG);
    }
    s.body->activate(true);
    s.shapeDirty = false;
    // The centre of mass may have moved, and the wheels' shares of the mass follow it.
    s.sprungDirty = true;
    // PhysicsStep flushes once more after PruneLeaving; without this test that pass could put a
    // body back that was just taken out.
    if (!LeavingWorld(obj)) AddBodyToWorld(s);
}

namespace {
// Looks at the nearest body only. If that one is not registered with this world the result is
// null, and no body farther up is tried.
RigidBody* RegisteredBodyInParents(Component& c, PhysicsWorld* world) {
    RigidBody* body = c.object().GetComponentInParent<RigidBody>();
    return body && body->state().world == world ? body : nullptr;
}
}  // namespace

// Gives each collider its place. A collider that joins a body stays unassigned until RebuildBody
// has put it into the compound; the others enter the world right here.
void PhysicsWorld::Impl::AssignColliders() {
    for (Collider* c : colliders) {
        ColliderState& s = c->state();
        RigidBody* nearest = RegisteredBodyInParents(*c, &owner);
        // A trigger never becomes part of a compound. It keeps its own object and just remembers
        // the body, for events and for ignoreBody in queries.
        RigidBody* desired = s.trigger ? nullptr : nearest;
        s.eventBody = s.trigger ? nearest : nullptr;
        // `assigned` is false for new colliders and for those set loose by RemoveBody, so both
        // count as changed even when the wanted body is null.
        bool changed = desired != s.body || !s.assigned;
        if (!changed && !s.shapeDirty) continue;
        if (s.assigned || s.body) DetachCollider(s);
        s.shapeDirty = true;
        if (desired) {
            RigidBodyState& b = desired->state();
            if (std::find(b.colliders.begin(), b.colliders.end(), c) == b.colliders.end())
                b.colliders.push_back(c);
            s.body = desired;
            b.shapeDirty = true;
        } else {
            PlaceOwnObject(s);
        }
    }
}

// The order carries the work: bodies can be built once their colliders are known, wheels need the
// bodies, and joints come last because RebuildBody drops them.
void PhysicsWorld::Impl::Flush() {
    if (structureDirty) {
        // Cleared before the work starts, so a change raised during it, such as by DetachCollider,
        // is kept for the next Flush.
        structureDirty = false;
        AssignColliders();
        for (RigidBody* b : bodies) {
            if (b->state().shapeDirty) RebuildBody(b->state());
        }
        for (PhysicsWheel* w : wheels) {
            WheelState& ws = w->state();
            RigidBody* body = RegisteredBodyInParents(*w, &owner);
            if (body == ws.body) continue;
            if (ws.body) {
                std::erase(ws.body->state().wheels, w);
                ws.body->state().sprungDirty = true;
            }
            ws.body = body;
            if (body) {
                RigidBodyState& bs = body->state();
                bs.wheels.push_back(w);
                bs.sprungDirty = true;
                // RebuildBody ran before this wheel was in the list and may have left the body
                // free to fall asleep.
                if (bs.body) bs.body->setActivationState(DISABLE_DEACTIVATION);
            }
        }
        for (JointState* j : joints) {
            if (JointNeedsCreate(*j)) CreateJoint(*this, *j);
        }
    }
}

void PhysicsWorld::Impl::PruneLeaving() {
    // Most steps nothing leaves; the walk below visits every collider of the world.
    if (!engine.destructionPending()) return;
    // Objects waiting for destruction leave the world at once.
    for (RigidBody* b : bodies) {
        RigidBodyState& s = b->state();
        if (s.inWorld && LeavingWorld(b->object())) {
            // A constraint must not outlive its body's place in the world. The other joints come
            // back at the next Flush, which structureDirty asks for.
            for (JointState* j : std::vector<JointState*>(joints)) DestroyJoint(*this, *j);
            RemoveBodyFromWorld(s);
            structureDirty = true;
        }
    }
    for (Collider* c : colliders) {
        ColliderState& s = c->state();
        if (!s.assigned || !LeavingWorld(c->object())) continue;
        if (s.body) {
            // A collider on the body's own object needs no detaching, since the loop above has
            // already taken that body out.
            if (&s.body->object() != &c->object()) DetachCollider(s);
        } else {
            RemoveOwnObject(s);
        }
    }
    for (CharacterMover* m : movers) {
        ColliderState& s = m->Collider::state();
        if (s.assigned && s.object && LeavingWorld(m->object())) {
            ForgetObject(s.object.get());
            world->removeCollisionObject(s.object.get());
            s.assigned = false;
        }
    }
}

// Carries poses set by game code into Bullet before the tick. A transform counts as moved when its
// version differs from the one this code wrote last.
void PhysicsWorld::Impl::SyncFromTransforms(float dt) {
    for (RigidBody* b : bodies) {
        RigidBodyState& s = b->state();
        if (!s.inWorld) continue;
        SceneObject& obj = b->object();
        Transform& t = obj.transform();
        bool moved = t.version() != s.writtenVersion;
        if (moved || s.hasKinematicTarget) {
            Pose pose = s.hasKinematicTarget ? s.kinematicTarget : WorldPose(obj);
            // If a dynamic body has both a target and a moved transform, the transform wins; for a
            // kinematic body the target wins.
            if (s.hasKinematicTarget && moved && !s.kinematic) pose = WorldPose(obj);
            btTransform bt = Bt(pose * Pose{s.centerOfMass, Quat(1, 0, 0, 0)});
            s.body->setWorldTransform(bt);
            if (s.kinematic && s.hasKinematicTarget) t.SetPositionAndRotation(pose.position, pose.rotation);
            // A dynamic body is teleported: both Bullet transforms and both interpolation poses
            // jump to the new place. A kinematic one keeps its old interpolation transform, from
            // which Bullet works out the velocity that pushes other bodies, and its last pose
            // becomes `previous`.
            if (!s.kinematic) {
                s.body->setInterpolationWorldTransform(bt);
                s.current = s.previous = pose;
            } else {
                s.previous = s.current;
                s.current = pose;
            }
            s.body->activate(true);
            s.hasKinematicTarget = false;
            // Read after the transform may have been written above, so that write is not taken for
            // a move in the next step.
            s.writtenVersion = t.version();
        }
        // Child colliders moved by game code move their part of the compound.
        if (!s.compound) continue;
        bool any = false;
        Pose inverse;
        bool haveInverse = false;
        for (Collider* c : s.colliders) {
            if (&c->object() == &obj) continue;
            ColliderState& cs = c->state();
            // The inverse is computed once per body, and only if there is a collider on another
            // object.
            if (!haveInverse) {
                inverse = WorldPose(obj).Inverse();
                haveInverse = true;
            }
            Pose rel = RelativePose(obj, c->object(), inverse);
            // Ignores offsets under 0.01 mm and turns under roughly a twentieth of a degree, so
            // rounding does not count as motion. The dot product is taken by magnitude because q
            // and -q are the same rotation.
            if (glm::all(glm::epsilonEqual(rel.position, cs.childPose.position, 1e-5f)) &&
                std::abs(glm::dot(rel.rotation, cs.childPose.rotation)) > 1.0f - 1e-7f) {
                continue;
            }
            cs.childPose = rel;
            // The body uses the collider's shape directly, and there is no child transform to
            // carry an offset.
            if (s.directShape) {
                s.shapeDirty = true;  // no longer centred: becomes a compound
                structureDirty = true;
                break;
            }
            // Only the child's place changes; centre of mass and inertia stay as the last rebuild
            // left them. `false` puts off the bounds, which are recomputed once after the loop.
            s.compound->updateChildTransform(
                cs.childIndex, Bt(Pose{-s.centerOfMass, Quat(1, 0, 0, 0)} * rel * cs.localShapePose), false);
            any = true;
        }
        if (any) {
            s.compound->recalculateLocalAabb();
            world->updateSingleAabb(s.body.get());
        }
    }
    for (Collider* c : colliders) {
        ColliderState& s = c->state();
        // Colliders inside a body have been handled above. A trigger carried by a body comes
        // through here whenever its transform version changes.
        if (!s.assigned || s.body || !s.object) continue;
        unsigned v = c->object().transform().version();
        if (v == s.writtenVersion) continue;
        s.object->setWorldTransform(Bt(WorldPose(c->object()) * s.localShapePose));
        world->updateSingleAabb(s.object.get());
        staticRays.Moved(s);
        s.writtenVersion = v;
    }
    for (CharacterMover* m : movers) SyncMover(*this, *m);
    (void)dt;
}

// Runs after the tick. Bullet's own damping is set to zero in RebuildBody, so drag acts here
// alone.
void PhysicsWorld::Impl::ApplyDragAndLimits(float dt) {
    for (RigidBody* b : bodies) {
        RigidBodyState& s = b->state();
        if (!s.inWorld || s.kinematic) continue;
        btRigidBody& body = *s.body;
        btVector3 v = body.getLinearVelocity();
        btVector3 w = body.getAngularVelocity();
        // A NaN or infinite velocity would spread to other bodies through contacts and joints, so
        // the body is stopped and the rest of the loop skipped for it.
        if (!std::isfinite(v.length2()) || !std::isfinite(w.length2())) {
            Log::Warning("Rigid body on \"" + b->object().name + "\" had a non-finite velocity; stopped it");
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        float drag = math::Finite(b->drag);
        float angularDrag = math::Finite(b->angularDrag);
        // Drag 0.5 at dt 0.02 s keeps 0.99 of the velocity. Drag 60 would give -0.2, so the clamp
        // stops the body instead of reversing it. Negative drag counts as 0.
        float keep = std::max(0.0f, 1.0f - std::max(drag, 0.0f) * dt);
        float keepAngular = std::max(0.0f, 1.0f - std::max(angularDrag, 0.0f) * dt);
        v *= keep;
        w *= keepAngular;
        float limit = b->maxAngularVelocity;
        // A negative or non-finite limit means no limit. Scaling the whole vector keeps the spin
        // axis: 14 rad/s with a limit of 7 is halved.
        if (std::isfinite(limit) && limit >= 0.0f) {
            float len = w.length();
            if (len > limit) w *= limit / len;
        }
        body.setLinearVelocity(v);
        body.setAngularVelocity(w);
    }
}

void PhysicsWorld::Impl::WriteBackPoses(bool lastStepOfFrame, float alpha) {
    for (RigidBody* b : bodies) {
        RigidBodyState& s = b->state();
        if (!s.inWorld) continue;
        Transform& t = b->object().transform();
        // A kinematic body's transform is the source of its pose, so there is nothing to write,
        // only the version to note.
        if (s.kinematic) {
            s.writtenVersion = t.version();
            continue;
        }
        Pose bodyPose = ToPose(s.body->getWorldTransform());
        // Undoes the shift to the centre of mass made when the body was placed, giving the
        // object's origin again.
        Pose objectPose{bodyPose.position - bodyPose.rotation * s.centerOfMass, bodyPose.rotation};
        s.previous = s.current;
        s.current = objectPose;
        // Just the frame's last step shows a blended pose; between steps game code reads the true
        // one.
        bool interpolate = b->interpolation == Interpolation::Interpolate && lastStepOfFrame;
        Pose shown = interpolate ? Interpolate(s.previous, s.current, alpha) : s.current;
        t.SetPositionAndRotation(shown.position, shown.rotation);
        s.writtenVersion = t.version();
        s.interpolatedWrite = interpolate;
    }
}

// Clears an object's raw pointers from the recorded pairs before it leaves the world, since a new
// object could later get the same address. Touching pairs are dropped at once. Trigger pairs stay
// with null pointers, and DispatchEvents raises their exits through the collider Refs.
void PhysicsWorld::Impl::ForgetObject(const btCollisionObject* object) {
    if (!object) return;
    staticRays.movingValid = false;
    for (auto* list : {&touching, &triggerPairs}) {
        for (TouchPair& p : *list) {
            if (p.a == object || p.b == object) p.a = p.b = nullptr;
        }
    }
    std::erase_if(touching, [](const TouchPair& p) { return !p.a; });
}

// Compares this tick's contacts with the recorded pairs. Events are first collected and the
// listeners called at the very end, because a listener may change the world while the manifolds
// and pair lists are still being read.
void PhysicsWorld::Impl::DispatchEvents() {
    struct CollisionEvent {
        std::vector<Ref<SceneObject>> receivers;
        Collision collision;
    };
    struct TriggerEvent {
        std::vector<Ref<SceneObject>> receivers;
        Ref<Collider> other;
        bool enter = true;
    };
    std::vector<CollisionEvent> collisions;
    std::vector<TriggerEvent> triggers;

    std::map<PairKey, TouchPair> nowTouching, nowTriggers;
    std::map<PairKey, bool> wasTouching;
    for (const TouchPair& p : touching) wasTouching[MakeKey(p.a, p.b)] = true;
    std::map<PairKey, const TouchPair*> wasTrigger;
    for (const TouchPair& p : triggerPairs) {
        // Pairs emptied by ForgetObject cannot go on; their exits are raised further down.
        if (p.a) wasTrigger[MakeKey(p.a, p.b)] = &p;
    }

    int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        const ObjectLink* la = LinkOf(a);
        const ObjectLink* lb = LinkOf(b);
        if (!la || !lb) continue;
        PairKey key = MakeKey(a, b);
        if (la->trigger || lb->trigger) {
            // Two triggers do not notify each other.
            if (la->trigger && lb->trigger) continue;
            int deepest = -1;
            for (int k = 0; k < points; ++k) {
                // A trigger needs real overlap, unlike solid contacts, which count within
                // TOUCH_DISTANCE. The last overlapping point is kept, and it names the two
                // colliders.
                if (m->getContactPoint(k).getDistance() < 0.0f) deepest = k;
            }
            if (deepest < 0) continue;
            const btManifoldPoint& cp = m->getContactPoint(deepest);
            TouchPair pair;
            pair.a = key.first;
            pair.b = key.second;
            Collider* ca = ColliderOf(a, cp.m_index0);
            Collider* cb = ColliderOf(b, cp.m_index1);
            // These follow Bullet's order, not that of pair.a and pair.b. That does no harm, as
            // exits go to both sides.
            pair.colliderA = ca;
            pair.colliderB = cb;
            // Entering is reported once: not for a pair known from the last step, nor for a second
            // manifold of the same pair.
            if (!wasTrigger.count(key) && !nowTriggers.count(key) && ca && cb) {
                triggers.push_back({Receivers(ca), Ref<Collider>(cb), true});
                triggers.push_back({Receivers(cb), Ref<Collider>(ca), true});
            }
            nowTriggers[key] = pair;
            continue;
        }
        float closest = 1e9f;
        for (int k = 0; k < points; ++k)
            closest = std::min(closest, static_cast<float>(m->getContactPoint(k).getDistance()));
        if (closest > TOUCH_DISTANCE) continue;
        TouchPair pair;
        pair.a = key.first;
        pair.b = key.second;
        // A pair that stays in touch raises no further event; it has to separate and meet again.
        bool isNew = !wasTouching.count(key) && !nowTouching.count(key);
        nowTouching[key] = pair;
        if (!isNew) continue;
        // Started touching: one event for each side.
        for (int side = 0; side < 2; ++side) {
            const btCollisionObject* self = side == 0 ? a : b;
            const btCollisionObject* other = side == 0 ? b : a;
            CollisionEvent e;
            Collider* firstSelf = nullptr;
            for (int k = 0; k < points; ++k) {
                const btManifoldPoint& cp = m->getContactPoint(k);
                if (cp.getDistance() > TOUCH_DISTANCE) continue;
                ContactPoint c;
                Vec3 pa = ToVec3(cp.getPositionWorldOnA());
                Vec3 pb = ToVec3(cp.getPositionWorldOnB());
                c.point = (pa + pb) * 0.5f;
                Vec3 n = ToVec3(cp.m_normalWorldOnB);  // from b toward a
                // Flipped for the second side, so each receiver gets a normal pointing toward its
                // own collider.
                c.normal = side == 0 ? n : -n;
                c.separation = cp.getDistance();
                c.thisCollider = ColliderOf(self, side == 0 ? cp.m_index0 : cp.m_index1);
                c.otherCollider = ColliderOf(other, side == 0 ? cp.m_index1 : cp.m_index0);
                if (!firstSelf) firstSelf = c.thisCollider;
                e.collision.contacts.push_back(c);
            }
            if (e.collision.contacts.empty() || !firstSelf) continue;
            const ContactPoint& first = e.collision.contacts.front();
            e.collision.collider = first.otherCollider;
            e.collision.rigidbody = BodyOf(other);
            e.collision.object = first.otherCollider ? &first.otherCollider->object() : nullptr;
            // Uses the velocities saved by PreTick: self minus other, so a body falling at 5 m/s
            // onto static ground gets 5 m/s downward.
            e.collision.relativeVelocity =
                PreSolvePointVelocity(self, first.point) - PreSolvePointVelocity(other, first.point);
            e.receivers = Receivers(firstSelf);
            collisions.push_back(std::move(e));
        }
    }

    touching.clear();
    for (auto& [k, p] : nowTouching) touching.push_back(p);
    // Trigger pairs that ended (or whose objects left the world) raise exits.
    for (const TouchPair& p : triggerPairs) {
        // A pair whose pointers were cleared skips this test and goes on to raise its exit.
        if (p.a && nowTriggers.count(MakeKey(p.a, p.b))) continue;
        Collider* ca = p.colliderA.Get();
        Collider* cb = p.colliderB.Get();
        // If either collider has been destroyed there is nobody left to name, and no exit is
        // raised.
        if (!ca || !cb) continue;
        triggers.push_back({Receivers(ca), Ref<Collider>(cb), false});
        triggers.push_back({Receivers(cb), Ref<Collider>(ca), false});
    }
    triggerPairs.clear();
    for (auto& [k, p] : nowTriggers) triggerPairs.push_back(p);

    for (CollisionEvent& e : collisions) {
        for (auto& r : e.receivers) ForEachListener(r, [&](Component& c) { c.OnCollision(e.collision); });
    }
    for (TriggerEvent& e : triggers) {
        for (auto& r : e.receivers) {
            // Looked up again for each receiver, because a listener just called may have destroyed
            // the other collider.
            Collider* other = e.other.Get();
            if (!other) break;
            ForEachListener(r, [&](Component& c) {
                if (e.enter) {
                    c.OnTriggerEnter(*other);
                } else {
                    c.OnTriggerExit(*other);
                }
            });
        }
    }
}

// PhysicsWorld ---------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::SetGravity(const Vec3& g) {
    if (!IsFinite(g)) {
        Log::Warning("Ignored a non-finite gravity");
        return;
    }
    impl_->gravity = g;
    impl_->world->setGravity(Bt(g));
    // Bullet's own call reaches only awake bodies in the world, so sleeping bodies and those
    // outside it are set here.
    for (RigidBody* b : impl_->bodies) {
        RigidBodyState& s = b->state();
        if (s.body && s.gravity) s.body->setGravity(Bt(g));
    }
}

long long PhysicsWorld::stepCount() const {
    return impl_->steps;
}

// Decides what interpolated bodies show at the start of a frame. With previous x = 0, current x =
// 1 and a blend of 0.25, a frame with steps starts at 1 and one without shows 0.25. A changed
// version is left alone, so SyncFromTransforms can pick the teleport up.
void PhysicsWorld::BeginFrame() {
    Impl& w = *impl_;
    const Time& time = engine_.time;
    const bool stepsComing = time.physicsStepsThisFrame > 0;
    const float alpha = time.physicsInterpolation;
    for (RigidBody* b : w.bodies) {
        RigidBodyState& s = b->state();
        if (!s.inWorld || s.kinematic || b->interpolation != Interpolation::Interpolate) continue;
        Transform& t = b->object().transform();
        if (t.version() != s.writtenVersion) continue;  // moved by game code: a teleport
        // Steps see the true pose; a frame without steps shows the blend of the last two.
        Pose shown = stepsComing ? s.current : Interpolate(s.previous, s.current, alpha);
        t.SetPositionAndRotation(shown.position, shown.rotation);
        s.writtenVersion = t.version();
        s.interpolatedWrite = !stepsComing;
    }
}

void PhysicsWorld::PhysicsStep(float dt) {
    Impl& w = *impl_;
    // Written as !(dt > 0) so that NaN is rejected too.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    // The first Flush settles pending additions so PruneLeaving sees them; the second rebuilds
    // what PruneLeaving took apart.
    w.Flush();
    w.PruneLeaving();
    w.Flush();
    w.SyncFromTransforms(dt);
    // Joints and wheels act before the tick, so that Bullet solves their effect together with the
    // contacts.
    for (JointState* j : w.joints) StepJoint(w, *j, dt);
    for (RigidBody* b : w.bodies) {
        RigidBodyState& s = b->state();
        if (!s.inWorld || s.wheels.empty()) continue;
        if (s.sprungDirty) ComputeSprungMasses(s);
        StepWheels(w, s, dt);
    }
    // With 0 substeps Bullet runs a single tick of exactly dt and keeps no time of its own.
    w.world->stepSimulation(dt, 0, dt);
    w.ApplyDragAndLimits(dt);
    ++w.steps;

    const Time& time = engine_.time;
    // A step made outside the engine's physics loop counts as the last one and shows the end pose
    // in full (alpha 1). Inside the loop, index 2 of 3 steps is the last.
    const bool last = !time.inPhysicsStep || time.physicsStepIndex + 1 >= time.physicsStepsThisFrame;
    const float alpha = time.inPhysicsStep ? time.physicsInterpolation : 1.0f;
    w.WriteBackPoses(last, alpha);
    // Comes after the poses are written, so listeners read where the bodies are now.
    w.DispatchEvents();
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           const QueryOptions& options) {
    float len = glm::length(direction);
    // !(len > 1e-9f) turns away a zero direction and a NaN one alike.
    if (!IsFinite(origin) || !(len > 1e-9f) || !std::isfinite(len) || std::isnan(maxDistance) ||
        maxDistance <= 0.0f) {
        return false;
    }
    // Brings in added and removed components. Flush does not copy the poses of objects that merely
    // moved; SyncFromTransforms does that in the next step.
    impl_->Flush();
    float dist = std::min(maxDistance, MAX_QUERY_DISTANCE);
    Vec3 dir = direction / len;
    RayResult r;
    // The lambda captures nothing; the options reach it through the context pointer.
    auto accept = [](const btCollisionObject* o, const void* context) {
        return AcceptForQuery(o, *static_cast<const QueryOptions*>(context));
    };
    if (!CastRay(*impl_, origin, origin + dir * dist, PhysicsGroup::ALL, accept, &options, r)) return false;
    hit.point = r.point;
    hit.normal = r.normal;
    // The fraction refers to the clamped length: 0.2 of a 50 m ray is 10 m.
    hit.distance = r.fraction * dist;
    hit.collider = ColliderOf(r.object, r.childIndex);
    hit.rigidbody = BodyOf(r.object);
    // A hit that leads to no collider is reported as a miss, although `hit` has been written by
    // then.
    return hit.collider != nullptr;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           const QueryOptions& options) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, options);
}

// Sweeps a sphere and reports the first collider it meets. One that it already touches at the
// start is passed over by SweepCallback.
bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                              float maxDistance, const QueryOptions& options) {
    float len = glm::length(direction);
    if (!IsFinite(origin) || !(radius > 0.0f) || !std::isfinite(radius) || !(len > 1e-9f) ||
        !std::isfinite(len) || std::isnan(maxDistance) || maxDistance <= 0.0f) {
        return false;
    }
    impl_->Flush();
    float dist = std::min(maxDistance, MAX_QUERY_DISTANCE);
    Vec3 dir = direction / len;
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), Bt(origin));
    btTransform to(btQuaternion::getIdentity(), Bt(origin + dir * dist));
    SweepCallback cb(from.getOrigin(), to.getOrigin(), options);
    impl_->world->convexSweepTest(&sphere, from, to, cb, 0.0f);
    if (!cb.hasHit()) return false;
    hit.point = ToVec3(cb.m_hitPointWorld);
    hit.normal = Normalized(ToVec3(cb.m_hitNormalWorld));
    // How far the sphere's centre travelled, not the distance from the origin to the hit point.
    hit.distance = static_cast<float>(cb.m_closestHitFraction) * dist;
    hit.collider = ColliderOf(cb.m_hitCollisionObject, cb.childIndex);
    hit.rigidbody = BodyOf(cb.m_hitCollisionObject);
    return hit.collider != nullptr;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius,
                                                   const QueryOptions& options) {
    if (!IsFinite(center) || !(radius > 0.0f) || !std::isfinite(radius)) return {};
    impl_->Flush();
    btSphereShape sphere(radius);
    // The probe lives on the stack and is never added to the world; contactTest merely compares it
    // with what is there.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(center)));
    OverlapCallback cb(&probe, options);
    impl_->world->contactTest(&probe, cb);
    return cb.found;
}

}  // namespace eng
