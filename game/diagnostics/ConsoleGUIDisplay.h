#pragma once
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/OverlayGui.h"

namespace game {

// Frame rate and frame time of development runs, averaged over updateInterval, as large red
// text across the screen.
class ConsoleGUIDisplay : public eng::Component {
  public:
    float ms = 0.0f;  // frame time, milliseconds
    float fps = 0.0f;
    float timeleft = 0.0f;  // seconds until the next average
    int frames = 0;
    float accum = 0.0f;
    eng::OverlayGui::Style textStyle;
    float updateInterval = 0.5f;  // seconds

    // "{fps:F2} FPS | {ms:F2} MS".
    std::string DisplayText() const;

    void OnStart() override;
    void OnFrame() override;
    void OnGui() override;
};

}  // namespace game
