#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class SteeringWheel;

// The driving scene's manager. This part of it is the virtual control bus: on-screen controls
// send short command texts, the manager keeps one flag per command and smooths the direction
// flags into two axes, and the car, cameras and characters poll those public fields.
class MainManager : public eng::Component {
public:
    // Control scheme: 0 buttons, 1 steering wheel, 2 automatic, 3 accelerometer.
    enum class ControllerType { Buttons, Steering, Automatic, Accelerometer };

    int ControllerChoise = 0;
    eng::Ref<SteeringWheel> steeringWheel;
    float vertical = 0.0f;    // smoothed throttle axis, -1..1
    float horizontal = 0.0f;  // smoothed steering axis, -1..1
    bool mobileController = true;  // on-screen controls; false reads the keyboard
    bool isReverse = false;        // the gear lever is in reverse
    bool isHuman = false;          // the player is on foot
    bool jump = false, crouch = false, run = false;
    bool walk = false;  // read by the on-foot character; no command sets it
    bool gas = false, reverse = false, left = false, right = false, handbrake = false, brake = false;
    bool shiftUp = false, shiftDown = false, burnout = false;
    bool pause = false;
    bool kamera = false;  // request to switch to the next camera
    bool reset = false, lights = false, ignition = false, slowy = false, boost = false;
    bool leftindicator = false, rightindicator = false, middleindicator = false;

    // Hold pairs for the axes: "Gas Active" / "Gas Inactive", "Reverse ...", "Left ...",
    // "Right ...". A text that matches none changes nothing.
    void GetAxis(const std::string& axisName);
    // Hold pairs for the keys: "Brake", "Handbrake", "Burnout", "Boost", "Run", "Crouch", "Jump",
    // each with " Active" / " Inactive".
    void GetKey(const std::string& keyName);
    // One-shot requests ("Camera", "Reset", "Ignition") and toggles ("Lights", "Slowy", "Boost",
    // "ShiftUp", "ShiftDown", "Left", "Right", "Middle").
    void GeyKeyInquiry(const std::string& inquiryKeyName);
    // Releases every driving hold flag (the screen is taken over by a pause or a break).
    void ResetControls();
    // Moves the driver-aid settings between the tuning panel and the car: "transferData",
    // "callingData", or one of the six aid switch names ("setAntiLockBrake" ...), which invert
    // that switch on the car.
    void WheelSystem(const std::string& key);

    void OnPhysicsStep() override;

private:
    // Moves both axes toward the held direction flags by at most 4 per second.
    void SmoothControlAxes(float dt);
};

}  // namespace game
