#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Color.h"

namespace game {

class MainManager;

// The sky, sunlight, fog and ground of the driving scene follow the manager's weather mode:
// sunny keeps the scene's own look, rain and the storm darken the sky and wet the road, snow
// turns the world pale and white, overcast greys it. Between modes the look blends over
// transitionSeconds of real time, so a change in the settings page reads as the weather
// turning rather than a cut. A value that names no mode keeps the look as it is.
class WeatherLook : public eng::Component {
  public:
    struct Look {
        eng::Color skyTop, skyHorizon, skyGround, ambient, fogColor;
        float fogStart = 0.0f, fogEnd = 0.0f;                     // m, linear fog
        float sunIntensity = 1.0f;                                // of the scene's sun light
        float wetness = 0.0f, snowCover = 0.0f, overcast = 0.0f;  // 0..1
    };

    eng::Ref<MainManager> mainManager;  // found by the tag "Manager" while missing
    float transitionSeconds = 1.5f;     // s from one mode's look to the next

    // The look of a weather mode over a scene whose clear look is clear; false for a value
    // that names no mode.
    static bool LookFor(const Look& clear, int weather, Look& look);

    // The look on screen now.
    const Look& shown() const { return shown_; }

    void OnStart() override;
    void OnFrame() override;

  private:
    Look Read() const;
    void Write(const Look& look);

    Look clear_, shown_;
    bool first_ = true;  // the mode the scene opens with shows at once
};

}  // namespace game
