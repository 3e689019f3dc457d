#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/Log.h"

namespace eng {

// What a suspended routine waits for.
struct WaitSpec {
    enum class Kind { NextFrame, ScaledTime, RealTime, Until };
    Kind kind = Kind::NextFrame;
    double until = 0.0;  // clock value at which it resumes (scaled or real time)
    std::function<bool()> predicate;
};

struct RoutineState {
    bool done = false;
    bool stopped = false;
    bool isInvoke = false;
};

// Owner-side handle of a running routine; Done() once it finished or was stopped.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool Done() const { return !state_ || state_->done || state_->stopped; }
    bool Valid() const { return state_ != nullptr; }
    void Stop() {
        if (state_) state_->stopped = true;
    }
    const std::shared_ptr<RoutineState>& State() const { return state_; }

  private:
    std::shared_ptr<RoutineState> state_;
};

// A resumable routine: a C++20 coroutine started with Component::StartRoutine. It runs at once
// up to its first co_await and then resumes in the routine phase of later frames.
class Routine {
  public:
    struct promise_type {
        WaitSpec wait;
        std::exception_ptr error;
        // The stack where the routine failed (its own frame and what resumed it).
        std::string errorTrace;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {
            error = std::current_exception();
            errorTrace = Log::CaptureStackTrace();
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Awaitables. Each records its wait in the promise and suspends; the scheduler resumes it.
struct WaitAwaitable {
    WaitSpec spec;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = spec; }
    void await_resume() const noexcept {}
};

// Waits the given seconds of scaled game time (affected by the time scale).
WaitAwaitable Wait(float seconds);
// Waits the given seconds of real time, unaffected by the time scale.
WaitAwaitable WaitRealtime(float seconds);
WaitAwaitable NextFrame();
WaitAwaitable WaitUntil(std::function<bool()> predicate);
WaitAwaitable WaitWhile(std::function<bool()> predicate);

// GCC 12 destroys a lambda written inside a co_await expression twice: whatever it captured is
// released once too often (a shared_ptr frees its object while the wait still holds it). So a
// predicate is named first and then awaited:
//     auto finished = [request] { return request->done(); };
//     co_await WaitUntil(finished);
template <class F>
requires(!std::is_lvalue_reference_v<F> &&
         !std::is_same_v<std::remove_cvref_t<F>, std::function<bool()>>) WaitAwaitable WaitUntil(F&&) {
    static_assert(sizeof(F) == 0, "name the predicate before awaiting it (see Routine.h)");
    return {};
}
template <class F>
requires(!std::is_lvalue_reference_v<F> &&
         !std::is_same_v<std::remove_cvref_t<F>, std::function<bool()>>) WaitAwaitable WaitWhile(F&&) {
    static_assert(sizeof(F) == 0, "name the predicate before awaiting it (see Routine.h)");
    return {};
}

}  // namespace eng
