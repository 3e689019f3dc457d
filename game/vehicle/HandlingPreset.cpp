#include "game/vehicle/HandlingPreset.h"

namespace game {

namespace {

// One row per preset, in the order of the handling-preset numbers.
constexpr HandlingPreset PRESETS[HANDLING_PRESET_COUNT] = {
    // angleStart lock sens minSt maxSt driftCam angDrag stiff | drift abs esp steer traction turn
    // | fwdExtSlip fwdAsymVal fwdStiff sideExtSlip
    {40, 10, 100, 1, 10, false, 0.75f, 1.75f, false, 0.25f, true, 0.5f, true, 0.5f, true, 0.5f, false,
     0.1f, false, 0.5f, 0.4f, 0.75f, 1.75f, 0.25f},  // Simulator
    {30, 10, 100, 10, 20, true, 0.75f, 1.0f, true, 0.25f, false, 0.5f, false, 0.5f, false, 0.25f, false,
     0.1f, true, 0.25f, 0.4f, 0.5f, 1.75f, 0.25f},  // Drift
    {30, 20, 100, 10, 20, true, 0.75f, 1.5f, true, 0.1f, false, 0.5f, false, 0.5f, false, 0.25f, false,
     0.1f, false, 0.25f, 0.25f, 0.75f, 1.5f, 0.35f},  // DriftVaro
    {30, 10, 100, 5, 10, false, 0.75f, 1.75f, true, 0.25f, true, 0.5f, false, 0.07f, true, 0.75f, false,
     0.1f, false, 0.75f, 0.4f, 0.5f, 1.75f, 0.2f},  // Arcade
    {30, 10, 100, 5, 10, false, 0.75f, 1.75f, true, 0.75f, false, 0.5f, false, 0.5f, false, 0.25f, false,
     0.1f, true, 0.25f, 0.4f, 0.5f, 1.75f, 0.25f},  // Fun
    {30, 7, 100, 10, 20, false, 0.75f, 1.75f, false, 0.25f, true, 0.5f, true, 0.02f, false, 0.25f, false,
     0.1f, true, 0.25f, 0.4f, 0.75f, 1.5f, 0.25f},  // Driver
    {40, 10, 100, 1, 10, false, 0.75f, 1.75f, true, 0.25f, true, 0.5f, true, 0.5f, true, 0.5f, false,
     0.1f, false, 0.5f, 0.4f, 0.75f, 1.75f, 0.25f},  // Classic
    {40, 10, 100, 1, 10, false, 1.5f, 2.0f, false, 0.25f, false, 0.5f, false, 0.5f, true, 0.6f, false,
     0.1f, false, 0.6f, 0.4f, 0.75f, 1.75f, 0.25f},  // Default
};

}  // namespace

const HandlingPreset* FindHandlingPreset(int controllerType) {
    if (controllerType < 0 || controllerType >= HANDLING_PRESET_COUNT) return nullptr;
    return &PRESETS[controllerType];
}

}  // namespace game
