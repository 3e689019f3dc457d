/*
 * Runs the game in an SDL window with an OpenGL 3.3 core context. RunWindow opens the host, then
 * each turn of its loop pumps SDL events into the Input module, asks RunControl whether to stop,
 * steps the script and draws a frame. Impl holds the state these steps share: event handling
 * writes sizes, fingers and controllers, and later steps read them. The engine must outlive the
 * host, whose destructor shuts down the modules that use the GL context before the context itself
 * goes.
 */
#include "engine/host/WindowHost.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/host/Automation.h"
#include "engine/host/LoadErrorPanel.h"
#include "engine/host/RunControl.h"
#include "engine/input/Input.h"
#include "engine/render/GuiOverlay.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {

// Below this a stick reads 0, so a worn stick does not creep.
constexpr float STICK_DEAD_ZONE = 0.15f;

// SDL's "Left Shift" becomes "left shift", the spelling CONTROLLER_KEYS uses, so a keyboard key
// and a controller button reach the same entry in Input. The lambda takes unsigned char because
// tolower is undefined for negative values, which bytes of a non-English key name can be.
std::string KeyName(SDL_Keycode key) {
    std::string n = SDL_GetKeyName(key);
    std::transform(n.begin(), n.end(), n.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return n;
}

// Gives 0 for left, 1 for right and 2 for middle. SDL numbers the middle button before the right
// one, so subtracting one would swap them. The caller drops the event on -1.
int MouseButton(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// Turns a raw axis value into -1..1. Half way, 16384 gives 0.5 and then (0.5 - 0.15) / 0.85, about
// 0.41; the output grows from 0 at the edge of the dead zone, without a jump. The clamp is for
// -32768, which would otherwise land just below -1.
float Stick(Sint16 raw) {
    float v = std::clamp(raw / 32767.0f, -1.0f, 1.0f);
    if (std::abs(v) < STICK_DEAD_ZONE) return 0.0f;
    // Rescale past the dead zone so the full range stays reachable.
    return (v - std::copysign(STICK_DEAD_ZONE, v)) / (1.0f - STICK_DEAD_ZONE);
}

// The default controller layout for the driving controls: buttons act as the keyboard keys of
// the same control.
struct ButtonKey {
    SDL_GameControllerButton button;
    const char* key;
};
// Read both when a button changes and when the last controller is unplugged, so a new row is also
// released on unplugging. Keys must be spelled the way KeyName returns them.
constexpr ButtonKey CONTROLLER_KEYS[] = {
    {SDL_CONTROLLER_BUTTON_A, "space"},          // handbrake
    {SDL_CONTROLLER_BUTTON_B, "left shift"},     // brake
    {SDL_CONTROLLER_BUTTON_X, "f"},              // boost
    {SDL_CONTROLLER_BUTTON_Y, "left alt"},       // burnout
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "p"},  // shift up
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "o"},   // shift down
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, "t"},      // start engine
    {SDL_CONTROLLER_BUTTON_BACK, "r"},           // reset
    {SDL_CONTROLLER_BUTTON_START, "escape"},     // pause
    {SDL_CONTROLLER_BUTTON_DPAD_UP, "l"},        // head lights
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "q"},      // left indicator
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "e"},     // right indicator
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "z"},      // hazard lights
};

}  // namespace

struct WindowHost::Impl {
    Engine& engine;
    WindowConfig config;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Borrowed, as is overlay: Open moves the ownership of both into the engine's modules. They
    // are null until then, which is why UpdateSizes checks them.
    Renderer* renderer = nullptr;
    GuiOverlay* overlay = nullptr;
    bool closed = false;
    bool minimized = false;
    bool cursorLocked = false, cursorVisible = true;  // as last applied
    bool background = false;
    int drawableW = 1, drawableH = 1;
    int windowW = 1, windowH = 1;
    std::vector<std::string> screenshots;
    std::map<SDL_FingerID, int> fingers;  // SDL finger to the small ids the game sees
    std::map<int, SDL_GameController*> controllers;
    SDL_Sensor* accelerometer = nullptr;
    // The latest throttle from the triggers (right minus left) and from the left stick. An axis
    // event carries one axis only, so both are remembered to be compared whenever either changes.
    float triggerThrottle = 0.0f, stickY = 0.0f;
    float emulatedTilt = 0.0f;
    int screenshotCount = 0;

