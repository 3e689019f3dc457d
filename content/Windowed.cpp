/*
 * Runs the engine in a window, adding the developer overlays first when the dev option is set.
 */
#include "content/Game.h"
#include "engine/host/Options.h"
#include "engine/host/WindowHost.h"
#include "game/diagnostics/DeveloperOverlays.h"

namespace content {

int RunWindowed(eng::Engine& engine, const eng::Options& options) {
    if (options.dev) game::AddDeveloperOverlays(engine, options.console);
    return eng::RunWindow(engine, options);
}

}  // namespace content
