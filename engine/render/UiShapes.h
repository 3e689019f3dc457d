#pragma once
#include <string>
#include <vector>

namespace eng {

// The shapes an interface Image can name in its shape field, drawn in code: "" (or "rect",
// "rounded rect") is the rectangle with cornerRadius; the icons fit the largest centred square
// of the widget and are filled with its colour (secondary details at lower opacity). Names:
// "circle", "ring", "check", "cross"/"close", "plus", "minus", "triangle", "arrow up|down|left|
// right", "chevron up|down|left|right", "pause", "play", "menu", "steering wheel",
// "gas pedal"/"pedal", "brake pedal", "handbrake", "camera", "lights"/"headlights",
// "indicator left", "indicator right", "hazard", "flame"/"boost", "gear lever",
// "cog"/"gear"/"settings", "needle" (points up from the widget's centre), "speedometer", "star",
// "coin"/"money", "lock", "home", "reset"/"restart", "sound", "music", "horn",
// "person"/"walk", "car", "info". "circle" and "ring" stretch to fill a non-square rectangle.
// An unknown name draws as the plain rectangle.
const std::vector<std::string>& UiShapeNames();
bool IsUiShape(const std::string& name);

}  // namespace eng