    Impl(Engine& e, const WindowConfig& c) : engine(e), config(c) {}
    ~Impl();
    void UpdateSizes();
    void HandleEvent(const SDL_Event& ev);
    void ApplyResolutionRequest();
    void UpdateAccelerometer(float dt);
    void WriteScreenshots();
    int FingerId(SDL_FingerID id, bool allocate);
    // SDL gives fingers as fractions of the window with y down; the game wants pixels with y up.
    // In a 1920 x 1080 drawable, (0.25, 0.1) becomes (480, 972).
    Vec2 FingerPixels(float nx, float ny) const {
        return {nx * static_cast<float>(drawableW), (1.0f - ny) * static_cast<float>(drawableH)};
    }
    // A pointer position SDL gives in window coordinates (y down) in the drawable's pixels (y up).
    Vec2 PointerPixels(int x, int y) const {
        const float sx = static_cast<float>(drawableW) / static_cast<float>(windowW);
        const float sy = static_cast<float>(drawableH) / static_cast<float>(windowH);
        // Scales pixel centres, not corners, hence the half added and taken off again. With a 1280
        // x 720 window on a 2560 x 1440 drawable, the top left pixel (0, 0) becomes (0.5, 1438.5),
        // the middle of the four pixels it covers. With equal sizes x comes back unchanged.
        return {(static_cast<float>(x) + 0.5f) * sx - 0.5f,
                (static_cast<float>(windowH - 1 - y) + 0.5f) * sy - 0.5f};
    }
};

// Also cleans up after an Open that failed part way, so the window, context and sensor may each
// still be null. The order matters: devices and the context go before the window, and SDL_Quit
// comes last because it shuts down the library the other calls need.
WindowHost::Impl::~Impl() {
    for (auto& [id, c] : controllers) SDL_GameControllerClose(c);
    if (accelerometer) SDL_SensorClose(accelerometer);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
}

WindowHost::WindowHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// impl_ is destroyed after this body has run, so the GL context is still there during the Shutdown
// calls. FindModule is used with a check because Open may not have got as far as installing the
// modules.
WindowHost::~WindowHost() {
    if (!impl_) return;
    Engine& e = impl_->engine;
    e.guiEnabled = false;
    // The modules that hold GL objects let them go while the context still exists.
    if (auto* r = e.FindModule<Renderer>()) r->Shutdown();
    if (auto* g = e.FindModule<GuiOverlay>()) g->Shutdown();
    if (auto* a = e.FindModule<AudioSystem>()) a->SetBackend(nullptr);
}

