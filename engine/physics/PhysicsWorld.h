#pragma once
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/physics/Collision.h"

namespace eng {

class Collider;
class RigidBody;
class SceneObject;

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};  // unit surface normal at the hit
    float distance = 0.0f;          // from the query origin along its direction, m
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;  // null for static geometry
    SceneObject* object() const;     // the collider's object
};

struct QueryOptions {
    bool includeTriggers = false;
    // Colliders of this body (a car's own shape) are never reported.
    const RigidBody* ignoreBody = nullptr;
};

// The physics of the running game, one per engine: engine.Module<PhysicsWorld>().
// The engine's step accumulator decides how many steps a frame runs; the world keeps none.
// Each physics step (0.02 s) runs after every component's OnPhysicsStep: the physics wheels
// act on their bodies, the world is stepped once, bodies write their poses to their objects,
// and then collision and trigger events are dispatched. Queries never report a collider whose
// shape contains the query's start.
class PhysicsWorld : public EngineModule {
  public:
    static constexpr float INFINITE_DISTANCE = std::numeric_limits<float>::infinity();

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    Engine& engine() const { return engine_; }

    // m/s^2, (0, -9.81, 0) by default.
    Vec3 gravity() const;
    void SetGravity(const Vec3& gravity);
    // Number of steps run so far.
    long long stepCount() const;

    // Nearest hit along the ray; direction need not be unit length (a zero one hits nothing).
    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                 float maxDistance = INFINITE_DISTANCE, const QueryOptions& options = {});
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = INFINITE_DISTANCE,
                 const QueryOptions& options = {});
    // Nearest hit of a sphere swept from origin along direction; hit.point is the touching
    // point, hit.distance how far the centre travelled.
    bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                    float maxDistance = INFINITE_DISTANCE, const QueryOptions& options = {});
    // Every collider that overlaps the sphere, each once.
    std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, const QueryOptions& options = {});

    void BeginFrame() override;
    // Called by the engine once per planned step (Time::physicsStepsThisFrame); the last step
    // of a frame shows interpolated poses by Time::physicsInterpolation. Called directly
    // outside a frame, it shows the simulated poses.
    void PhysicsStep(float dt) override;

    // Physics layer internals.
    struct Impl;
    Impl& impl() const { return *impl_; }

  private:
    Engine& engine_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
