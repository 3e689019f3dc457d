#pragma once
#include <string>
#include <vector>

#include "engine/services/AdService.h"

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
// between the two clusters and the car's picture above it. The banners take the middle
// eng::BANNER_WIDTH of the top and the bottom edge: the top row and the money hang below the
// top one, and the dashboard and every control that can reach under the bottom one (at 4:3
// the inner columns do) stand above it.
namespace hud {
constexpr float EDGE = 30.0f;
constexpr float BANNER_CLEARANCE = eng::BANNER_HEIGHT + 10.0f;  // from the top or bottom edge
constexpr float DASHBOARD_WIDTH = 420.0f, DASHBOARD_HEIGHT = 140.0f, DASHBOARD_BOTTOM = BANNER_CLEARANCE;
// Right cluster: widths from the right edge.
constexpr float RIGHT_CLUSTER_WIDTH = 600.0f;
constexpr float LEFT_CLUSTER_WIDTH = 460.0f;
// The gear gate (and the hidden shift buttons in its place) above boost on the edge column.
constexpr float GEAR_GATE_BOTTOM = 492.0f;
// The top row: nine slots from the right corner, the money panel at the left; at 4:3 the
// ninth slot ends just short of the money.
constexpr float TOP_ROW_Y = BANNER_CLEARANCE;  // from the top edge to the row's top
constexpr float TOP_ROW_HEIGHT = 120.0f, TOP_BUTTON_WIDTH = 120.0f, TOP_ROW_STEP = 130.0f;
constexpr float MONEY_WIDTH = 390.0f;
// Just under the top row and low, so the car of every rig shows under it on a wide phone.
constexpr float DRIFT_PANEL_TOP = TOP_ROW_Y + TOP_ROW_HEIGHT + 8.0f, DRIFT_PANEL_HEIGHT = 100.0f,
                DRIFT_PANEL_WIDTH = 700.0f;
}  // namespace hud

// Puts a control of another part of the scene into the top row of one-shot buttons: slot 0 is
// the pause button at the right corner, 1 hide, 2 to 6 the one-shot controls, 7 and 8 the next
// ones to their left.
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