// Builds everything in dependency order and returns null with a reason in error when a required
// step fails. Missing controllers, sensors or sound do not count as failure.
std::unique_ptr<WindowHost> WindowHost::Open(Engine& engine, const WindowConfig& config, std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display available (") + SDL_GetError() + ")";
        return nullptr;
    }
    // Without a display SDL falls back to an invisible window; unless that was asked for, the
    // player would stare at nothing, so it counts as no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string used = driver ? driver : "";
    if ((used == "offscreen" || used == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
        SDL_Quit();
        error = "no display available";
        return nullptr;
    }
    // From here on Impl owns the shutdown of SDL: each early return below destroys it, which
    // closes whatever exists so far. The return above had to call SDL_Quit itself.
    auto impl = std::make_unique<Impl>(engine, config);
    // Optional devices: a machine without them still plays.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::Info(std::string("No game controller support: ") + SDL_GetError());
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0)
        Log::Info(std::string("No sensor support: ") + SDL_GetError());

    // SDL reads these attributes when the window and the context are created, so they have to be
    // set before both. The zero sizes ask for no depth or stencil bits in the window's own buffer.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    // Odd sizes are pulled into range, not refused: --width 10 opens a window 64 wide.
    // ApplyResolutionRequest uses the same limits.
    int w = std::clamp(config.width, 64, 8192), h = std::clamp(config.height, 64, 8192);
    impl->window =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!impl->window) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return nullptr;
    }
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    // Needs the context made current just above. The version comes as major * 10 + minor, so 33 is
    // 3.3 and a driver reporting 21 is named as 2.1 in the message.
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        return nullptr;
    }
    // The frame loop paces itself to the game's target frame rate (30 or 60).
    SDL_GL_SetSwapInterval(0);
    Log::Info(std::string("OpenGL: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));

    impl->UpdateSizes();
    float ddpi = 0.0f;
    // When the display reports no usable density, screen.dpi keeps the value it had.
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && std::isfinite(ddpi)) engine.screen.dpi = ddpi;
    engine.screen.fullScreen = config.fullscreen;

    auto renderer = std::make_unique<Renderer>(engine);
    impl->renderer = renderer.get();
    engine.SetModule<Renderer>(std::move(renderer));
    auto overlay = std::make_unique<GuiOverlay>(engine);
    impl->overlay = overlay.get();
    engine.SetModule<GuiOverlay>(std::move(overlay));
    engine.guiEnabled = true;
    // UpdateSizes ran before the renderer and the overlay existed and had to skip them, so they
    // get their first size here.
    impl->renderer->SetDrawableSize(impl->drawableW, impl->drawableH);
    impl->overlay->SetDrawableSize(impl->drawableW, impl->drawableH);

    Input& input = engine.Module<Input>();
    // A real touch device is enough for touch support, but the mouse acts as a finger only when
    // touch was asked for.
    input.touchSupported = config.touch || SDL_GetNumTouchDevices() > 0;
    input.simulateTouchWithMouse = config.touch;
    input.mousePresent = true;

    if (config.deviceAudio) {
        auto backend = CreateDeviceAudioBackend();
        // Without a device the recording back end stays: the game runs silently.
        if (backend->available()) engine.Module<AudioSystem>().SetBackend(std::move(backend));
    }
    // Takes the first accelerometer and looks no further. If it cannot be opened the pointer stays
    // null, and UpdateAccelerometer supplies an emulated tilt instead.
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            impl->accelerometer = SDL_SensorOpen(i);
            input.accelerometerPresent = impl->accelerometer != nullptr;
            break;
        }
    }
    return std::unique_ptr<WindowHost>(new WindowHost(std::move(impl)));
}

void WindowHost::Impl::UpdateSizes() {
    SDL_GetWindowSize(window, &windowW, &windowH);
    SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
    // PointerPixels divides by the window size, so a size of 0 must not get through.
    windowW = std::max(windowW, 1);
    windowH = std::max(windowH, 1);
    drawableW = std::max(drawableW, 1);
    drawableH = std::max(drawableH, 1);
    // The game lays out for the pixels it draws to: full screen without a window manager, a
    // size the window manager refused or a high-density display can all make the window's own
    // size differ from them. Pointer positions are converted to the same pixels.
    engine.screen.width = drawableW;
    engine.screen.height = drawableH;
    if (renderer) renderer->SetDrawableSize(drawableW, drawableH);
    if (overlay) overlay->SetDrawableSize(drawableW, drawableH);
}

// Hands out the smallest id not in use: with 0 and 1 down, lifting 0 makes the next finger 0
// again. The search ends because only ids of fingers still in the map are taken. Without allocate
// an unknown finger gives -1, so a motion or release with no matching press is ignored.
int WindowHost::Impl::FingerId(SDL_FingerID id, bool allocate) {
    auto it = fingers.find(id);
    if (it != fingers.end()) return it->second;
    if (!allocate) return -1;
    int n = 0;
    for (;;) {
        bool used = false;
        for (auto& [k, v] : fingers) used = used || v == n;
        if (!used) break;
        ++n;
    }
    fingers[id] = n;
    return n;
}

