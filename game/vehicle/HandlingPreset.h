#pragma once

namespace game {

// The fixed values one handling preset writes into the car when it is applied. Steering limits
// in degrees, steering rates per second, friction values dimensionless.
struct HandlingPreset {
    // Steering and body.
    float steeringAngleStart;
    float steeringLock;
    float steeringSensitivity;
    float minSteerSpeed;
    float maxSteerSpeed;
    bool driftCamera;
    float angularDrag;
    float wheelStiffness;
    // Driver aids: switch and strength of each.
    bool setDriftHelper;
    float driftHelper;
    bool setAntiLockBrake;
    float antiLockBrake;
    bool setElectronicStability;
    float electronicStability;
    bool setSteerHelper;
    float steerHelper;
    bool setTractionHelper;
    float tractionHelper;
    bool setTurnHelper;
    float turnHelper;
    // Friction curves; the remaining curve values are the same for every preset.
    float forwardExtremumSlip;
    float forwardAsymptoteValue;
    float forwardStiffness;
    float sidewaysExtremumSlip;
};

inline constexpr int HANDLING_PRESET_COUNT = 8;

// The preset with the given handling-preset number (0 Simulator ... 7 Default); nullptr outside
// 0..7, which applies nothing.
const HandlingPreset* FindHandlingPreset(int controllerType);

}  // namespace game
