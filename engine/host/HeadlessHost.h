#pragma once
#include <string>

#include "engine/core/Engine.h"
#include "engine/host/Options.h"

namespace eng {

// Runs the game without window or sound device at a fixed frame time, as fast as the machine
// allows, until the script ends the run, the game quits, or --seconds / --frames run out.
// Returns the process exit status: 0, or non-zero when the script failed.
int RunHeadless(Engine& engine, const Options& options);

}  // namespace eng
