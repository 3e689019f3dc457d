#pragma once
#include "engine/core/Engine.h"
#include "engine/host/Options.h"

namespace eng {

// What the headless and the window host share around their frame loops: loading the script,
// opening the telemetry file, and the exit status at the end of a run.
struct RunControl {
    // Loads --script and opens --telemetry; prints the reason and returns false on failure.
    static bool Begin(Engine& engine, const Options& options);
    // Whether the loop should stop before the next frame.
    static bool ShouldStop(Engine& engine, const Options& options, long long frames);
    // Writes the last telemetry line and returns the process exit status: 4 for a headless run
    // whose data could not all be loaded, 1 for a failed or unfinished script.
    static int Finish(Engine& engine, const Options& options);
};

}  // namespace eng
