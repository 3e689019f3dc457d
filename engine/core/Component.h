#pragma once
#include <functional>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace eng {

class Engine;
class SceneObject;
class Transform;
class Collider;
struct Collision;

// Base of every game and engine component. The host calls the hooks in this order each frame:
// OnStart (once, before the first frame), physics steps (OnPhysicsStep, then the wheels and
// the physics world, then collision and trigger events), OnFrame, routines and delayed calls,
// the animation pass (figures posed, root motion, inverse kinematics), OnLateFrame, rendering,
// OnGui. OnCreate runs once when the object first becomes active;
// OnDestroy runs last. Disabled components and inactive objects get no per-frame hooks.
class Component : public Tracked {
  public:
    Component() = default;
    ~Component() override;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsLive() const;

    template <class T>
    T* GetComponent() const;

    // A value of this component that widget layout or hit testing reads has changed: one that
    // can move or hide a hit widget, or one that can make a widget hittable (see
    // SceneObject::WatchLayout).
    void LayoutChanged() const;
    void TargetsMayChange() const;

    // Runs the routine at once up to its first co_await; it then resumes each frame after
    // OnFrame until it returns. It stops when this component is destroyed or its object is
    // deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();
    // Calls fn after delay seconds of scaled time.
    RoutineHandle Invoke(std::function<void()> fn, float delay);
    // Calls fn after delay, then every rate seconds.
    RoutineHandle CallRepeating(std::function<void()> fn, float delay, float rate);
    void CancelCalls();
    bool HasPendingCalls() const;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    // Per-step and per-frame hooks are opt-in: the base versions tell the engine that this
    // component does not use them, and it stops calling them.
    virtual void OnPhysicsStep() { hookUnused_ |= kPhysicsHook; }
    virtual void OnFrame() { hookUnused_ |= kFrameHook; }
    virtual void OnLateFrame() { hookUnused_ |= kLateHook; }
    virtual void OnGui() { hookUnused_ |= kGuiHook; }
    virtual void OnDestroy() {}
    virtual void OnCollision(const Collision& collision) {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}

    static constexpr unsigned kPhysicsHook = 1, kFrameHook = 2, kLateHook = 4, kGuiHook = 8;
    unsigned hookUnused() const { return hookUnused_; }
    long long creationIndex() const { return creationIndex_; }
    bool created() const { return created_; }
    bool started() const { return started_; }
    bool destroyed() const { return destroyed_; }

  private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
    bool destroyed_ = false;
    unsigned hookUnused_ = 0;
    long long creationIndex_ = 0;
};

}  // namespace eng
