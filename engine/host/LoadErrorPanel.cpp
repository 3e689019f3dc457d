/*
 * Draws a panel listing the first few load errors, read afresh from the application on each call,
 * and draws nothing while there are none.
 */
#include "engine/host/LoadErrorPanel.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/OverlayGui.h"

namespace eng {

namespace Gui = OverlayGui;

void LoadErrorPanel::OnGui() {
    const std::vector<std::string>& errors = engine().application.loadErrors;
    if (errors.empty()) return;
    const Vec2 screen = Gui::ScreenSize();
    // The title still gives the full count, so a cut-off list can be noticed.
    const int shown = std::min<int>(static_cast<int>(errors.size()), MAX_SHOWN);
    const float lineHeight = 22.0f;
    // Allows two text lines per error, because long messages wrap: six errors need 60 + 22 * 2 * 6
    // = 324.
    const float height = 60.0f + lineHeight * 2.0f * static_cast<float>(shown);
    Gui::Style panel;
    panel.background = Color(0.25f, 0.04f, 0.04f, 0.92f);
    panel.padding = 10.0f;
    // Leaves a margin of 20 at each side, hence the 40 taken off the width.
    Gui::BeginArea({20.0f, screen.y - height - 20.0f, screen.x - 40.0f, height}, panel);
    Gui::Style title;
    title.fontSize = 20.0f;
    title.bold = true;
    title.textColor = Color(1.0f, 0.55f, 0.5f, 1.0f);
    title.alignment = Gui::Align::UpperLeft;
    Gui::LayoutLabel("Some of the game's data could not be loaded (" + std::to_string(errors.size()) +
                         (errors.size() == 1 ? " error" : " errors") + ", all in sideslip.log):",
                     title);
    Gui::Style line;
    line.fontSize = 16.0f;
    line.wordWrap = true;
    line.textColor = Color(1.0f, 0.9f, 0.88f, 1.0f);
    line.alignment = Gui::Align::UpperLeft;
    for (int i = 0; i < shown; ++i) Gui::LayoutLabel(errors[static_cast<size_t>(i)], line);
    Gui::EndArea();
}

}  // namespace eng
