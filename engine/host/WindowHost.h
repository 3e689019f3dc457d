#pragma once
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/host/Options.h"

namespace eng {

struct WindowConfig {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool touch = false;       // show the on-screen controls: mouse presses act as finger 0
    bool hidden = false;      // tests and benchmarks: no window on the desktop
    bool deviceAudio = true;  // false keeps the recording back end (tests)
    std::string title = "Sideslip";
};

// The game in a window: the OpenGL context, the renderer, the overlay, the sound device, and
// the translation of window, keyboard, mouse, touch, controller and sensor events into the
// engine's input. Screen coordinates handed to the engine have their origin at the bottom left.
class WindowHost {
  public:
    // nullptr and a reason when no display or no OpenGL 3.3 is available.
    static std::unique_ptr<WindowHost> Open(Engine& engine, const WindowConfig& config, std::string& error);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Handles the pending events; false once the window has been closed.
    bool PumpEvents();
    // Runs one engine frame of dt seconds, writes requested screenshots and shows the picture.
    void Frame(float dt);
    // Minimised or in the background: no frames should run (time must not jump on return).
    bool suspended() const;
    // Writes a PNG of the next frame shown (after the overlays have drawn).
    void RequestScreenshot(const std::string& path);
    bool screenshotPending() const;
    // Puts a finger event into the window's event queue, as a touch screen would: finger is the
    // device's finger number, x and y are fractions of the window from its top left. It goes
    // the same way as real touches (tests, remote input).
    enum class FingerAction { Down, Move, Up };
    void PushFingerEvent(FingerAction action, long long finger, float x, float y);
    int drawableWidth() const;
    int drawableHeight() const;
    void SetTitle(const std::string& title);

  private:
    struct Impl;
    explicit WindowHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Opens the window and runs the game until it quits, the script ends the run or --seconds /
// --frames run out, at the engine's target frame rate. Returns the process exit status; when no
// display is available it says so and points to --headless.
int RunWindow(Engine& engine, const Options& options);

}  // namespace eng
