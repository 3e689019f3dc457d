#include "game/weather/WeatherLook.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "game/driving/MainManager.h"

namespace game {

namespace {

using eng::Color;
using Look = WeatherLook::Look;

// A wet or white world reads only under a sky that is no longer the clear dusk: each mode's
// sky, light and fog. Fog ends well inside the default draw distance of 500 m, so the weather
// closes the view in without the world's edge showing.
Look Rainy(const Look& clear) {
    Look l = clear;
    l.skyTop = {0.13f, 0.16f, 0.22f, 1.0f};
    l.skyHorizon = {0.40f, 0.42f, 0.47f, 1.0f};
    l.skyGround = {0.16f, 0.16f, 0.18f, 1.0f};
    l.ambient = {0.30f, 0.33f, 0.40f, 1.0f};
    l.fogColor = {0.38f, 0.40f, 0.45f, 1.0f};
    l.fogStart = 50.0f;
    l.fogEnd = 380.0f;
    l.sunIntensity = clear.sunIntensity * 0.35f;
    l.wetness = 1.0f;
    l.overcast = 1.0f;
    return l;
}

Look Snowy(const Look& clear) {
    Look l = clear;
    l.skyTop = {0.46f, 0.52f, 0.62f, 1.0f};
    l.skyHorizon = {0.80f, 0.82f, 0.86f, 1.0f};
    l.skyGround = {0.55f, 0.56f, 0.60f, 1.0f};
    l.ambient = {0.38f, 0.41f, 0.48f, 1.0f};
    l.fogColor = {0.80f, 0.82f, 0.87f, 1.0f};
    l.fogStart = 40.0f;
    l.fogEnd = 340.0f;
    l.sunIntensity = clear.sunIntensity * 0.55f;
    l.snowCover = 1.0f;
    l.overcast = 0.8f;
    return l;
}

Look Canny(const Look& clear) {
    Look l = clear;
    l.skyTop = {0.30f, 0.34f, 0.40f, 1.0f};
    l.skyHorizon = {0.62f, 0.63f, 0.66f, 1.0f};
    l.skyGround = {0.30f, 0.30f, 0.32f, 1.0f};
    l.ambient = {0.38f, 0.40f, 0.46f, 1.0f};
    l.fogColor = {0.60f, 0.61f, 0.64f, 1.0f};
    l.fogStart = 80.0f;
    l.fogEnd = 420.0f;
    l.sunIntensity = clear.sunIntensity * 0.5f;
    l.overcast = 1.0f;
    return l;
}

// Sleet under a storm sky: the darkest mode, a wet road with snow settling at its edges.
Look Mixed(const Look& clear) {
    Look l = clear;
    l.skyTop = {0.08f, 0.10f, 0.14f, 1.0f};
    l.skyHorizon = {0.30f, 0.32f, 0.37f, 1.0f};
    l.skyGround = {0.12f, 0.12f, 0.14f, 1.0f};
    l.ambient = {0.30f, 0.32f, 0.39f, 1.0f};
    l.fogColor = {0.30f, 0.32f, 0.37f, 1.0f};
    l.fogStart = 35.0f;
    l.fogEnd = 300.0f;
    l.sunIntensity = clear.sunIntensity * 0.25f;
    l.wetness = 1.0f;
    l.snowCover = 0.35f;
    l.overcast = 1.0f;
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
    switch (static_cast<MainManager::WeatherType>(weather)) {
        case MainManager::WeatherType::Sunny:
            look = clear;
            return true;
        case MainManager::WeatherType::Rainy:
            look = Rainy(clear);
            return true;
        case MainManager::WeatherType::Snowy:
            look = Snowy(clear);
            return true;
        case MainManager::WeatherType::Canny:
            look = Canny(clear);
            return true;
        case MainManager::WeatherType::Mixed:
            look = Mixed(clear);
            return true;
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
