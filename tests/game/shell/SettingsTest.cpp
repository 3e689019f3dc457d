/*
 * Checks how game settings travel between UI controls, the store and the engine. A miniature host
 * holds the controls and records the calls to its hooks, while a new in-memory store gives each
 * test an empty start. The usual path is to set a control silently, apply a group by its text,
 * then compare the live value with the stored key. Other tests cover loading saved values, absent
 * controls and the arithmetic of resolutions.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "game/shell/GameSettings.h"

using namespace eng;

namespace {

// A scene manager in miniature: the shared settings plus the driving-only hooks recorded.
class SettingsHost : public Component, public game::GameSettings {
  public:
    std::vector<Ref<Camera>> cameras;
    // Starts at -1, which is no dropdown index, so an unchanged value shows that the hook never
    // ran.
    int scheme = -1;
    int interactionsCalls = 0;
    bool interactionsOn = false;
    // Calls are counted apart from the value, because applying false leaves boostOn looking just
    // as it did at the start.
    int boostCalls = 0;
    bool boostOn = false;
    int weatherMode = -1;

  protected:
    Engine& SettingsEngine() override { return engine(); }
    std::vector<Camera*> SettingsCameras() override {
        std::vector<Camera*> out;
        // Empty slots are passed on rather than filtered out, so the settings code that walks this
        // list has to cope with them.
        for (auto& c : cameras) out.push_back(c.Get());
        return out;
    }
    void ApplyControlScheme(int index) override { scheme = index; }
    void ApplyInteractions(bool on) override {
        ++interactionsCalls;
        interactionsOn = on;
    }
    void ApplyManuelBoost(bool on) override {
        ++boostCalls;
        boostOn = on;
    }
    void ApplyWeather(int index) override { weatherMode = index; }
};

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        // The store lives in memory, so nothing saved by one test can reach the next or a player's
        // real settings.
        engine.SetStore(Store::Open(":memory:"));
        canvas = &UiFactory::CreateCanvas(engine, "Canvas")->object();
        engine.BeginBatch();
        host = engine.CreateObject("Manager")->AddComponent<SettingsHost>();
        music = engine.CreateObject("Music")->AddComponent<AudioSource>();
        for (int i = 0; i < 2; ++i) {
            Camera* c = engine.CreateObject("Cam" + std::to_string(i))->AddComponent<Camera>();
            host->cameras.emplace_back(c);
        }
        host->cameras.emplace_back();  // a camera slot left empty in the scene
        engine.EndBatch();
        host->musicSource = music;
        host->gameMusic = UiFactory::CreateSlider(*canvas, "Music", {0, 0}, {300, 40}, 0, 1, 0);
        host->gameSound = UiFactory::CreateSlider(*canvas, "Sound", {0, 0}, {300, 40}, 0, 1, 0);
        // The 750.9 and 900 used by the tests both lie within 100 to 1500, so no test depends on
        // how the slider treats values outside its range.
        host->drawDistance = UiFactory::CreateSlider(*canvas, "Draw", {0, 0}, {300, 40}, 100, 1500, 100);
        host->graphics =
            UiFactory::CreateDropdown(*canvas, "Graphics", {"LOW", "MEDIUM", "HIGH"}, {0, 0}, {300, 60});
        // The option's position is not its sample count: index 1 stands for 2x and index 3 for 8x.
        // The store keeps the index and the engine gets the count.
        host->antiAliasing =
            UiFactory::CreateDropdown(*canvas, "AA", {"0x", "2x", "4x", "8x"}, {0, 0}, {300, 60});
        host->controls = UiFactory::CreateDropdown(*canvas, "Controls", {"ARROWS", "WHEEL", "AUTO", "SENSOR"},
                                                   {0, 0}, {300, 60});
        host->resolutions = UiFactory::CreateDropdown(*canvas, "Res", {"360", "480", "720", "1080", "1440"},
                                                      {0, 0}, {300, 60});
        host->colorCorrection = UiFactory::CreateDropdown(*canvas, "CC", {"NO", "YES"}, {0, 0}, {300, 60});
        host->frameRate = UiFactory::CreateToggle(*canvas, "FrameRate", "30", {0, 0}, {200, 60});
        host->shadows = UiFactory::CreateToggle(*canvas, "Shadows", "Shadows", {0, 0}, {200, 60});
        host->interactions = UiFactory::CreateToggle(*canvas, "Interactions", "Driver", {0, 0}, {200, 60});
        host->manuelBoost = UiFactory::CreateToggle(*canvas, "Boost", "Boost", {0, 0}, {200, 60});
        host->weather = UiFactory::CreateDropdown(
            *canvas, "Weather", {"SUN", "RAIN", "SNOW", "GREY", "STORM"}, {0, 0}, {300, 60});
    }
    void TearDown() override { Log::SetEcho(true); }

    Store& store() { return engine.store(); }
    // Index 2 is the empty slot, so only 0 and 1 lead to a real camera.
    Camera* cam(int i) { return host->cameras[static_cast<size_t>(i)].Get(); }

    // The pointers below lead to objects created through this engine, so they are good for no
    // longer than it lives. SetUp fills them again for each test.
    Engine engine;
    SceneObject* canvas = nullptr;
    SettingsHost* host = nullptr;
    AudioSource* music = nullptr;
};

}  // namespace

TEST_F(SettingsTest, EachGroupAppliesAndStoresItsControl) {
    // The set step moves a control without notifying, so whatever check finds can only come from
    // the ApplyGameSettings call between the two.
    struct Case {
        const char* group;
        std::function<void()> set;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"Music", [&] { host->gameMusic.Get()->SetValueWithoutNotify(0.35f); },
         [&] {
             EXPECT_FLOAT_EQ(music->volume, 0.35f);
             EXPECT_FLOAT_EQ(store().GetFloat("GameMusic"), 0.35f);
         }},
        {"Sounds", [&] { host->gameSound.Get()->SetValueWithoutNotify(0.6f); },
         [&] {
             EXPECT_FLOAT_EQ(engine.audioListener.volume, 0.6f);
             EXPECT_FLOAT_EQ(store().GetFloat("GameSound"), 0.6f);
         }},
        {"Graphics", [&] { host->graphics.Get()->SetValueWithoutNotify(1); },
         [&] {
             EXPECT_EQ(engine.quality.level, 1);
             EXPECT_EQ(store().GetInt("Graphics"), 1);
         }},
        {"FrameRate", [&] { host->frameRate.Get()->SetIsOnWithoutNotify(true); },
         [&] {
             // A ticked toggle means 30 frames per second; the store keeps the tick as 1, not the
             // rate.
             EXPECT_EQ(engine.application.targetFrameRate, 30);
             EXPECT_EQ(store().GetInt("FrameRate"), 1);
         }},
        {"Shadows", [&] { host->shadows.Get()->SetIsOnWithoutNotify(false); },
         [&] {
             EXPECT_FALSE(engine.quality.shadows);
             EXPECT_FALSE(engine.quality.softShadows);
             EXPECT_EQ(store().GetInt("Shadows"), 0);
             // A stored 0 is easily confused with a default for an absent key, so the presence of
             // the key is checked separately.
             EXPECT_TRUE(store().HasKey("Shadows"));
         }},
        {"DrawDistance", [&] { host->drawDistance.Get()->SetValueWithoutNotify(750.9f); },
         [&] {
             // The cameras get the full 750.9 while the store keeps an integer. The fraction is
             // cut, not rounded, since rounding would store 751.
             EXPECT_FLOAT_EQ(cam(0)->farClipPlane, 750.9f);
             EXPECT_FLOAT_EQ(cam(1)->farClipPlane, 750.9f);
             EXPECT_EQ(store().GetInt("DrawDistance"), 750);
         }},
        {"ColorCorrection", [&] { host->colorCorrection.Get()->SetValueWithoutNotify(1); },
         [&] {
             EXPECT_TRUE(cam(0)->colorEffectEnabled);
             EXPECT_TRUE(cam(1)->colorEffectEnabled);
             EXPECT_EQ(store().GetInt("ColorCorrection"), 1);
         }},
        {"Antialiasing", [&] { host->antiAliasing.Get()->SetValueWithoutNotify(3); },
         [&] {
             // Index 3 is the 8x option. The group text spells Antialiasing with a small second a
             // while the key below has a capital one, so the two strings cannot stand in for each
             // other.
             EXPECT_EQ(engine.quality.antiAliasing, 8);
             EXPECT_EQ(store().GetInt("AntiAliasing"), 3);
         }},
        {"Resolutions", [&] { host->resolutions.Get()->SetValueWithoutNotify(1); },
         [&] {
             // Index 1 is the 480 option with scale 0.5. This relies on the host's initial
             // useDpiScaling; the last test switches it off, and the scale then stays at 1.
             EXPECT_FLOAT_EQ(engine.screen.renderScale, 0.5f);
             EXPECT_EQ(store().GetInt("Resolutions"), 1);
         }},
        {"Controls", [&] { host->controls.Get()->SetValueWithoutNotify(2); },
         [&] {
             EXPECT_EQ(host->scheme, 2);
             EXPECT_EQ(store().GetInt("Controls"), 2);
         }},
        {"Interactions", [&] { host->interactions.Get()->SetIsOnWithoutNotify(true); },
         [&] {
             EXPECT_TRUE(host->interactionsOn);
             EXPECT_EQ(store().GetInt("Interactions"), 1);
         }},
        {"ManuelBoost", [&] { host->manuelBoost.Get()->SetIsOnWithoutNotify(true); },
         [&] {
             EXPECT_TRUE(host->boostOn);
             EXPECT_EQ(store().GetInt("ManuelBoost"), 1);
         }},
        {"Weather", [&] { host->weather.Get()->SetValueWithoutNotify(3); },
         [&] {
             EXPECT_EQ(host->weatherMode, 3);
             EXPECT_EQ(store().GetInt("Weather"), 3);
         }},
    };
    // Adding a group without a case here fails at once. Only the sizes are compared, so renaming a
    // group shows up later, when its case applies nothing.
    ASSERT_EQ(std::size(cases), game::GameSettings::Groups().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // The store is shared by all the cases in this loop, so the count is taken afresh each
        // time; it grows by one per case, from 0 to 13.
        int keysBefore = store().KeyCount();
        c.set();
        host->ApplyGameSettings(c.group);
        c.check();
        EXPECT_EQ(store().KeyCount(), keysBefore + 1) << "a group stores exactly its own key";
    }
}

TEST_F(SettingsTest, GroupTextsAreMatchedExactly) {
    // A non-zero index is set first, so that a wrongly accepted text would move the engine's value
    // away from 0.
    host->antiAliasing.Get()->SetValueWithoutNotify(2);
    host->ApplyGameSettings("AntiAliasing");  // the store key, not the group text
    host->ApplyGameSettings("music");
    host->ApplyGameSettings("");
    // A group that runs stores a key, so an empty store shows that none of the three texts started
    // one.
    EXPECT_EQ(store().KeyCount(), 0);
    EXPECT_EQ(engine.quality.antiAliasing, 0);
}

TEST_F(SettingsTest, StoredValuesAreLoadedOntoTheControlsAndReappliedByEverything) {
    // The values are written straight to the store, as an earlier session would have left them, so
    // the controls can only get them through loading.
    store().SetFloat("GameMusic", 0.25f);
    store().SetFloat("GameSound", 0.75f);
    store().SetInt("DrawDistance", 900);
    store().SetInt("Graphics", 0);
    store().SetInt("AntiAliasing", 1);
    store().SetInt("Controls", 3);
    store().SetInt("Resolutions", 4);
    store().SetInt("ColorCorrection", 0);
    store().SetInt("FrameRate", 1);
    store().SetInt("Shadows", 0);
    store().SetInt("Interactions", 1);
    store().SetInt("ManuelBoost", 0);
    store().SetInt("Weather", 2);
    // These two belong to no control; loading copies them into the host's screenWidth and
    // screenHeight.
    store().SetInt("ScreenWidth", 2400);
    store().SetInt("ScreenHeight", 1080);

    // A slider and a dropdown are watched here; a loader that set their values with notification
    // would raise this count and could apply settings halfway through loading.
    int fired = 0;
    host->gameMusic.Get()->onValueChanged.AddListener([&](float) { ++fired; });
    host->controls.Get()->onValueChanged.AddListener([&](int) { ++fired; });
    host->LoadGameSettings(store());
    EXPECT_EQ(fired, 0) << "loading must not run the controls' callbacks";
    EXPECT_EQ(host->screenWidth, 2400);
    EXPECT_EQ(host->screenHeight, 1080);
    EXPECT_FLOAT_EQ(host->gameMusic.Get()->value(), 0.25f);
    EXPECT_EQ(host->controls.Get()->value(), 3);
    EXPECT_TRUE(host->frameRate.Get()->isOn());
    EXPECT_FALSE(host->manuelBoost.Get()->isOn());

    // One text applies all the groups from the controls as loaded. The checks follow the seeded
    // numbers through: AntiAliasing index 1 becomes 2 samples, FrameRate 1 becomes 30 and
    // Resolutions index 4 becomes scale 1.0.
    host->ApplyGameSettings("Everything");
    EXPECT_FLOAT_EQ(music->volume, 0.25f);
    EXPECT_FLOAT_EQ(engine.audioListener.volume, 0.75f);
    EXPECT_FLOAT_EQ(cam(0)->farClipPlane, 900.0f);
    EXPECT_EQ(engine.quality.level, 0);
    EXPECT_EQ(engine.quality.antiAliasing, 2);
    EXPECT_EQ(engine.application.targetFrameRate, 30);
    EXPECT_FALSE(engine.quality.shadows);
    EXPECT_FALSE(cam(1)->colorEffectEnabled);
    EXPECT_FLOAT_EQ(engine.screen.renderScale, 1.0f);
    EXPECT_EQ(host->scheme, 3);
    EXPECT_TRUE(host->interactionsOn);
    // The count is what proves that the hook ran with false, because boostOn would also be false
    // without a call.
    EXPECT_EQ(host->boostCalls, 1);
    EXPECT_FALSE(host->boostOn);
    EXPECT_EQ(host->weatherMode, 2);
    // Applying what was loaded writes back the same values.
    EXPECT_EQ(store().GetInt("DrawDistance"), 900);
    EXPECT_EQ(store().GetInt("Controls"), 3);
    EXPECT_EQ(store().GetInt("FrameRate"), 1);
    EXPECT_EQ(store().GetInt("ManuelBoost"), 0);
}

TEST_F(SettingsTest, MissingControlsSkipTheirGroupsOnly) {
    // Default-made references stand for controls that a scene does not have.
    host->gameMusic = Ref<Slider>();
    host->controls = Ref<Dropdown>();
    host->musicSource = Ref<AudioSource>();
    host->gameSound.Get()->SetValueWithoutNotify(0.5f);
    // The groups run one after another, including the two whose control is gone. Those must
    // neither store a key nor call a hook, and the ones after them must still work.
    for (const std::string& group : game::GameSettings::Groups()) host->ApplyGameSettings(group);
    EXPECT_FALSE(store().HasKey("GameMusic"));
    EXPECT_FALSE(store().HasKey("Controls"));
    EXPECT_EQ(host->scheme, -1);
    EXPECT_FLOAT_EQ(store().GetFloat("GameSound"), 0.5f);
    // Thirteen groups less the two without a control leave eleven keys, so no other group was
    // skipped along with them.
    EXPECT_EQ(store().KeyCount(), static_cast<int>(game::GameSettings::Groups().size()) - 2);
}

TEST_F(SettingsTest, ResolutionIndexesChooseTargetSizeAndScale) {
    // Indexes 0 to 4 follow the order of the dropdown. The last two, 5 and -1, lie outside it and
    // fall back to 1280 x 720 at scale 1.0; index 2 has the same size but scale 0.7, so the
    // fallback is not simply index 2.
    struct Case {
        int index, width, height;
        float scale;
    } cases[] = {{0, 640, 360, 0.25f},  {1, 854, 480, 0.5f},  {2, 1280, 720, 0.7f}, {3, 1920, 1080, 0.8f},
                 {4, 2560, 1440, 1.0f}, {5, 1280, 720, 1.0f}, {-1, 1280, 720, 1.0f}};
    for (const Case& c : cases) {
        // Zeroed for each case, so that a call which fills in nothing shows as 0 and not as the
        // size from the case before.
        int w = 0, h = 0;
        game::GameSettings::ResolutionForIndex(c.index, w, h);
        EXPECT_EQ(w, c.width) << c.index;
        EXPECT_EQ(h, c.height) << c.index;
        EXPECT_FLOAT_EQ(game::GameSettings::RenderScaleForIndex(c.index), c.scale) << c.index;
    }
}

TEST_F(SettingsTest, ResolutionByRatioWithoutScalingKeepsTheNativeShape) {
    host->useDpiScaling = false;
    engine.screen.width = 2400;
    engine.screen.height = 1080;
    // The result has the given ratio and fits inside the target size. For 1920 x 1080 at 2400/1080
    // = 2.222 the width stays and the height becomes 1920 / 2.222 = 864. For 1280 x 720 at 4/3 the
    // height stays and the width becomes 720 * 4/3 = 960.
    struct Case {
        int targetW, targetH;
        float ratio;
        int width, height;
    } cases[] = {
        {1920, 1080, 2400.0f / 1080.0f, 1920, 864},
        {1280, 720, 4.0f / 3.0f, 960, 720},
        {1920, 1080, 0.0f, 1920, 864},  // unknown native size: the window's own shape
    };
    for (const Case& c : cases) {
        // Cleared for each case, because a request left over from the one before would hide a call
        // that made none.
        engine.screen.resolutionRequested = false;
        host->SetResolutionByRatio(c.targetW, c.targetH, c.ratio, 3);
        ASSERT_TRUE(engine.screen.resolutionRequested);
        EXPECT_EQ(engine.screen.requestedWidth, c.width);
        EXPECT_EQ(engine.screen.requestedHeight, c.height);
    }
    engine.screen.width = 1280;
    engine.screen.height = 720;
    engine.screen.resolutionRequested = false;
    // The target equals the window, so nothing is requested, although ratio 2.0 would shape that
    // target to 1280 x 640. The comparison is with the target as passed in, not with the shaped
    // size.
    host->SetResolutionByRatio(1280, 720, 2.0f, 2);  // already that size
    EXPECT_FALSE(engine.screen.resolutionRequested);
    EXPECT_FLOAT_EQ(engine.screen.renderScale, 1.0f) << "without scaling the factor stays";
}
