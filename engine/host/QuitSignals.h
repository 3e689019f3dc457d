#pragma once

namespace eng::QuitSignals {

// SIGTERM and SIGINT (a service stopping the game, Ctrl+C in a terminal) as a quit: the run
// stops before its next frame and ends the way closing the window does, so the scenes are torn
// down, money still owed is paid and the store is closed. A second signal ends the process at
// once, for a run stuck inside a frame. Window runs leave this to the window system's own quit.
void Catch();
// The signal that asked to quit, or 0.
int Received();
// Default handling again, and a received signal forgotten (tests).
void Release();

}  // namespace eng::QuitSignals
