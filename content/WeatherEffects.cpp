#include "content/WeatherEffects.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleEmitter.h"
#include "game/driving/MainManager.h"
#include "game/weather/WeatherLook.h"

namespace content {

using game::MainManager;

eng::SceneObject* MakeWeatherEffect(eng::Engine& engine, eng::SceneObject* parent, bool snow) {
    eng::SceneObject* o = engine.CreateObject(snow ? "Snow" : "Rain", parent);
    // The emitter's box lies flat and sends its particles along forward: facing down.
    o->transform().SetEulerDegrees({90.0f, 0.0f, 0.0f});
    auto* emitter = o->AddComponent<eng::ParticleEmitter>();
    eng::ApplyParticlePreset(*emitter, snow ? eng::ParticlePreset::Snow : eng::ParticlePreset::Rain);
    if (!snow) {
        // Drops live about as long as they take to reach the road from 7.43 m (16 m/s): a dense
        // shower for the same number of particles.
        emitter->startLifetime = {0.55f, 0.75f};
        emitter->rateOverTime = 2400.0f;
        emitter->maxParticles = 1800;
    } else {
        // Flakes big enough to read at the chase camera's distance, falling 7 to 15 m.
        emitter->boxSize = eng::Vec3(36.0f, 36.0f, 0.5f);
        emitter->startSize = {0.08f, 0.15f};
        emitter->startLifetime = {4.5f, 6.0f};
        emitter->rateOverTime = 650.0f;
        emitter->maxParticles = 3900;
    }
    o->SetActive(false);
    return o;
}

void BuildWeather(eng::Engine& engine, MainManager& manager) {
    eng::SceneObject* weather = engine.CreateObject("Weather");
    // By sound index: sunny, rain, the snow wind (snow and overcast), the storm (mixed).
    const std::pair<const char*, const char*> sounds[4] = {{"Birds Ambience", "birds"},
                                                           {"Rain Ambience", "rain"},
                                                           {"Wind Ambience", "snow wind"},
                                                           {"Storm Ambience", "storm"}};
    for (const auto& [name, clip] : sounds) {
        eng::SceneObject* o = engine.CreateObject(name, weather);
        auto* source = o->AddComponent<eng::AudioSource>();
        source->clip = engine.Module<eng::SoundBank>().Get(clip);
        source->loop = true;
        source->volume = 0.35f;
        source->playOnAwake = true;
        o->SetActive(false);
        manager.weatherAudios.emplace_back(o);
    }
    for (bool snow : {false, true})
        manager.weatherEffects.emplace_back(MakeWeatherEffect(engine, weather, snow));
    weather->AddComponent<game::WeatherLook>()->mainManager = &manager;
    manager.currentWeather = static_cast<int>(MainManager::WeatherType::Sunny);
    // Scripts pick the weather with --set currentWeather=N (checked as 0..4 at start-up).
    if (auto it = engine.application.settings.find("currentWeather");
        it != engine.application.settings.end()) {
        try {
            manager.scriptedWeather = std::stoi(it->second);
        } catch (const std::exception&) {
            eng::Log::Warning("currentWeather=" + it->second + " names no weather; the stored one is used");
        }
    }
}

}  // namespace content
