/*
 * Gathers device events as they arrive and turns them into one steady picture of the input per
 * frame. Keys, mouse and touches collect in pending members, and BeginFrame moves them into the
 * members the getters read, so an event fed during a frame shows up in the next one. Controller
 * axes and held buttons skip that step and change as soon as they are fed; just their down edges
 * wait. Touches go through a queue replayed in order, because a finger's phase depends on the
 * sequence of its events. Presses also update a record of the device last used.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace eng {

void Input::Used(InputDevice device, const std::string& key) {
    lastDevice_ = device;
    lastKey_ = key;
    ++deviceUses_;
}

bool Input::lastDeviceIsSteeringKey() const {
    return lastDevice_ == InputDevice::Keyboard &&
           (lastKey_ == "a" || lastKey_ == "d" || lastKey_ == "left" || lastKey_ == "right");
}

// Acts on changes against pendingHeld_, so key repeat from the system adds no second down edge. A
// tap that starts and ends between two frames lands in both edge sets but not in held_: GetKeyDown
// and GetKeyUp are true in that frame while GetKey is false.
void Input::SetKey(const std::string& name, bool down) {
    bool wasHeld = pendingHeld_.count(name) != 0;
    if (down && !wasHeld) {
        pendingHeld_.insert(name);
        pendingDown_.insert(name);
        // Pausing, screenshots and the console say nothing about how the player drives.
        const bool functionKey =
            name.size() >= 2 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1]));
        if (name != "escape" && !functionKey) Used(InputDevice::Keyboard, name);
    } else if (!down && wasHeld) {
        pendingHeld_.erase(name);
        pendingUp_.insert(name);
    }
}

// Edges come from comparing with the pending state, so the held flag must be written after both
// tests. The simulated touch is sent without such a test; BeginFrame drops a Down for a finger
// already present and an Up for one that is not.
void Input::SetMouseButton(int b, bool down) {
    if (b < 0 || b > 2) return;
    if (down && !pendingMouseHeld_[b]) pendingMouseDown_[b] = true;
    if (!down && pendingMouseHeld_[b]) pendingMouseUp_[b] = true;
    pendingMouseHeld_[b] = down;
    if (simulateTouchWithMouse && b == 0) {
        if (down) {
            TouchDown(0, pendingMousePosition_);
        } else {
            TouchUp(0, pendingMousePosition_);
        }
    }
}

void Input::SetMousePosition(const Vec2& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    // Movement adds up over all positions fed since the last frame and must be taken before the
    // old position is overwritten.
    pendingMouseDelta_ += p - pendingMousePosition_;
    pendingMousePosition_ = p;
    if (simulateTouchWithMouse && pendingMouseHeld_[0]) TouchMove(0, p);
}

void Input::AddMouseDelta(const Vec2& d) {
    pendingMouseDelta_ += d;
}
void Input::AddScroll(float notches) {
    pendingScroll_ += notches;
}

void Input::TouchDown(int id, const Vec2& p) {
    pendingTouches_.push_back({TouchEvent::Down, id, p});
    Used(InputDevice::Touch);
}
void Input::TouchMove(int id, const Vec2& p) {
    pendingTouches_.push_back({TouchEvent::Move, id, p});
}
void Input::TouchUp(int id, const Vec2& p) {
    pendingTouches_.push_back({TouchEvent::Up, id, p});
}

void Input::SetControllerAxis(const std::string& name, float value) {
    // NaN would pass through std::clamp, so a non-finite value counts as a centred stick.
    const float v = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    float& held = controllerAxes_[name];
    // Counts as a use only when the axis crosses half way: 0.4 to 0.6 counts, 0.6 to 0.9 does not,
    // so a stick held over does not add a use with every event.
    if (std::fabs(v) > 0.5f && std::fabs(held) <= 0.5f) Used(InputDevice::Controller);
    held = v;
}

void Input::SetControllerButton(const std::string& name, bool down) {
    if (down && !controllerHeld_.count(name)) {
        pendingControllerDown_.insert(name);
        Used(InputDevice::Controller);
    }
    if (down) {
        controllerHeld_.insert(name);
    } else {
        controllerHeld_.erase(name);
    }
}

void Input::ReleaseAll() {
    // Walks a copy, since SetKey erases from pendingHeld_ and would invalidate the loop's
    // iterator.
    for (const auto& k : std::set<std::string>(pendingHeld_)) SetKey(k, false);
    for (int b = 0; b < 3; ++b) SetMouseButton(b, false);
    // Only queues the ends; touches_ itself changes in BeginFrame, so readers still get to see
    // each finger in its Ended phase.
    for (auto& t : touches_) TouchUp(t.fingerId, t.position);
    controllerHeld_.clear();
    controllerAxes_.clear();
}

void Input::BeginFrame() {
    // The swap hands over the new edges and leaves last frame's in the pending set, so the clear
    // must follow or they would fire again.
    down_.swap(pendingDown_);
    pendingDown_.clear();
    up_.swap(pendingUp_);
    pendingUp_.clear();
    held_ = pendingHeld_;
    for (int b = 0; b < 3; ++b) {
        mouseDown_[b] = pendingMouseDown_[b];
        mouseUp_[b] = pendingMouseUp_[b];
        pendingMouseDown_[b] = pendingMouseUp_[b] = false;
        mouseHeld_[b] = pendingMouseHeld_[b];
    }
    mouseDelta_ = pendingMouseDelta_;
    pendingMouseDelta_ = Vec2(0.0f);
    mousePosition_ = pendingMousePosition_;
    scroll_ = pendingScroll_;
    pendingScroll_ = 0.0f;
    controllerDown_.swap(pendingControllerDown_);
    pendingControllerDown_.clear();

    // Touches: last frame's ended fingers leave; the rest start as stationary.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    // Deltas restart at zero here because the moves replayed below add to them.
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0.0f);
    }
    std::vector<TouchEvent> deferred;
    for (const TouchEvent& e : pendingTouches_) {
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const Touch& t) { return t.fingerId == e.id; });
        switch (e.kind) {
            case TouchEvent::Down:
                // A new finger starts with a zero delta, as it has no earlier position to measure
                // from.
                if (it == touches_.end()) touches_.push_back({e.id, e.pos, Vec2(0.0f), TouchPhase::Began});
                break;
            case TouchEvent::Move:
                if (it != touches_.end()) {
                    if (it->phase == TouchPhase::Ended) break;
                    // Several moves in one frame sum up: x going 10, 12, 15 gives a delta of 5.
                    it->deltaPosition += e.pos - it->position;
                    it->position = e.pos;
                    // Began outranks Moved; otherwise a finger that lands and moves between two
                    // frames would never be seen starting.
                    if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
                }
                break;
            case TouchEvent::Up:
                if (it != touches_.end()) {
                    // A finger must be seen down for one frame before it is seen ending.
                    if (it->phase == TouchPhase::Began) {
                        // For a quick tap with Down and Up in one batch, the finger is Began this
                        // frame, Ended in the next and gone in the one after.
                        deferred.push_back(e);
                    } else {
                        it->deltaPosition += e.pos - it->position;
                        it->position = e.pos;
                        it->phase = TouchPhase::Ended;
                    }
                }
                break;
        }
    }
    // Held-back ends become the start of the next queue, ahead of any event fed from now on.
    pendingTouches_.swap(deferred);

    // Smoothed axes: move toward the raw value, snapping through zero on reversal.
    float dt = engine_.time.unscaledFrameTime;
    auto smooth = [&](float current, float target) {
        // On reversal at the default rate of 3 per second and a 0.1 s frame, 0.6 with target -1
        // drops to 0 and then reaches -0.3 in the same frame.
        if (target != 0.0f && current != 0.0f && (target > 0.0f) != (current > 0.0f)) current = 0.0f;
        float rate = target == 0.0f ? axisGravity : axisSensitivity;
        return math::MoveTowards(current, target, rate * dt);
    };
    // Must come after held_ has been refreshed, since RawKeyAxis reads it.
    horizontal_ = smooth(horizontal_, RawKeyAxis("Horizontal"));
    vertical_ = smooth(vertical_, RawKeyAxis("Vertical"));
}

// Opposite keys cancel to 0, and two keys for the same direction still give 1.
float Input::RawKeyAxis(const std::string& name) const {
    float v = 0.0f;
    if (name == "Horizontal") {
        if (held_.count("d") || held_.count("right")) v += 1.0f;
        if (held_.count("a") || held_.count("left")) v -= 1.0f;
    } else if (name == "Vertical") {
        if (held_.count("w") || held_.count("up")) v += 1.0f;
        if (held_.count("s") || held_.count("down")) v -= 1.0f;
    }
    return v;
}

float Input::GetAxisRaw(const std::string& name) const {
    if (name == "Horizontal" || name == "Vertical") {
        float keys = RawKeyAxis(name);
        float stick = ControllerAxis(name == "Horizontal" ? "leftx" : "lefty");
        // The larger deflection wins and a tie goes to the keys, so the two never add up beyond 1.
        return std::fabs(stick) > std::fabs(keys) ? stick : keys;
    }
    return GetAxis(name);
}

float Input::GetAxis(const std::string& name) const {
    if (name == "Horizontal" || name == "Vertical") {
        // Only the key part is smoothed; the stick is used as it stands. Unknown axis names fall
        // through to 0.
        float keys = name == "Horizontal" ? horizontal_ : vertical_;
        float stick = ControllerAxis(name == "Horizontal" ? "leftx" : "lefty");
        return std::fabs(stick) > std::fabs(keys) ? stick : keys;
    }
    if (name == "Mouse X") return mouseDelta_.x * 0.1f;
    if (name == "Mouse Y") return mouseDelta_.y * 0.1f;
    if (name == "Mouse ScrollWheel") return scroll_ * 0.1f;
    return 0.0f;
}

bool Input::GetKey(const std::string& n) const {
    return held_.count(n) != 0;
}
bool Input::GetKeyDown(const std::string& n) const {
    return down_.count(n) != 0;
}
bool Input::GetKeyUp(const std::string& n) const {
    return up_.count(n) != 0;
}
bool Input::GetMouseButton(int b) const {
    return b >= 0 && b < 3 && mouseHeld_[b];
}
bool Input::GetMouseButtonDown(int b) const {
    return b >= 0 && b < 3 && mouseDown_[b];
}
bool Input::GetMouseButtonUp(int b) const {
    return b >= 0 && b < 3 && mouseUp_[b];
}

float Input::ControllerAxis(const std::string& name) const {
    auto it = controllerAxes_.find(name);
    if (it == controllerAxes_.end()) return 0.0f;
    // Dead zone: sticks rest a little off centre.
    return std::fabs(it->second) < 0.15f ? 0.0f : it->second;
}
bool Input::ControllerButton(const std::string& n) const {
    // Reads the live set, so this can change within a frame, unlike ControllerButtonDown.
    return controllerHeld_.count(n) != 0;
}
bool Input::ControllerButtonDown(const std::string& n) const {
    return controllerDown_.count(n) != 0;
}

}  // namespace eng
