#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {
class Dropdown;
class SceneObject;
class Slider;
class Text;
class Toggle;
}  // namespace eng

namespace content::ui {

// The settings page both the garage and the driving scene show: twelve rows in two columns on
// an opaque box (a thirteenth, the weather, where the scene offers one), each caption left of
// its control, the close button at the bottom. Captions
// are wide enough for the Turkish texts at the same size. The sliders' ranges come from the
// shared settings table, so a value set in one scene is in range in the other.
struct SettingsPageSpec {
    std::vector<std::string> graphics, antiAliasing, controls, resolutions, colorCorrection;
    std::vector<std::string> weather;  // empty: no weather row
    // Called with each caption's label key ("Music", "DrawDistance", ...) and the text it is on.
    std::function<void(const std::string& key, eng::Text* text)> caption;
    // Called when a control changes, with the settings group it applies.
    std::function<void(const char* group)> apply;
};

struct SettingsPageControls {
    eng::Slider* music = nullptr;
    eng::Slider* sound = nullptr;
    eng::Slider* drawDistance = nullptr;
    eng::Dropdown* graphics = nullptr;
    eng::Dropdown* antiAliasing = nullptr;
    eng::Dropdown* controls = nullptr;
    eng::Dropdown* resolutions = nullptr;
    eng::Dropdown* colorCorrection = nullptr;
    eng::Toggle* frameRate = nullptr;
    eng::Toggle* shadows = nullptr;
    eng::Toggle* interactions = nullptr;
    eng::Toggle* manuelBoost = nullptr;
    eng::Dropdown* weather = nullptr;
    eng::Text* note = nullptr;  // a line above the close button, empty unless a scene fills it
};

constexpr float SETTINGS_PAGE_WIDTH = 1600.0f, SETTINGS_PAGE_HEIGHT = 900.0f;

// Scales box (of the given height in canvas units) down as a whole while holder is shown, where
// the canvas is too short to hold it between the two banners; full size elsewhere.
void FitBetweenBanners(eng::SceneObject& holder, eng::SceneObject& box, float height);

// A full-screen dimming blocker named name with an opaque box of the given size in its middle;
// the blocker starts hidden and keeps every click away from what lies under it. The box fits
// between the banners (FitBetweenBanners).
eng::SceneObject* MakeModal(eng::SceneObject& parent, const std::string& name, eng::Vec2 size,
                            eng::SceneObject*& box);

// Lays the rows on box (a box of SETTINGS_PAGE_WIDTH x SETTINGS_PAGE_HEIGHT).
SettingsPageControls BuildSettingsRows(eng::SceneObject& box, const SettingsPageSpec& spec);

}  // namespace content::ui
