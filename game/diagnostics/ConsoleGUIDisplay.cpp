/*
 * Sums a rate for each frame and, whenever the countdown runs out, replaces the shown figures with
 * the average and starts a new interval.
 */
#include "game/diagnostics/ConsoleGUIDisplay.h"

#include <cstdio>

namespace game {

std::string ConsoleGUIDisplay::DisplayText() const {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.2f FPS | %.2f MS", static_cast<double>(fps), static_cast<double>(ms));
    return buf;
}

void ConsoleGUIDisplay::OnStart() {
    timeleft = updateInterval;
    textStyle.fontSize = 30.0f;
    textStyle.bold = true;
    textStyle.textColor = eng::Color(1.0f, 0.0f, 0.0f, 1.0f);
    textStyle.alignment = eng::OverlayGui::Align::UpperCenter;
}

void ConsoleGUIDisplay::OnFrame() {
    const eng::Time& t = engine().time;
    // Real frame time: the display keeps counting when the game is paused or slowed down.
    float dt = t.unscaledFrameTime;
    timeleft -= dt;
    // Each frame adds its own rate, for example 50 for 0.02 s at time scale 1; a zero frame time
    // would divide by zero and adds nothing.
    if (dt > 0.0f) accum += t.timeScale / dt;
    ++frames;
    if (timeleft <= 0.0f) {
        fps = frames > 0 ? accum / static_cast<float>(frames) : 0.0f;
        // A zero average leaves ms at its former value.
        if (fps > 0.0f) ms = 1000.0f / fps;
        frames = 0;
        accum = 0.0f;
        timeleft = updateInterval;
    }
}

void ConsoleGUIDisplay::OnGui() {
    eng::Vec2 screen = eng::OverlayGui::ScreenSize();
    eng::OverlayGui::Label({0.0f, 300.0f, screen.x, 100.0f}, DisplayText(), textStyle);
}

}  // namespace game
