#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/diagnostics/ConsoleGUIDisplay.h"
#include "game/diagnostics/ErrorConsoleToGUI.h"
#include "tests/render/RenderFixture.h"

using game::ErrorConsoleToGUI;
using render_test::Picture;

namespace {

bool Near(const eng::Color& a, const eng::Color& b, float tol = 0.03f) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class ConsoleOverlayRender : public render_test::RenderFixture {};

}  // namespace

TEST_F(ConsoleOverlayRender, PanelWithLogLinesAndFrameRate) {
    if (!Open(1280, 720)) GTEST_SKIP() << "no display";
    eng::SceneObject* o = engine->CreateObject("Developer Overlays");
    auto* console = o->AddComponent<ErrorConsoleToGUI>();
    o->AddComponent<game::ConsoleGUIDisplay>();
    console->showLogsPanel = true;
    RunFrames(1);
    eng::Log::Info("Scene loaded: Garage");
    eng::Log::Warning("Wheel collider missing on Vehicle/Wheels Mesh");
    for (int i = 0; i < 25; ++i) eng::Log::Warning("Wheel collider missing on Vehicle/Wheels Mesh");
    eng::Log::Error("Projector component not found!");
    // Markup and format codes in a message are text, shown as they are.
    eng::Log::Info("<color=#00FF00><b>not green</b></color> %s %n %d");
    ASSERT_EQ(console->entryCount(), 4);
    RunFrames(40);
    Picture p = Shot("console-overlay");
    ASSERT_EQ(p.width, 1280);

    // The panel: 90 % x 75 % of the screen on the panel grey, entries on the lighter grey.
    double panel = p.Share(ErrorConsoleToGUI::PanelBG, 0.02f);
    double entries = p.Share(ErrorConsoleToGUI::LightBG, 0.02f);
    EXPECT_GT(panel, 0.25);
    EXPECT_GT(entries, 0.04);
    // Warnings in amber and errors in red text.
    double amber =
        p.ShareWhere([](const eng::Color& c) { return Near(c, eng::Color::FromHex(0xFFC74C), 0.08f); });
    double red = p.ShareWhere(
        [](const eng::Color& c) { return c.r > 0.85f && c.g < 0.45f && c.b < 0.45f && c.g > 0.15f; });
    EXPECT_GT(amber, 0.0002);
    EXPECT_GT(red, 0.0002);
    // The markup of a message is not applied: no green text appears.
    double green = p.ShareWhere([](const eng::Color& c) { return c.g > 0.7f && c.r < 0.4f && c.b < 0.4f; });
    EXPECT_EQ(green, 0.0);
    // The toggle button sits centred at the top.
    eng::Color button = p.At(640, 25);
    EXPECT_TRUE(Near(button, ErrorConsoleToGUI::FilterBG, 0.08f) || button.r > 0.8f) << button.r;

    // Closing the panel through its button leaves only the button and the frame rate.
    console->showLogsPanel = false;
    Picture closed = Shot("console-overlay-closed");
    EXPECT_LT(closed.Share(ErrorConsoleToGUI::PanelBG, 0.02f), 0.01);
    // The frame-rate line is red text across the middle band.
    double fpsRed = 0.0;
    for (int y = 300; y < 340; ++y)
        for (int x = 0; x < 1280; ++x) {
            eng::Color c = closed.At(x, y);
            fpsRed += (c.r > 0.8f && c.g < 0.2f && c.b < 0.2f) ? 1.0 : 0.0;
        }
    EXPECT_GT(fpsRed, 200.0);
}