void WindowHost::Impl::HandleEvent(const SDL_Event& ev) {
    Input& input = engine.Module<Input>();
    switch (ev.type) {
        case SDL_QUIT:
            closed = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            background = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            background = false;
            break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    closed = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    // A window hidden on purpose also reports being hidden; counting that would
                    // suspend the run and no frame would be drawn.
                    if (!config.hidden) minimized = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                    minimized = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Nothing stays held while another window has the keyboard.
                    input.ReleaseAll();
                    // A finger still on the glass becomes unknown here, so its further motion is
                    // dropped until it is put down again.
                    fingers.clear();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    UpdateSizes();
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            // SDL repeats the key-down event while a key is held; only the first one is a press.
            if (!ev.key.repeat) input.SetKey(KeyName(ev.key.keysym.sym), true);
            break;
        case SDL_KEYUP:
            input.SetKey(KeyName(ev.key.keysym.sym), false);
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers arrive as fingers
            input.SetMousePosition(PointerPixels(ev.motion.x, ev.motion.y));
            // SDL counts y downwards and the game upwards, so the vertical movement changes sign,
            // in keeping with PointerPixels.
            input.AddMouseDelta({static_cast<float>(ev.motion.xrel), static_cast<float>(-ev.motion.yrel)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.which == SDL_TOUCH_MOUSEID) break;
            int b = MouseButton(ev.button.button);
            if (b < 0) break;
            input.SetMousePosition(PointerPixels(ev.button.x, ev.button.y));
            input.SetMouseButton(b, ev.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
            // A wheel marked as flipped reports its values reversed; the factor turns them back,
            // so a notch has the same sign with either setting.
            float notches = static_cast<float>(ev.wheel.y) *
                            (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
            input.AddScroll(notches);
            break;
        }
        case SDL_FINGERDOWN: {
            int id = FingerId(ev.tfinger.fingerId, true);
            input.TouchDown(id, FingerPixels(ev.tfinger.x, ev.tfinger.y));
            break;
        }
        case SDL_FINGERMOTION: {
            int id = FingerId(ev.tfinger.fingerId, false);
            if (id >= 0) input.TouchMove(id, FingerPixels(ev.tfinger.x, ev.tfinger.y));
            break;
        }
        case SDL_FINGERUP: {
            int id = FingerId(ev.tfinger.fingerId, false);
            if (id >= 0) input.TouchUp(id, FingerPixels(ev.tfinger.x, ev.tfinger.y));
            // Erased only after the lookup above, which needs the entry. This frees the small id
            // for the next finger.
            fingers.erase(ev.tfinger.fingerId);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which)) {
                // The added event carries a device index, while the removed event carries an
                // instance id. The map is keyed by the instance id so that the removal below finds
                // its controller.
                SDL_JoystickID jid = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                controllers[jid] = c;
                Log::Info(std::string("Game controller connected: ") +
                          (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unknown"));
            }
            input.controllerConnected = !controllers.empty();
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = controllers.find(ev.cdevice.which);
            if (it != controllers.end()) {
                SDL_GameControllerClose(it->second);
                controllers.erase(it);
            }
            input.controllerConnected = !controllers.empty();
            // A button held while the controller is pulled out must not leave its key pressed.
            // With another controller still connected the keys are left alone, since that one may
            // be holding them.
            if (controllers.empty()) {
                for (const ButtonKey& bk : CONTROLLER_KEYS) input.SetKey(bk.key, false);
                for (const char* a : {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"})
                    input.SetControllerAxis(a, 0.0f);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto axis = static_cast<SDL_GameControllerAxis>(ev.caxis.axis);
            const char* name = SDL_GameControllerGetStringForAxis(axis);
            if (!name) break;
            float v = Stick(ev.caxis.value);
            if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
                // Triggers rest at 0 and travel one way, so the raw value is scaled again without
                // the stick's dead zone, replacing v.
                v = std::clamp(ev.caxis.value / 32767.0f, 0.0f, 1.0f);
                input.SetControllerAxis(name, v);
                float rt = input.ControllerAxis("righttrigger"), lt = input.ControllerAxis("lefttrigger");
                // Right trigger at 0.8 and left at 0.2 give 0.6. Against a stick at 0.5 the
                // triggers win below and "lefty" becomes 0.6; on a tie the stick is used.
                triggerThrottle = rt - lt;
            } else if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) {
                // The device reports up as negative; the game reads up as positive.
                v = -v;
                if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
                    // Kept aside, not written to Input, because "lefty" carries the merged
                    // throttle set at the end of this case.
                    stickY = v;
                } else {
                    input.SetControllerAxis(name, v);
                }
            } else {
                input.SetControllerAxis(name, v);
            }
            // Throttle from the triggers or the stick, whichever is pushed further.
            input.SetControllerAxis("lefty",
                                    std::abs(triggerThrottle) > std::abs(stickY) ? triggerThrottle : stickY);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
            auto button = static_cast<SDL_GameControllerButton>(ev.cbutton.button);
            if (const char* name = SDL_GameControllerGetStringForButton(button))
                input.SetControllerButton(name, down);
            // A button reaches the game twice: under its own controller name above, and here as
            // the key it stands for.
            for (const ButtonKey& bk : CONTROLLER_KEYS) {
                if (bk.button == button) input.SetKey(bk.key, down);
            }
            break;
        }
        case SDL_SENSORUPDATE:
            // Events from sensors other than the one Open chose are ignored.
            if (accelerometer && ev.sensor.which == SDL_SensorGetInstanceID(accelerometer)) {
                // SDL reports m/s^2; the game reads units of g.
                const float g = SDL_STANDARD_GRAVITY;
                input.SetAcceleration({ev.sensor.data[0] / g, ev.sensor.data[1] / g, ev.sensor.data[2] / g});
            }
            break;
        default:
            break;
    }
}

// Runs before each engine frame and does nothing when a real sensor feeds Input through
// HandleEvent.
void WindowHost::Impl::UpdateAccelerometer(float dt) {
    if (accelerometer) return;
    // A desktop has no tilt sensor: tilting comes from the controller's stick or the steering
    // keys, eased like a hand turning a phone.
    Input& input = engine.Module<Input>();
    float target = input.GetAxisRaw("Horizontal") * 0.6f;
    // The share of the remaining distance covered in this frame, about 0.125 at 60 frames a
    // second. The exponential makes the easing independent of the frame rate: two steps of half
    // the length end where one full step does. A negative dt counts as 0 and leaves the tilt where
    // it is.
    float k = 1.0f - std::exp(-8.0f * std::max(dt, 0.0f));
    emulatedTilt += (target - emulatedTilt) * k;
    // The limit keeps 1 - x * x above zero for the square root. The vector then always has length
    // 1, like gravity on a device at rest: x = 0.6 gives y = -0.8, and no tilt gives (0, -1, 0).
    float x = std::clamp(emulatedTilt, -0.95f, 0.95f);
    input.SetAcceleration({x, -std::sqrt(1.0f - x * x), 0.0f});
}

void WindowHost::Impl::ApplyResolutionRequest() {
    Screen& s = engine.screen;
    if (!s.resolutionRequested) return;
    // Cleared first, so that one request is applied once and not again on every pump.
    s.resolutionRequested = false;
    bool full = s.fullScreen;
    SDL_SetWindowFullscreen(window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // A window size is set only after full screen has been left; requests without a positive width
    // and height change the mode alone.
    if (!full && s.requestedWidth > 0 && s.requestedHeight > 0) {
        SDL_SetWindowSize(window, std::clamp(s.requestedWidth, 64, 8192),
                          std::clamp(s.requestedHeight, 64, 8192));
    }
    UpdateSizes();
}

// The picture is read back once and written to every path queued since the last frame, and a path
// that fails does not keep the others from being written.
void WindowHost::Impl::WriteScreenshots() {
    if (screenshots.empty() || !renderer) return;
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderer->ReadPixels(rgba, w, h)) {
        Log::Error("Screenshot: the picture could not be read");
        // The queue must be emptied on this path too: RunWindow does not stop while a screenshot
        // is pending, so a picture that can never be read would keep the run going.
        screenshots.clear();
        return;
    }
    for (const std::string& path : screenshots) {
        if (WritePng(path, rgba, w, h)) {
            Log::Info("Screenshot written: " + path);
            continue;
        }
        Log::Error("Screenshot: cannot write " + path);
        // A script that asked for the picture must not end as a success without it.
        if (Automation* automation = engine.FindModule<Automation>(); automation && automation->active())
            automation->FailLastCommand("cannot write screenshot " + path);
    }
    screenshots.clear();
}

// Events come first, then the game's own resolution request, then the sizes that resulted, so the
// next frame is laid out for the real drawable. Returns false once the window has been closed;
// closed is not reset.
bool WindowHost::PumpEvents() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) impl_->HandleEvent(ev);
    impl_->ApplyResolutionRequest();
    // Some changes of size come without an event (a full-screen switch the system ignored).
    impl_->UpdateSizes();
    return !impl_->closed;
}

