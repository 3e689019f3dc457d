#pragma once
#include "content/ui/DrivingHud.h"

namespace eng {
class SceneObject;
}
namespace game {
class MainManager;
}

namespace content::ui {

// The touch controls that are more than buttons, added to one control scheme's group: the gear
// gate (drag the knob up for Drive, down for Reverse, flick it sideways in the middle row to shift)
// and the hydraulics button, both above the right thumb's pedals.
void AddGearGateAndHydraulics(eng::SceneObject& scheme, game::MainManager& manager, LabelTable& labels);

// The slide throttle at the left thumb (the tilt scheme, whose steering needs no thumb).
void AddSlideThrottle(eng::SceneObject& scheme, game::MainManager& manager, LabelTable& labels);

// The six driver-aid rows of the tuning page (anti-lock, stability, steer, traction, drift and
// turn aids): caption, switch, strength slider and its value, from the top-left point (x, y) of
// box down, rowHeight apart. Every change sends the panel to the car.
void AddAidRows(eng::SceneObject& box, game::MainManager& manager, LabelTable& labels, float x, float y,
                float rowHeight);

}  // namespace content::ui
