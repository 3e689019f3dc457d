#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"

namespace eng {
class AudioSource;
class Camera;
class Dropdown;
class Engine;
class Slider;
class Store;
class Toggle;
}  // namespace eng

namespace game {

// The player settings panel that the garage and the driving scene share: the same controls,
// loaded from the store when the scene manager is created and applied group by group. A scene
// manager derives from this next to eng::Component and answers the few questions that differ
// per scene (which engine, which cameras, and the four driving-only groups).
class GameSettings {
  public:
    // One settings control: its store key, its range (list indices for dropdowns, 0..1 for
    // toggles) and the value a first run stores. Both scenes build their controls from this one
    // table, so a value set in one scene is in range in the other.
    struct Setting {
        const char* key;
        float min, max;
        float firstRun;
        bool storedAsInt;  // the store key holds an int (a truncated slider value or an index)
    };
    static const std::vector<Setting>& Settings();
    // The entry of a store key; an unknown key is a programming error and gets a 0..1 entry.
    static const Setting& SettingFor(std::string_view key);

    eng::Ref<eng::AudioSource> musicSource;
    eng::Ref<eng::Slider> gameMusic;     // 0..1
    eng::Ref<eng::Slider> gameSound;     // 0..1
    eng::Ref<eng::Slider> drawDistance;  // far clipping distance, scene units
    eng::Ref<eng::Dropdown> graphics;
    eng::Ref<eng::Dropdown> antiAliasing;
    eng::Ref<eng::Dropdown> controls;
    eng::Ref<eng::Dropdown> resolutions;
    eng::Ref<eng::Dropdown> colorCorrection;
    eng::Ref<eng::Toggle> frameRate;  // on: 30 frames per second
    eng::Ref<eng::Toggle> shadows;
    eng::Ref<eng::Toggle> interactions;
    eng::Ref<eng::Toggle> manuelBoost;
    eng::Ref<eng::Dropdown> weather;  // driving scene only: the weather mode, 0..4
    int screenWidth = 0;              // native size stored at first run, pixels
    int screenHeight = 0;
    // While set, the resolution setting only chooses a render scaling factor.
    bool useDpiScaling = true;

    // The groups of ApplyGameSettings("Everything"), in the order they are applied.
    static const std::vector<std::string>& Groups();
    // Render size for a resolution list index; other indexes give 1280 x 720.
    static void ResolutionForIndex(int index, int& width, int& height);
    // Render scaling factor chosen by the resolution list index alone.
    static float RenderScaleForIndex(int index);

    virtual ~GameSettings() = default;

    // Reads "ScreenWidth" and "ScreenHeight" and puts every stored value on its control,
    // without running the controls' callbacks.
    void LoadGameSettings(eng::Store& store);
    // "Everything" applies every group in order, as the scene opens: it stores nothing, so a
    // stored value outside a control's range is shown clamped but kept until the player moves
    // that control. A group name (the player changed its control) applies and stores that group;
    // any other text does nothing. A group whose control is missing is skipped.
    void ApplyGameSettings(const std::string& settingType);
    // targetWidth x targetHeight in pixels, screenRatio = native width / height, screenDPI = the
    // resolution list index 0..4.
    void SetResolutionByRatio(int targetWidth, int targetHeight, float screenRatio, int screenDPI);

  protected:
    virtual eng::Engine& SettingsEngine() = 0;
    // The cameras the draw distance and the colour effect apply to.
    virtual std::vector<eng::Camera*> SettingsCameras() = 0;
    // Driving-scene groups; the garage only stores them.
    virtual void ApplyControlScheme(int /*index*/) {}
    virtual void ApplyInteractions(bool /*on*/) {}
    virtual void ApplyManuelBoost(bool /*on*/) {}
    virtual void ApplyWeather(int /*index*/) {}

  private:
    void ApplyGroup(const std::string& group, bool save);
};

}  // namespace game