void WindowHost::Frame(float dt) {
    Impl& m = *impl_;
    // Set before the engine's frame, so the game reads this frame's tilt and not the previous one.
    m.UpdateAccelerometer(dt);
    m.engine.Frame(dt);
    const Screen& screen = m.engine.screen;
    // The game changes the flags in Screen during its frame. They are compared with the values
    // last applied, so SDL is called only on a change.
    if (screen.cursorLocked != m.cursorLocked) {
        m.cursorLocked = screen.cursorLocked;
        SDL_SetRelativeMouseMode(m.cursorLocked ? SDL_TRUE : SDL_FALSE);
    }
    if (screen.cursorVisible != m.cursorVisible) {
        m.cursorVisible = screen.cursorVisible;
        SDL_ShowCursor(m.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    }
    // Taken before the swap, after which OpenGL leaves the contents of the back buffer undefined.
    m.WriteScreenshots();
    SDL_GL_SwapWindow(m.window);
}

bool WindowHost::suspended() const {
    return impl_->minimized || impl_->background;
}
// Only queues the path; the file is written at the end of the next Frame.
void WindowHost::RequestScreenshot(const std::string& path) {
    impl_->screenshots.push_back(path);
}
bool WindowHost::screenshotPending() const {
    return !impl_->screenshots.empty();
}
// Goes through SDL's queue, so a made-up finger takes the same way through HandleEvent as a real
// one and is seen at the next PumpEvents. x and y are fractions of the window with y down, clamped
// to 0..1.
void WindowHost::PushFingerEvent(FingerAction action, long long finger, float x, float y) {
    SDL_Event ev{};
    ev.type = action == FingerAction::Down   ? SDL_FINGERDOWN
              : action == FingerAction::Move ? SDL_FINGERMOTION
                                             : SDL_FINGERUP;
    ev.tfinger.timestamp = SDL_GetTicks();
    ev.tfinger.touchId = 1;
    ev.tfinger.fingerId = static_cast<SDL_FingerID>(finger);
    ev.tfinger.x = std::clamp(x, 0.0f, 1.0f);
    ev.tfinger.y = std::clamp(y, 0.0f, 1.0f);
    ev.tfinger.pressure = action == FingerAction::Up ? 0.0f : 1.0f;
    ev.tfinger.windowID = SDL_GetWindowID(impl_->window);
    SDL_PushEvent(&ev);
}

int WindowHost::drawableWidth() const {
    return impl_->drawableW;
}
int WindowHost::drawableHeight() const {
    return impl_->drawableH;
}
void WindowHost::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(impl_->window, title.c_str());
}

