/*
 * Moves the player's settings between the store, the panel's controls and the engine.
 * LoadGameSettings has to run before anything is applied, because ApplyGroup takes its values from
 * the controls and the native screen size from the fields loaded there, not from the store.
 * ApplyGameSettings then sends one group or all of them through ApplyGroup, which sets engine
 * state directly or calls the scene's virtual hooks. Group names and store keys are separate: the
 * group "Music" is stored under "GameMusic" and "Antialiasing" under "AntiAliasing".
 */
#include "game/shell/GameSettings.h"

#include <array>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

namespace game {

namespace {

// Indexed by the anti-aliasing dropdown, so the four entries must keep matching the 0..3 range of
// "AntiAliasing" in Settings(); its first-run index 2 gives 4 samples.
constexpr std::array<int, 4> AA_SAMPLES{0, 2, 4, 8};

// A row serves two modes: renderScale counts while useDpiScaling is set, width and height only
// while it is not.
struct ResolutionEntry {
    int width, height;
    float renderScale;
};
// The row number is the stored "Resolutions" value, so reordering rows changes what saved settings
// mean. The first-run index 3 gives scale 0.8, or 1920 x 1080 without render scaling.
constexpr std::array<ResolutionEntry, 5> RESOLUTIONS{{
    {640, 360, 0.25f},
    {854, 480, 0.5f},
    {1280, 720, 0.7f},
    {1920, 1080, 0.8f},
    {2560, 1440, 1.0f},
}};

// On must be stored as exactly 1, since LoadGameSettings compares with 1 and takes any other
// number as off.
int StoredBool(bool on) {
    return on ? 1 : 0;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the references handed
// out here and by SettingFor stay valid.
const std::vector<GameSettings::Setting>& GameSettings::Settings() {
    // Draw distance in scene units: below 100 the road ahead pops in; beyond 1500 the world's
    // edge shows.
    static const std::vector<Setting> settings{
        {"GameMusic", 0.0f, 1.0f, 1.0f, false},
        {"GameSound", 0.0f, 1.0f, 1.0f, false},
        {"DrawDistance", 100.0f, 1500.0f, 500.0f, true},
        {"Graphics", 0.0f, 2.0f, 2.0f, true},
        {"AntiAliasing", 0.0f, 3.0f, 2.0f, true},
        {"Resolutions", 0.0f, 4.0f, 3.0f, true},
        {"Controls", 0.0f, 3.0f, 1.0f, true},
        {"ColorCorrection", 0.0f, 1.0f, 1.0f, true},
        {"FrameRate", 0.0f, 1.0f, 0.0f, true},
        {"Shadows", 0.0f, 1.0f, 1.0f, true},
        {"Interactions", 0.0f, 1.0f, 1.0f, true},
        {"ManuelBoost", 0.0f, 1.0f, 1.0f, true},
        // The weather the player picked for the driving scene (a WeatherType); first runs are sunny.
        {"Weather", 0.0f, 4.0f, 0.0f, true},
    };
    return settings;
}

// Searches the table by key text, which is case-sensitive: "Antialiasing" is a group name and
// would not be found here, while "AntiAliasing" is.
const GameSettings::Setting& GameSettings::SettingFor(std::string_view key) {
    for (const Setting& s : Settings())
        if (key == s.key) return s;
    eng::Log::Error("No settings control is stored under \"" + std::string(key) + "\"");
    // Static because the function returns a reference, which must outlive the call.
    static const Setting unknown{"", 0.0f, 1.0f, 0.0f, false};
    return unknown;
}

// Each name must equal a branch of ApplyGroup letter for letter; a name without a branch is passed
// over silently.
const std::vector<std::string>& GameSettings::Groups() {
    static const std::vector<std::string> groups{
        "Music",        "Sounds",          "Graphics",     "FrameRate",   "Shadows",
        "DrawDistance", "ColorCorrection", "Antialiasing", "Resolutions", "Controls",
        "Interactions", "ManuelBoost",     "Weather"};
    return groups;
}

void GameSettings::ResolutionForIndex(int index, int& width, int& height) {
    // The index can come from a stored value, so it is checked before it is used on the array.
    if (index < 0 || index >= static_cast<int>(RESOLUTIONS.size())) {
        width = 1280;
        height = 720;
        return;
    }
    width = RESOLUTIONS[static_cast<size_t>(index)].width;
    height = RESOLUTIONS[static_cast<size_t>(index)].height;
}

float GameSettings::RenderScaleForIndex(int index) {
    // The fallback is full scale, not the 0.7 that belongs to the 1280 x 720 row which
    // ResolutionForIndex falls back to.
    if (index < 0 || index >= static_cast<int>(RESOLUTIONS.size())) return 1.0f;
    return RESOLUTIONS[static_cast<size_t>(index)].renderScale;
}

// The native size is read whether or not the controls exist, since the "Resolutions" group needs
// it for the aspect ratio. A missing control is skipped and does not stop the others from loading.
void GameSettings::LoadGameSettings(eng::Store& store) {
    screenWidth = store.GetInt("ScreenWidth");
    screenHeight = store.GetInt("ScreenHeight");
    if (auto* s = gameMusic.Get()) s->SetValueWithoutNotify(store.GetFloat("GameMusic"));
    if (auto* s = gameSound.Get()) s->SetValueWithoutNotify(store.GetFloat("GameSound"));
    // Read as an int because ApplyGroup stores the truncated slider value under this key.
    if (auto* s = drawDistance.Get())
        s->SetValueWithoutNotify(static_cast<float>(store.GetInt("DrawDistance")));
    if (auto* d = graphics.Get()) d->SetValueWithoutNotify(store.GetInt("Graphics"));
    if (auto* d = antiAliasing.Get()) d->SetValueWithoutNotify(store.GetInt("AntiAliasing"));
    if (auto* d = controls.Get()) d->SetValueWithoutNotify(store.GetInt("Controls"));
    if (auto* d = resolutions.Get()) d->SetValueWithoutNotify(store.GetInt("Resolutions"));
    if (auto* d = colorCorrection.Get()) d->SetValueWithoutNotify(store.GetInt("ColorCorrection"));
    if (auto* t = frameRate.Get()) t->SetIsOnWithoutNotify(store.GetInt("FrameRate") == 1);
    if (auto* t = shadows.Get()) t->SetIsOnWithoutNotify(store.GetInt("Shadows") == 1);
    if (auto* t = interactions.Get()) t->SetIsOnWithoutNotify(store.GetInt("Interactions") == 1);
    if (auto* t = manuelBoost.Get()) t->SetIsOnWithoutNotify(store.GetInt("ManuelBoost") == 1);
    if (auto* d = weather.Get()) d->SetValueWithoutNotify(store.GetInt("Weather"));
}

void GameSettings::ApplyGameSettings(const std::string& settingType) {
    if (settingType == "Everything") {
        for (const std::string& group : Groups()) ApplyGroup(group, false);
        return;
    }
    ApplyGroup(settingType, true);
}

// Applies one group from its control's current value and stores it only when save is set. Each
// branch returns before touching the engine or the store if its control is missing.
void GameSettings::ApplyGroup(const std::string& group, bool save) {
    eng::Engine& e = SettingsEngine();
    // Opening a scene applies what the store holds; writing it back would only replace an
    // out-of-range value by the control's clamped one.
    struct Saver {
        // Wraps the engine's store under the same name, so the branches below can write
        // unconditionally and the save flag is tested in one place.
        eng::Store& store;
        bool save;
        void SetInt(const char* key, int v) const {
            if (save) store.SetInt(key, v);
        }
        void SetFloat(const char* key, float v) const {
            if (save) store.SetFloat(key, v);
        }
    } store{e.store(), save};
    if (group == "Music") {
        eng::Slider* s = gameMusic.Get();
        if (!s) return;
        // The source is optional: without one the volume is still passed on for storing.
        if (auto* source = musicSource.Get()) source->volume = s->value();
        store.SetFloat("GameMusic", s->value());
    } else if (group == "Sounds") {
        eng::Slider* s = gameSound.Get();
        if (!s) return;
        e.audioListener.volume = s->value();
        store.SetFloat("GameSound", s->value());
    } else if (group == "Graphics") {
        eng::Dropdown* d = graphics.Get();
        if (!d) return;
        e.quality.SetQualityLevel(d->value());
        store.SetInt("Graphics", d->value());
    } else if (group == "FrameRate") {
        eng::Toggle* t = frameRate.Get();
        if (!t) return;
        e.application.targetFrameRate = t->isOn() ? 30 : 60;
        store.SetInt("FrameRate", StoredBool(t->isOn()));
    } else if (group == "Shadows") {
        eng::Toggle* t = shadows.Get();
        if (!t) return;
        e.quality.shadows = t->isOn();
        e.quality.softShadows = t->isOn();
        store.SetInt("Shadows", StoredBool(t->isOn()));
    } else if (group == "DrawDistance") {
        eng::Slider* s = drawDistance.Get();
        if (!s) return;
        // The camera list may hold null entries, which are skipped. The cameras get the exact
        // slider value while the store gets it truncated: 749.6 is applied now, but the next load
        // restores 749.
        for (eng::Camera* c : SettingsCameras()) {
            if (c) c->farClipPlane = s->value();
        }
        store.SetInt("DrawDistance", static_cast<int>(std::trunc(s->value())));
    } else if (group == "ColorCorrection") {
        eng::Dropdown* d = colorCorrection.Get();
        if (!d) return;
        for (eng::Camera* c : SettingsCameras()) {
            if (c) c->colorEffectEnabled = d->value() != 0;
        }
        store.SetInt("ColorCorrection", d->value());
    } else if (group == "Antialiasing") {
        eng::Dropdown* d = antiAliasing.Get();
        if (!d) return;
        int index = d->value();
        // An index outside the table leaves the engine's sample count as it is.
        if (index >= 0 && index < static_cast<int>(AA_SAMPLES.size())) {
            e.quality.antiAliasing = AA_SAMPLES[static_cast<size_t>(index)];
        }
        store.SetInt("AntiAliasing", index);
    } else if (group == "Resolutions") {
        eng::Dropdown* d = resolutions.Get();
        if (!d) return;
        int width = 0, height = 0;
        ResolutionForIndex(d->value(), width, height);
        // A ratio of 0 marks an unknown native size and avoids a division by zero;
        // SetResolutionByRatio replaces it with the window's ratio.
        float ratio = screenHeight > 0 && screenWidth > 0
                          ? static_cast<float>(screenWidth) / static_cast<float>(screenHeight)
                          : 0.0f;
        SetResolutionByRatio(width, height, ratio, d->value());
        store.SetInt("Resolutions", d->value());
    } else if (group == "Controls") {
        eng::Dropdown* d = controls.Get();
        if (!d) return;
        ApplyControlScheme(d->value());
        store.SetInt("Controls", d->value());
    } else if (group == "Interactions") {
        eng::Toggle* t = interactions.Get();
        if (!t) return;
        ApplyInteractions(t->isOn());
        store.SetInt("Interactions", StoredBool(t->isOn()));
    } else if (group == "ManuelBoost") {
        eng::Toggle* t = manuelBoost.Get();
        if (!t) return;
        ApplyManuelBoost(t->isOn());
        store.SetInt("ManuelBoost", StoredBool(t->isOn()));
    } else if (group == "Weather") {
        eng::Dropdown* d = weather.Get();
        if (!d) return;
        ApplyWeather(d->value());
        store.SetInt("Weather", d->value());
    }
}

// With useDpiScaling only screenDPI matters, and the window size is left alone. Otherwise the
// target size is a box into which the largest size of the given ratio is fitted.
void GameSettings::SetResolutionByRatio(int targetWidth, int targetHeight, float screenRatio, int screenDPI) {
    eng::Engine& e = SettingsEngine();
    if (useDpiScaling) {
        e.screen.renderScale = RenderScaleForIndex(screenDPI);
        return;
    }
    if (targetWidth == e.screen.width && targetHeight == e.screen.height) return;
    // A store without the native size (or a corrupt one) would give an infinite or zero ratio;
    // the window's own shape is the sensible stand-in.
    if (!std::isfinite(screenRatio) || screenRatio <= 0.0f) {
        eng::Log::Warning("Native screen size unknown; using the window's aspect ratio");
        screenRatio = e.screen.height > 0
                          ? static_cast<float>(e.screen.width) / static_cast<float>(e.screen.height)
                          : 16.0f / 9.0f;
    }
    // Tries the full target width first. For 1280 x 720 on a 2400 x 1080 screen the ratio is about
    // 2.222, so the height becomes 576, which fits, and the result is 1280 x 576.
    int width = targetWidth;
    int height = eng::math::RoundToInt(static_cast<float>(targetWidth) / screenRatio);
    // Too tall for the box, so the height is fixed and the width derived. At a 4:3 ratio 1280 wide
    // would need 960 lines; the result is 960 x 720 instead.
    if (targetHeight < height) {
        width = eng::math::RoundToInt(static_cast<float>(targetHeight) * screenRatio);
        height = targetHeight;
    }
    e.screen.SetResolution(width, height, e.screen.fullScreen);
}

}  // namespace game
