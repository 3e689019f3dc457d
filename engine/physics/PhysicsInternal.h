#pragma once
// Shared state of the physics layer's own source files. Bullet types appear only as forward
// declarations here; the definitions live in the .cpp files, which include Bullet themselves.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

class btBroadphaseInterface;
struct btBroadphaseProxy;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btSequentialImpulseConstraintSolver;
class btCompoundShape;
class btRigidBody;
class btTriangleIndexVertexArray;
class btTypedConstraint;

namespace eng {

class CharacterMover;
class PhysicsWorld;
class SceneObject;

// What a Bullet collision object stands for; its user pointer points at one of these.
struct ObjectLink {
    enum class Kind { Body, Collider, Mover };
    Kind kind = Kind::Collider;
    RigidBody* body = nullptr;     // Kind::Body
    Collider* collider = nullptr;  // Kind::Collider and Kind::Mover
    bool trigger = false;
};

// Bullet's collision filter groups as used by this layer.
namespace PhysicsGroup {
inline constexpr int DYNAMIC = 1, STATIC = 2, KINEMATIC = 4, TRIGGER = 16, MOVER = 32, ALL = -1;
}

struct Pose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 TransformPoint(const Vec3& p) const { return position + rotation * p; }
    Vec3 InverseTransformPoint(const Vec3& p) const { return glm::inverse(rotation) * (p - position); }
    Pose operator*(const Pose& o) const { return {TransformPoint(o.position), rotation * o.rotation}; }
    Pose Inverse() const {
        Quat inv = glm::inverse(rotation);
        return {inv * -position, inv};
    }
};

Pose WorldPose(const SceneObject& object);
Pose Interpolate(const Pose& a, const Pose& b, float t);