// ---------------------------------------------------------------------------------------------

int RunWindow(Engine& engine, const Options& options) {
    WindowConfig config;
    config.width = options.width;
    config.height = options.height;
    config.fullscreen = options.fullscreen;
    config.touch = options.touch;
    // A recording mixes into its file instead of the sound card (RunControl opens it).
    config.deviceAudio = options.recordAudio.empty();
    config.title = engine.application.productName;
    std::string error;
    std::unique_ptr<WindowHost> host = WindowHost::Open(engine, config, error);
    if (!host) {
        std::fprintf(stderr, "sideslip: %s; run with --headless to play without a window\n", error.c_str());
        return 2;
    }

    // Data that failed to load is shown over the game, which runs on with what it has.
    engine.BeginBatch();
    SceneObject* panel = engine.CreateObject("Load Errors");
    engine.KeepAcrossScenes(panel);
    panel->AddComponent<LoadErrorPanel>();
    engine.EndBatch();

    Automation& automation = engine.Module<Automation>();
    // The command keeps this plain pointer, so it must not run after the host is gone; the loop
    // below steps the script only while the host exists.
    WindowHost* hostPtr = host.get();
    automation.RegisterCommand(
        "screenshot", [hostPtr](const std::vector<std::string>&, const std::string& rest) {
            if (rest.empty()) return Automation::Result{false, "screenshot takes a file path"};
            // Fails now rather than after the picture was taken.
            namespace fs = std::filesystem;
            // Made absolute first because a bare name such as shot.png has an empty parent path;
            // this way its folder is the current directory.
            const fs::path folder = fs::absolute(fs::path(rest)).parent_path();
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (!fs::is_directory(folder, ec) || access(folder.c_str(), W_OK) != 0)
                return Automation::Result{false, "cannot write a screenshot into " + folder.string()};
            hostPtr->RequestScreenshot(rest);
            Automation::Result r;
            // The picture is taken when the next frame is shown.
            r.waitFrames = 1;
            return r;
        });
    // Begin has already printed the reason. The status is 2, the same as for a window that could
    // not be opened, and leaving the function closes the window.
    if (!RunControl::Begin(engine, options)) return 2;

    using Clock = std::chrono::steady_clock;
    long long frames = 0;
    // last is where the next frame's dt is measured from, and next is the time the pacing below
    // sleeps until.
    Clock::time_point last = Clock::now();
    Clock::time_point next = last;
    while (host->PumpEvents()) {
        // A screenshot asked for by the last command is taken before the run ends.
        if (RunControl::ShouldStop(engine, options, frames) && !host->screenshotPending()) break;
        // The wait is given no event to fill, so whatever wakes it stays queued for PumpEvents.
        // Its limit of 100 ms means ShouldStop is still asked about ten times a second while
        // suspended.
        if (host->suspended()) {
            // Nothing runs while minimised; the clock restarts on return so timers do not jump.
            SDL_WaitEventTimeout(nullptr, 100);
            last = next = Clock::now();
            continue;
        }
        // The script acts before the frame, so that frame already sees what it did. If a command
        // failed, no further frame is drawn and Finish reports the failure with status 1.
        automation.Step();
        if (automation.failed()) break;
        Clock::time_point now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        host->Frame(dt);
        ++frames;

        // The limits also protect the division below: a target of 0 or -1 becomes 10 frames a
        // second.
        int fps = std::clamp(engine.application.targetFrameRate, 10, 240);
        auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        // Moves the deadline by a whole period instead of starting from the current time, so small
        // oversleeps do not add up to a lower frame rate.
        next += period;
        Clock::time_point after = Clock::now();
        // At 60 frames a second the period is 16.7 ms. A frame of 20 ms leaves the deadline alone,
        // and the next frame sleeps less to make up for it. A frame of 50 ms is more than one
        // period late, so pacing starts again from now.
        if (next < after - period) next = after;  // fell behind: do not try to catch up
        if (next > after) std::this_thread::sleep_until(next);
    }
    host.reset();
    return RunControl::Finish(engine, options);
}

}  // namespace eng
