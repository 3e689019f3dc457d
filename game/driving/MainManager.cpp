#include "game/driving/MainManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "game/vehicle/VehicleController.h"

namespace game {

namespace {

// Axis rate of the bus, units per second: a held control reaches full travel in 0.25 s.
constexpr float AXIS_RATE = 4.0f;

enum class CommandKind { Set, Clear, Toggle };

struct Command {
    const char* text;
    bool MainManager::*flag;
    CommandKind kind;
};

constexpr Command AXIS_COMMANDS[] = {
    {"Gas Active", &MainManager::gas, CommandKind::Set},
    {"Gas Inactive", &MainManager::gas, CommandKind::Clear},
    {"Reverse Active", &MainManager::reverse, CommandKind::Set},
    {"Reverse Inactive", &MainManager::reverse, CommandKind::Clear},
    {"Left Active", &MainManager::left, CommandKind::Set},
    {"Left Inactive", &MainManager::left, CommandKind::Clear},
    {"Right Active", &MainManager::right, CommandKind::Set},
    {"Right Inactive", &MainManager::right, CommandKind::Clear},
};

constexpr Command KEY_COMMANDS[] = {
    {"Brake Active", &MainManager::brake, CommandKind::Set},
    {"Brake Inactive", &MainManager::brake, CommandKind::Clear},
    {"Handbrake Active", &MainManager::handbrake, CommandKind::Set},
    {"Handbrake Inactive", &MainManager::handbrake, CommandKind::Clear},
    {"Burnout Active", &MainManager::burnout, CommandKind::Set},
    {"Burnout Inactive", &MainManager::burnout, CommandKind::Clear},
    {"Boost Active", &MainManager::boost, CommandKind::Set},
    {"Boost Inactive", &MainManager::boost, CommandKind::Clear},
    {"Run Active", &MainManager::run, CommandKind::Set},
    {"Run Inactive", &MainManager::run, CommandKind::Clear},
    {"Crouch Active", &MainManager::crouch, CommandKind::Set},
    {"Crouch Inactive", &MainManager::crouch, CommandKind::Clear},
    {"Jump Active", &MainManager::jump, CommandKind::Set},
    {"Jump Inactive", &MainManager::jump, CommandKind::Clear},
};

constexpr Command INQUIRY_COMMANDS[] = {
    {"Camera", &MainManager::kamera, CommandKind::Set},
    {"Reset", &MainManager::reset, CommandKind::Set},
    {"Ignition", &MainManager::ignition, CommandKind::Set},
    {"Lights", &MainManager::lights, CommandKind::Toggle},
    {"Slowy", &MainManager::slowy, CommandKind::Toggle},
    {"Boost", &MainManager::boost, CommandKind::Toggle},
    {"ShiftUp", &MainManager::shiftUp, CommandKind::Toggle},
    {"ShiftDown", &MainManager::shiftDown, CommandKind::Toggle},
    {"Left", &MainManager::leftindicator, CommandKind::Toggle},
    {"Right", &MainManager::rightindicator, CommandKind::Toggle},
    {"Middle", &MainManager::middleindicator, CommandKind::Toggle},
};

template <size_t N>
void RunCommand(MainManager& m, const Command (&table)[N], const std::string& text) {
    for (const Command& c : table) {
        if (text != c.text) continue;
        bool& flag = m.*(c.flag);
        switch (c.kind) {
            case CommandKind::Set: flag = true; break;
            case CommandKind::Clear: flag = false; break;
            case CommandKind::Toggle: flag = !flag; break;
        }
    }
}

// The six driver aids in the tuning panel's order.
struct AidSwitch {
    const char* key;
    bool VehicleController::*flag;
};
constexpr AidSwitch AID_SWITCHES[] = {
    {"setAntiLockBrake", &VehicleController::setAntiLockBrake},
    {"setElectronicStability", &VehicleController::setElectronicStability},
    {"setSteerHelper", &VehicleController::setSteerHelper},
    {"setTractionHelper", &VehicleController::setTractionHelper},
    {"setDriftHelper", &VehicleController::setDriftHelper},
    {"setTurnHelper", &VehicleController::setTurnHelper},
};

}  // namespace

void MainManager::GetAxis(const std::string& axisName) { RunCommand(*this, AXIS_COMMANDS, axisName); }

void MainManager::GetKey(const std::string& keyName) { RunCommand(*this, KEY_COMMANDS, keyName); }

void MainManager::GeyKeyInquiry(const std::string& inquiryKeyName) {
    RunCommand(*this, INQUIRY_COMMANDS, inquiryKeyName);
}

void MainManager::ResetControls() {
    burnout = boost = gas = reverse = left = right = handbrake = brake = false;
}

void MainManager::WheelSystem(const std::string& key) {
    // The panel-facing keys ("transferData", "callingData") move values between the car and the
    // tuning widgets; without the widgets in the scene there is nothing to move.
    eng::SceneObject* player = engine().FindWithTag("Player");
    VehicleController* car = player ? player->GetComponent<VehicleController>() : nullptr;
    if (!car) return;
    for (const AidSwitch& s : AID_SWITCHES) {
        if (key == s.key) car->*(s.flag) = !(car->*(s.flag));
    }
}

void MainManager::OnPhysicsStep() { SmoothControlAxes(engine().time.deltaTime); }

void MainManager::SmoothControlAxes(float dt) {
    float verticalTarget = gas ? 1.0f : (reverse ? -1.0f : 0.0f);
    float horizontalTarget = left ? -1.0f : (right ? 1.0f : 0.0f);
    vertical = eng::Mathf::MoveTowards(vertical, verticalTarget, AXIS_RATE * dt);
    horizontal = eng::Mathf::MoveTowards(horizontal, horizontalTarget, AXIS_RATE * dt);
}

}  // namespace game