// Conversions from Bullet's vector and quaternion types (templates, so this header needs no
// Bullet include).
template <class V>
Vec3 ToVec3(const V& v) {
    return Vec3(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}
template <class Q>
Quat ToQuat(const Q& q) {
    return Quat(static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
                static_cast<float>(q.z()));
}
// True while the object or one of its parents waits for destruction.
bool LeavingWorld(const SceneObject& object);

struct RigidBodyState {
    explicit RigidBodyState(RigidBody& owner);
    ~RigidBodyState();

    RigidBody& owner;
    PhysicsWorld* world = nullptr;
    ObjectLink link;

    float mass = 1.0f;
    bool kinematic = false;
    bool gravity = true;
    CollisionDetection collisionDetection = CollisionDetection::Discrete;
    FrozenAxes frozen = FrozenAxes::None;
    bool customCenterOfMass = false;
    Vec3 centerOfMass{0.0f};  // object frame, unscaled
    Vec3 inertia{1.0f};

    // Values set before the body exists are applied when it is created.
    Vec3 pendingVelocity{0.0f}, pendingAngularVelocity{0.0f};
    bool hasKinematicTarget = false;
    Pose kinematicTarget;

    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> emptyShape;
    std::vector<Collider*> colliders;                              // compound children in order
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;  // detached, freed at rebuild
    std::vector<PhysicsWheel*> wheels;
    bool shapeDirty = true;
    bool directShape = false;  // the body uses its one collider's shape, not the compound
    bool sprungDirty = true;
    bool inWorld = false;
    unsigned writtenVersion = 0;  // transform version right after the last write-back

    // Interpolation: the last two simulated object poses.
    Pose previous, current;
    bool interpolatedWrite = false;

    // Velocities just before the solver ran, for collision events.
    Vec3 preSolveVelocity{0.0f}, preSolveAngularVelocity{0.0f};
};

struct ColliderState {
    explicit ColliderState(Collider& owner);
    ~ColliderState();

    Collider& owner;
    PhysicsWorld* world = nullptr;
    ObjectLink link;
    bool trigger = false;
    bool isMover = false;
    SurfaceMaterial material;
    bool shapeDirty = true;
    bool assigned = false;           // placed in the world (as static object or compound child)
    RigidBody* body = nullptr;       // compound owner; null for static geometry and triggers
    RigidBody* eventBody = nullptr;  // a trigger's body, whose object also gets its events
    int childIndex = -1;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionShape> meshShapeHolder;  // keeps a hull or mesh shape's parts
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::vector<float> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btCollisionObject> object;  // own object: static geometry, triggers, movers
    Vec3 builtScale{1.0f};
    Vec3 unitInertia{0.1f};  // inertia per kilogram about the shape's own axes, m^2
    float volume = 0.0f;     // m^3
    Pose localShapePose;     // shape relative to the collider's object (the centre offset)
    Pose childPose;          // compound children: object relative to the body's object
    unsigned writtenVersion = ~0u;
    int rayEntry = -1;  // own object: its entry in the world's StaticRayIndex, or RIDER
};

struct WheelState {
    explicit WheelState(PhysicsWheel& owner) : owner(owner) {}
    PhysicsWheel& owner;
    PhysicsWorld* world = nullptr;
    RigidBody* body = nullptr;

    float omega = 0.0f;      // rad/s
    float spinAngle = 0.0f;  // rad, [0, 2pi)
    float sprungMass = 0.0f;
    float extension = 0.0f;  // m below the anchor
    bool grounded = false;
    WheelHit hit;
    Vec3 anchorInBody{0.0f};  // object frame of the body, for the mass shares
    // Holding at standstill: how far the contact drifted from where it came to rest, m.
    bool staticAnchorValid = false;
    float driftSide = 0.0f, driftForward = 0.0f;
};

struct JointState;
struct MoverState;

// A pair of touching objects remembered between steps.
struct TouchPair {
    const btCollisionObject* a = nullptr;
    const btCollisionObject* b = nullptr;
    Ref<Collider> colliderA, colliderB;  // triggers: the two colliders of the enter event
    bool seen = false;
};

// The static own objects (ground, walls, static triggers) bucketed on a grid of square cells
// in the ground plane, for ray tests. Bullet's broadphase tree does poorly on a world of a few
// hundred boxes among a handful spanning most of it (ground field, ring roads, terrain): every
// node near its root overlaps every ray. Short rays (wheels, look-ahead rays) look up the cells
// their bounds cover instead; objects added or moved since the last build wait in a short list
// that is searched in full until the next build. Triggers that ride on a body (the body's
// event receivers) move with it and stay out of the cells: they are searched with the bodies,
// one by one by their bounds.
struct StaticRayIndex {
    struct Entry {
        ColliderState* collider = nullptr;  // null once removed
        const btCollisionObject* object = nullptr;
        Vec3 lo{0.0f}, hi{0.0f};  // the broadphase bounds when entered, m
    };
    std::vector<Entry> entries;
    std::vector<int> loose;        // entries not in the cells yet
    std::vector<int> cellStart;    // nx * nz + 1 offsets into cellEntries
    std::vector<int> cellEntries;  // entry indices, cell after cell
    std::vector<unsigned> seen;    // per entry: the last query that tested it
    unsigned query = 0;
    int removed = 0;  // dead entries since the last build
    bool built = false;
    float cellSize = 1.0f;       // m
    float x0 = 0.0f, z0 = 0.0f;  // m, the grid's corner
    int nx = 0, nz = 0;
    std::vector<ColliderState*> riders;
    // The proxies of everything else in the world (bodies, movers, riders).
    std::vector<const btBroadphaseProxy*> moving;
    bool movingValid = false;  // cleared by every object entering or leaving the world

    static constexpr int RIDER = -2;  // ColliderState::rayEntry of a rider
    static constexpr int MAX_LOOSE = 16;
    static constexpr int MAX_RAY_CELLS = 64;  // longer rays search Bullet's whole tree

    void Add(ColliderState& collider);
    void Remove(ColliderState& collider);
    void Moved(ColliderState& collider);
    void Clear();
};

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& owner);
    ~Impl();

    PhysicsWorld& owner;
    Engine& engine;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    long long steps = 0;

    std::vector<RigidBody*> bodies;
    std::vector<Collider*> colliders;  // everything but movers
    std::vector<PhysicsWheel*> wheels;
    std::vector<CharacterMover*> movers;
    std::vector<JointState*> joints;
    bool structureDirty = true;

    StaticRayIndex staticRays;
    std::vector<TouchPair> touching;  // sorted by (a, b)
    std::vector<TouchPair> triggerPairs;

    // Brings the Bullet world in line with the registered components (shapes, compounds,
    // bodies, joints); cheap when nothing changed.
    void Flush();
    // Takes objects waiting for destruction out of the world.
    void PruneLeaving();
    void AssignColliders();
    void RebuildBody(RigidBodyState& body);
    void AddBodyToWorld(RigidBodyState& body);
    void RemoveBodyFromWorld(RigidBodyState& body);
    void PlaceOwnObject(ColliderState& collider);
    void RemoveOwnObject(ColliderState& collider);
    void DetachCollider(ColliderState& collider);
    void SyncFromTransforms(float dt);
    void WriteBackPoses(bool lastStepOfFrame, float alpha);
    void ApplyDragAndLimits(float dt);
    void DispatchEvents();
    void ForgetObject(const btCollisionObject* object);

    // Registration from components.
    void AddBody(RigidBody& body);
    void RemoveBody(RigidBody& body);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void AddWheel(PhysicsWheel& wheel);
    void RemoveWheel(PhysicsWheel& wheel);
    void AddMover(CharacterMover& mover);
    void RemoveMover(CharacterMover& mover);
    void AddJoint(JointState& joint);
    void RemoveJoint(JointState& joint);
};

