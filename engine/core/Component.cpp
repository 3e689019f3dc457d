/*
 * Ties a component to the object that holds it and to the engine. Pose and engine lookups go
 * through object_, and routines and delayed calls are handed to the engine with this component as
 * their owner. SetEnabled decides which enable hook must run at once.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"

namespace eng {

Component::~Component() = default;

Transform& Component::transform() const {
    return object_->transform();
}
Engine& Component::engine() const {
    return object_->engine();
}

bool Component::IsLive() const {
    return enabled_ && !destroyed_ && object_ && object_->IsActiveInTree();
}

void Component::LayoutChanged() const {
    if (object_) object_->LayoutChanged();
}

void Component::TargetsMayChange() const {
    if (object_) object_->TargetsMayChange();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (enabled) {
        TargetsMayChange();
    } else {
        LayoutChanged();
    }
    // On an inactive object just the flag changes; ComponentActivated reads it when the object is
    // switched on.
    if (!object_ || !object_->IsActiveInTree() || destroyed_) return;
    if (enabled) {
        engine().ComponentActivated(*this);
    } else if (enabledCalled_) {
        // Cleared first, so that an OnDisable which enables the component again still gets its
        // OnEnable.
        enabledCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return engine().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    handle.Stop();
}

void Component::StopAllRoutines() {
    engine().StopRoutines(*this, false);
}

namespace {
Routine InvokeAfter(std::function<void()> fn, float delay) {
    co_await Wait(delay);
    fn();
}
Routine InvokeEvery(std::function<void()> fn, float delay, float rate) {
    co_await Wait(delay);
    for (;;) {
        fn();
        if (rate <= 0.0f) {
            co_await NextFrame();
        } else {
            co_await Wait(rate);
        }
    }
}
}  // namespace

RoutineHandle Component::Invoke(std::function<void()> fn, float delay) {
    return engine().StartRoutine(*this, InvokeAfter(std::move(fn), delay), true);
}

RoutineHandle Component::CallRepeating(std::function<void()> fn, float delay, float rate) {
    return engine().StartRoutine(*this, InvokeEvery(std::move(fn), delay, rate), true);
}

void Component::CancelCalls() {
    engine().StopRoutines(*this, true);
}

bool Component::HasPendingCalls() const {
    return engine().HasInvokes(*this);
}

}  // namespace eng
