#pragma once
#include <string>
#include <vector>

namespace eng {
class SceneObject;
class Text;
}  // namespace eng
namespace game {
class MainManager;
}

namespace content::ui {

// The translated labels of the driving scene: the scene's label names in file order and the
// widgets each one was put on (the controls every scheme repeats carry one name).
struct LabelTable {
    std::vector<std::string> names;
    std::vector<std::vector<eng::Text*>> texts;
    void Set(const std::string& name, eng::Text* t);
};

// The option texts of the dropdowns of the settings and tuning pages (English; the manager
// translates them).
struct DrivingLists {
    std::vector<std::string> graphics, antiAliasing, controls, resolutions, colorCorrection;
    std::vector<std::string> driveTypes, engineSounds, steeringAngles, handling, weather;
};

// The HUD layout in canvas units. Controls hang from the corners of the canvas, so they keep
// their distance from the edges whatever the aspect ratio (the canvas is 1662 x 1247 at 4:3
// and 2147 x 966 at 2400 x 1080): the left thumb's cluster from the bottom left, the right
// thumb's from the bottom right, the one-shot buttons from the top right. The dashboard sits
// between the two clusters and the car's picture above it.
namespace hud {
constexpr float EDGE = 30.0f;
constexpr float DASHBOARD_WIDTH = 420.0f, DASHBOARD_HEIGHT = 200.0f, DASHBOARD_BOTTOM = 20.0f;
// Right cluster: widths from the right edge.
constexpr float RIGHT_CLUSTER_WIDTH = 600.0f;
constexpr float LEFT_CLUSTER_WIDTH = 460.0f;
constexpr float TOP_ROW_HEIGHT = 124.0f;
constexpr float DRIFT_PANEL_TOP = 164.0f, DRIFT_PANEL_HEIGHT = 156.0f, DRIFT_PANEL_WIDTH = 700.0f;
}  // namespace hud

// Puts a control of another part of the scene into the top row of one-shot buttons: slot 0 is
// the pause button at the right corner, 1 hide, 2 to 6 the one-shot controls, 7 the next one
// to their left.
void PlaceInTopRow(eng::SceneObject& control, int slot);

// Puts the pause panel, its settings and tuning pages and the dark opening page back above
// widgets other parts of the scene added to the canvas later.
void RaisePages(game::MainManager& manager);

// Builds the driving HUD on canvas for manager: the four control schemes, the one-shot
// buttons, the dashboard, the drift panels, the pause panel with its settings and tuning
// pages, and the dark opening page; sets the manager's widget fields and the graphics that
// stay when the HUD is hidden. The keyboard and device watcher goes on the manager's object.
void BuildDrivingHud(eng::SceneObject& canvas, game::MainManager& manager, const DrivingLists& lists,
                     LabelTable& labels);

}  // namespace content::ui