// Shape building (Collider.cpp): (re)creates state.shape for the collider's current settings and
// its object's scale, and state.localShapePose.
void BuildColliderShape(ColliderState& state);

// A ray from `from` to `to` against the world's objects that `accept` lets through (context is
// handed to it). Boxes and spheres are intersected exactly; other shapes go through Bullet.
// Shapes that contain the start are not reported. The nearest hit wins.
struct RayResult {
    const btCollisionObject* object = nullptr;
    int childIndex = -1;    // compound child, or -1
    float fraction = 1.0f;  // along the ray, 0..1
    Vec3 point{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
};
using RayFilter = bool (*)(const btCollisionObject* object, const void* context);
bool CastRay(PhysicsWorld::Impl& world, const Vec3& from, const Vec3& to, int filterMask, RayFilter accept,
             const void* context, RayResult& result);

// Slope of a friction curve (grip per unit slip) at a slip, >= 0 on the rising piece
// (FrictionCurve.cpp).
float FrictionSlope(const FrictionCurve& curve, float slip);

// Wheels (PhysicsWheel.cpp): recomputes the mass shares of a body's wheels, then steps them.
void ComputeSprungMasses(RigidBodyState& body);
void StepWheels(PhysicsWorld::Impl& world, RigidBodyState& body, float dt);

// Joints (Joints.cpp), once per step before the world steps.
void CreateJoint(PhysicsWorld::Impl& world, JointState& joint);
void DestroyJoint(PhysicsWorld::Impl& world, JointState& joint);
void StepJoint(PhysicsWorld::Impl& world, JointState& joint, float dt);
bool JointNeedsCreate(const JointState& joint);
// Takes apart the joints on a body whose solver body is being rebuilt; they form again at the
// next flush from the frames they keep in their objects' frames.
void DropJointsOf(PhysicsWorld::Impl& world, const RigidBody& body);

// Movers (CharacterMover.cpp).
void SyncMover(PhysicsWorld::Impl& world, CharacterMover& mover);

}  // namespace eng
