#include "game/vehicle/HandlingPreset.h"

namespace game {

namespace {

// One entry per preset, in the order of the handling-preset numbers. Each entry has three
// lines: steering and body (start angle, lock, sensitivity, min and max steer rate, drift
// camera, angular drag, stiffness); the six aids as switch and strength (drift, anti-lock,
// stability, steer, traction, turn); friction (forward extremum slip, forward asymptote value,
// forward stiffness, sideways extremum slip).
// clang-format off
constexpr HandlingPreset PRESETS[HANDLING_PRESET_COUNT] = {
    // Simulator
    {40, 10, 100, 1, 10, false, 0.75f, 1.75f,
     false, 0.25f, true, 0.5f, true, 0.5f, true, 0.5f, false, 0.1f, false, 0.5f,
     0.4f, 0.75f, 1.75f, 0.25f},
    // Drift
    {30, 10, 100, 10, 20, true, 0.75f, 1.0f,
     true, 0.25f, false, 0.5f, false, 0.5f, false, 0.25f, false, 0.1f, true, 0.25f,
     0.4f, 0.5f, 1.75f, 0.25f},
    // DriftVaro
    {30, 20, 100, 10, 20, true, 0.75f, 1.5f,
     true, 0.1f, false, 0.5f, false, 0.5f, false, 0.25f, false, 0.1f, false, 0.25f,
     0.25f, 0.75f, 1.5f, 0.35f},
    // Arcade
    {30, 10, 100, 5, 10, false, 0.75f, 1.75f,
     true, 0.25f, true, 0.5f, false, 0.07f, true, 0.75f, false, 0.1f, false, 0.75f,
     0.4f, 0.5f, 1.75f, 0.2f},
    // Fun
    {30, 10, 100, 5, 10, false, 0.75f, 1.75f,
     true, 0.75f, false, 0.5f, false, 0.5f, false, 0.25f, false, 0.1f, true, 0.25f,
     0.4f, 0.5f, 1.75f, 0.25f},
    // Driver
    {30, 7, 100, 10, 20, false, 0.75f, 1.75f,
     false, 0.25f, true, 0.5f, true, 0.02f, false, 0.25f, false, 0.1f, true, 0.25f,
     0.4f, 0.75f, 1.5f, 0.25f},
    // Classic
    {40, 10, 100, 1, 10, false, 0.75f, 1.75f,
     true, 0.25f, true, 0.5f, true, 0.5f, true, 0.5f, false, 0.1f, false, 0.5f,
     0.4f, 0.75f, 1.75f, 0.25f},
    // Default
    {40, 10, 100, 1, 10, false, 1.5f, 2.0f,
     false, 0.25f, false, 0.5f, false, 0.5f, true, 0.6f, false, 0.1f, false, 0.6f,
     0.4f, 0.75f, 1.75f, 0.25f},
};
// clang-format on

}  // namespace

const HandlingPreset* FindHandlingPreset(int controllerType) {
    if (controllerType < 0 || controllerType >= HANDLING_PRESET_COUNT) return nullptr;
    return &PRESETS[controllerType];
}

}  // namespace game
