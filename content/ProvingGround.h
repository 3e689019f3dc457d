#pragma once
#include "engine/core/Math.h"

namespace eng {
class Engine;
}

namespace content {

// Name of the proving-ground scene: the physics test ground, one catalogue car, the control bus
// (keyboard by default) and a skid-mark builder, for test drives in headless runs.
inline constexpr const char* PROVING_GROUND_SCENE = "ProvingGround";

// Where the car starts: the south end of a clear straight of about 370 m running north, with
// open ground to its west for a slide.
inline constexpr float PROVING_GROUND_START_X = 150.0f;
inline constexpr float PROVING_GROUND_START_Z = -185.0f;

// Registers the scene. Settings read from the application's settings (--set KEY=VALUE):
// "provingGroundCar" (catalogue name, default "Korsvik V8"), "provingGroundScheme" (control
// scheme 0..3; absent means keyboard) and "provingGroundPreset" (handling preset 0..7; absent
// keeps the car's own).
void RegisterProvingGround(eng::Engine& engine);

}  // namespace content
