#include <iterator>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/ui/Dropdown.h"
#include "game/characters/CharacterManager.h"
#include "game/driving/MainManager.h"

namespace game {

namespace {

// By WeatherType: Sunny, Rainy, Snowy, Canny (overcast, the snow wind without snow), Mixed.
constexpr MainManager::WeatherMode WEATHER_MODES[] = {
    {0, false, false}, {1, true, false}, {2, false, true}, {2, false, false}, {3, true, true},
};
// The sound index of the storm, which brings both effects whatever its row says.
constexpr int STORM_SOUND = 3;
constexpr size_t RAIN = 0, SNOW = 1;

void SetActive(eng::SceneObject* o, bool active) {
    if (o && o->IsActiveSelf() != active) o->SetActive(active);
}

eng::SceneObject* At(const std::vector<eng::Ref<eng::SceneObject>>& list, size_t i) {
    return i < list.size() ? list[i].Get() : nullptr;
}

}  // namespace

bool MainManager::WeatherModeFor(int weather, WeatherMode& mode) {
    if (weather < 0 || weather >= static_cast<int>(std::size(WEATHER_MODES))) return false;
    mode = WEATHER_MODES[weather];
    return true;
}

void MainManager::Weather() {
    WeatherMode mode{};
    if (!WeatherModeFor(currentWeather, mode)) return;
    for (size_t i = 0; i < weatherAudios.size(); ++i)
        SetActive(weatherAudios[i].Get(), static_cast<int>(i) == mode.sound);
    const bool on[2] = {mode.rain || mode.sound == STORM_SOUND, mode.snow || mode.sound == STORM_SOUND};
    eng::SceneObject* car = target.Get();
    for (size_t i : {RAIN, SNOW}) {
        eng::SceneObject* effect = At(weatherEffects, i);
        SetActive(effect, on[i]);
        if (!on[i]) weatherPlaced_[i] = false;
        // Before the car is found there is nothing to follow: the effect stays where it was.
        if (!effect || !on[i] || !car) continue;
        const eng::Vec3 reference = WeatherReference(*car);
        effect->transform().SetPosition({reference.x, reference.y + WEATHER_EFFECT_HEIGHT, reference.z});
        if (weatherPlaced_[i]) continue;
        weatherPlaced_[i] = true;
        // Rain or snow that starts falling from the emitter would take seconds to reach the
        // ground; what fell elsewhere before is stale. The sky fills at once where it now is.
        if (auto* emitter = effect->GetComponent<eng::ParticleEmitter>()) {
            emitter->Clear();
            emitter->Prewarm(emitter->startLifetime.max);
        }
    }
}

eng::Vec3 MainManager::WeatherReference(const eng::SceneObject& car) const {
    eng::SceneObject* walker = characterManager ? characterManager->selectedCharacter.Get() : nullptr;
    eng::SceneObject* onFoot = character.Get();
    if (walker && onFoot && onFoot->IsActiveInTree()) return walker->transform().position();
    const size_t show = static_cast<size_t>(CameraType::Show);
    if (eng::Camera* camera = show < cameras.size() ? cameras[show].Get() : nullptr;
        camera && camera->object().IsActiveInTree())
        return camera->transform().position();
    return car.transform().position();
}

void MainManager::ApplyScriptedWeather() {
    if (scriptedWeather < 0) return;
    currentWeather = scriptedWeather;
    if (eng::Dropdown* d = weather.Get()) d->SetValueWithoutNotify(scriptedWeather);
}

}  // namespace game
