#pragma once
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// The kind of device the player used last: a key, a controller's button or stick, or a finger.
// The mouse is none of them: it clicks the interface whatever the player drives with.
enum class InputDevice { None, Keyboard, Controller, Touch };

// One finger on the screen; positions in window pixels, origin bottom left, y up.
struct Touch {
    int fingerId = 0;
    Vec2 position{0.0f};
    Vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

// Keyboard, mouse, touches, accelerometer and game controller, sampled once per frame. Hosts
// (the window, the automation script, tests) feed device events at any time; they take effect
// at the start of the next frame, so every reader in a frame sees the same state.
// Key names are lower case: "w", "a", "s", "d", "up", "down", "left", "right", "space",
// "left shift", "right shift", "left ctrl", "return", "escape", "tab", "backspace", "f1".."f12",
// "0".."9". Mouse buttons are not keys: use the mouse calls.
class Input : public EngineModule {
  public:
    explicit Input(Engine& engine) : engine_(engine) {}
    void BeginFrame() override;

    bool GetKey(const std::string& name) const;
    bool GetKeyDown(const std::string& name) const;
    bool GetKeyUp(const std::string& name) const;
    bool anyKey() const { return !held_.empty(); }

    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vec2 mousePosition() const { return mousePosition_; }
    bool mousePresent = true;

    // "Horizontal" and "Vertical" (keys and the controller's left stick, smoothed),
    // "Mouse X" and "Mouse Y" (mouse movement this frame; a 10-pixel move reads 1),
    // "Mouse ScrollWheel" (0.1 per wheel notch this frame).
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;

    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }
    const std::vector<Touch>& touches() const { return touches_; }
    bool touchSupported = false;
    // Mouse presses count as finger 0 when no real touch screen is present (desktop testing).
    bool simulateTouchWithMouse = false;

    // Gravity in units of g, device coordinates (x right, y up, z out of the screen).
    Vec3 acceleration() const { return acceleration_; }
    // A real tilt sensor feeds acceleration(); without one the host makes it up from the
    // steering keys.
    bool accelerometerPresent = false;

    // The device of the latest press (a key other than Escape and the function keys, a
    // controller button, a stick pushed past half way, a finger down), and a count of such
    // presses, so a reader can tell that one happened since it last looked.
    InputDevice lastDevice() const { return lastDevice_; }
    long deviceUses() const { return deviceUses_; }
    // Whether that press was one of the steering keys (A, D, Left, Right).
    bool lastDeviceIsSteeringKey() const;

    // Game controller (stick axes -1..1, buttons by name: "a", "b", "x", "y", "leftshoulder",
    // "rightshoulder", "start", "back", "dpup", ...; triggers 0..1).
    float ControllerAxis(const std::string& name) const;
    bool ControllerButton(const std::string& name) const;
    bool ControllerButtonDown(const std::string& name) const;
    bool controllerConnected = false;

    // Feeding -----------------------------------------------------------------------------
    void SetKey(const std::string& name, bool down);
    void SetMouseButton(int button, bool down);
    void SetMousePosition(const Vec2& position);
    void AddMouseDelta(const Vec2& delta);
    void AddScroll(float notches);
    void TouchDown(int fingerId, const Vec2& position);
    void TouchMove(int fingerId, const Vec2& position);
    void TouchUp(int fingerId, const Vec2& position);
    void SetAcceleration(const Vec3& g) { acceleration_ = g; }
    void SetControllerAxis(const std::string& name, float value);
    void SetControllerButton(const std::string& name, bool down);
    // Drops everything held (focus lost): keys, buttons, touches.
    void ReleaseAll();

    // Axis smoothing, in units per second.
    float axisSensitivity = 3.0f;
    float axisGravity = 3.0f;

  private:
    struct TouchEvent {
        enum Kind { Down, Move, Up } kind;
        int id;
        Vec2 pos;
    };
    float RawKeyAxis(const std::string& name) const;

    Engine& engine_;
    std::set<std::string> held_, pendingDown_, pendingUp_, down_, up_;
    std::set<std::string> pendingHeld_;
    bool mouseHeld_[3] = {false, false, false};
    bool pendingMouseHeld_[3] = {false, false, false};
    bool mouseDown_[3] = {false, false, false}, mouseUp_[3] = {false, false, false};
    bool pendingMouseDown_[3] = {false, false, false}, pendingMouseUp_[3] = {false, false, false};
    Vec2 mousePosition_{0.0f}, pendingMousePosition_{0.0f};
    Vec2 mouseDelta_{0.0f}, pendingMouseDelta_{0.0f};
    float scroll_ = 0.0f, pendingScroll_ = 0.0f;
    std::vector<Touch> touches_;
    std::vector<TouchEvent> pendingTouches_;
    Vec3 acceleration_{0.0f, -1.0f, 0.0f};
    std::unordered_map<std::string, float> controllerAxes_;
    std::set<std::string> controllerHeld_, controllerDown_, pendingControllerDown_;
    float horizontal_ = 0.0f, vertical_ = 0.0f;
    InputDevice lastDevice_ = InputDevice::None;
    std::string lastKey_;
    long deviceUses_ = 0;
    void Used(InputDevice device, const std::string& key = "");
};

}  // namespace eng
