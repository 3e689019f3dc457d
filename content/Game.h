#pragma once

namespace eng {
class Engine;
struct Options;
}  // namespace eng

namespace content {

// Applies the command line to the engine: seed, development flag, game settings, screen size.
void ConfigureEngine(eng::Engine& engine, const eng::Options& options);
// Registers every scene and object template of the game.
void RegisterGame(eng::Engine& engine);
// Runs the game in a window; falls back with a clear message when no display is available.
int RunWindowed(eng::Engine& engine, const eng::Options& options);

}  // namespace content
