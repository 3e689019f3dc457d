#include "game/weather/WeatherLook.h"

#include <algorithm>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "game/driving/MainManager.h"

namespace game {

namespace {

using eng::Color;
using Look = WeatherLook::Look;
using Weather = MainManager::WeatherType;

// A wet or white world reads only under a sky that is no longer the clear dusk: each mode's
// sky, light and fog. Fog ends well inside the default draw distance of 500 m, so the weather
// closes the view in without the world's edge showing. Sunny is the clear look itself.
struct ModeLook {
    Weather mode;
    Color skyTop, skyHorizon, skyGround, ambient, fogColor;
    float fogStart, fogEnd;  // m
    float sunShare;          // of the clear look's sun intensity
    // 0..1; none keeps the clear look's own (rain leaves its snow cover, snow its wetness).
    std::optional<float> wetness = std::nullopt, snowCover = std::nullopt;
    float overcast;  // 0..1
};

const ModeLook MODE_LOOKS[] = {
    {.mode = Weather::Rainy,
     .skyTop = {0.13f, 0.16f, 0.22f, 1.0f},
     .skyHorizon = {0.40f, 0.42f, 0.47f, 1.0f},
     .skyGround = {0.16f, 0.16f, 0.18f, 1.0f},
     .ambient = {0.30f, 0.33f, 0.40f, 1.0f},
     .fogColor = {0.38f, 0.40f, 0.45f, 1.0f},
     .fogStart = 50.0f,
     .fogEnd = 380.0f,
     .sunShare = 0.35f,
     .wetness = 1.0f,
     .overcast = 1.0f},
    {.mode = Weather::Snowy,
     .skyTop = {0.46f, 0.52f, 0.62f, 1.0f},
     .skyHorizon = {0.80f, 0.82f, 0.86f, 1.0f},
     .skyGround = {0.55f, 0.56f, 0.60f, 1.0f},
     .ambient = {0.38f, 0.41f, 0.48f, 1.0f},
     .fogColor = {0.80f, 0.82f, 0.87f, 1.0f},
     .fogStart = 40.0f,
     .fogEnd = 340.0f,
     .sunShare = 0.55f,
     .snowCover = 1.0f,
     .overcast = 0.8f},
    {.mode = Weather::Canny,
     .skyTop = {0.30f, 0.34f, 0.40f, 1.0f},
     .skyHorizon = {0.62f, 0.63f, 0.66f, 1.0f},
     .skyGround = {0.30f, 0.30f, 0.32f, 1.0f},
     .ambient = {0.38f, 0.40f, 0.46f, 1.0f},
     .fogColor = {0.60f, 0.61f, 0.64f, 1.0f},
     .fogStart = 80.0f,
     .fogEnd = 420.0f,
     .sunShare = 0.5f,
     .overcast = 1.0f},
    // Sleet under a storm sky: the darkest mode, a wet road with snow settling at its edges.
    {.mode = Weather::Mixed,
     .skyTop = {0.08f, 0.10f, 0.14f, 1.0f},
     .skyHorizon = {0.30f, 0.32f, 0.37f, 1.0f},
     .skyGround = {0.12f, 0.12f, 0.14f, 1.0f},
     .ambient = {0.30f, 0.32f, 0.39f, 1.0f},
     .fogColor = {0.30f, 0.32f, 0.37f, 1.0f},
     .fogStart = 35.0f,
     .fogEnd = 300.0f,
     .sunShare = 0.25f,
     .wetness = 1.0f,
     .snowCover = 0.35f,
     .overcast = 1.0f},
};

Look Apply(const Look& clear, const ModeLook& m) {
    Look l = clear;
    l.skyTop = m.skyTop;
    l.skyHorizon = m.skyHorizon;
    l.skyGround = m.skyGround;
    l.ambient = m.ambient;
    l.fogColor = m.fogColor;
    l.fogStart = m.fogStart;
    l.fogEnd = m.fogEnd;
    l.sunIntensity = clear.sunIntensity * m.sunShare;
    l.wetness = m.wetness.value_or(clear.wetness);
    l.snowCover = m.snowCover.value_or(clear.snowCover);
    l.overcast = m.overcast;
    return l;
}

Look Blend(const Look& a, const Look& b, float t) {
    auto f = [t](float x, float y) { return eng::math::Lerp(x, y, t); };
    auto c = [t](const Color& x, const Color& y) { return Color::Lerp(x, y, t); };
    Look l;
    l.skyTop = c(a.skyTop, b.skyTop);
    l.skyHorizon = c(a.skyHorizon, b.skyHorizon);
    l.skyGround = c(a.skyGround, b.skyGround);
    l.ambient = c(a.ambient, b.ambient);
    l.fogColor = c(a.fogColor, b.fogColor);
    l.fogStart = f(a.fogStart, b.fogStart);
    l.fogEnd = f(a.fogEnd, b.fogEnd);
    l.sunIntensity = f(a.sunIntensity, b.sunIntensity);
    l.wetness = f(a.wetness, b.wetness);
    l.snowCover = f(a.snowCover, b.snowCover);
    l.overcast = f(a.overcast, b.overcast);
    return l;
}

}  // namespace

bool WeatherLook::LookFor(const Look& clear, int weather, Look& look) {
    if (weather == static_cast<int>(Weather::Sunny)) {
        look = clear;
        return true;
    }
    for (const ModeLook& m : MODE_LOOKS) {
        if (weather == static_cast<int>(m.mode)) {
            look = Apply(clear, m);
            return true;
        }
    }
    return false;
}

void WeatherLook::OnStart() {
    // The scene's builder set its clear look before the first frame: that is what sunny means.
    clear_ = Read();
    shown_ = clear_;
}

void WeatherLook::OnFrame() {
    if (!mainManager) {
        if (eng::SceneObject* o = engine().FindByTag("Manager")) mainManager = o->GetComponent<MainManager>();
    }
    const MainManager* manager = mainManager.Get();
    Look target;
    if (!manager || !LookFor(clear_, manager->currentWeather, target)) return;
    const float dt = engine().time.unscaledFrameTime;
    const float t =
        first_ || transitionSeconds <= 0.0f ? 1.0f : std::clamp(dt / transitionSeconds, 0.0f, 1.0f);
    first_ = false;
    // Each frame closes the same share of what is left: quick at first, settling softly.
    shown_ = Blend(shown_, target, std::min(1.0f, t * 3.0f));
    Write(shown_);
}

WeatherLook::Look WeatherLook::Read() const {
    const auto& rs = engine().Module<eng::RenderSettings>();
    Look l;
    l.skyTop = rs.skyTop;
    l.skyHorizon = rs.skyHorizon;
    l.skyGround = rs.skyGround;
    l.ambient = rs.ambientColor;
    l.fogColor = rs.fogColor;
    l.fogStart = rs.fogStart;
    l.fogEnd = rs.fogEnd;
    l.sunIntensity = rs.sun ? rs.sun->intensity : 1.0f;
    l.wetness = rs.wetness;
    l.snowCover = rs.snowCover;
    l.overcast = rs.overcast;
    return l;
}

void WeatherLook::Write(const Look& l) {
    auto& rs = engine().Module<eng::RenderSettings>();
    rs.skyTop = l.skyTop;
    rs.skyHorizon = l.skyHorizon;
    rs.skyGround = l.skyGround;
    rs.ambientColor = l.ambient;
    rs.fogColor = l.fogColor;
    rs.fogStart = l.fogStart;
    rs.fogEnd = l.fogEnd;
    if (eng::Light* sun = rs.sun.Get()) sun->intensity = l.sunIntensity;
    rs.wetness = l.wetness;
    rs.snowCover = l.snowCover;
    rs.overcast = l.overcast;
}

}  // namespace game
