#pragma once

namespace eng {
class Engine;
}

namespace game {

// The development-run overlays: the log console and the frame-rate display on an object that
// survives scene loads. F1 opens and closes the console panel; openConsole opens it at start.
// Only meaningful in a window (the overlays draw in the immediate-mode pass); in a headless run
// the console still collects messages.
void AddDeveloperOverlays(eng::Engine& engine, bool openConsole);

}  // namespace game
