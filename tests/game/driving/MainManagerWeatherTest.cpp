/*
 * Drives weather through real frames: a test writes a mode number to the manager, steps the
 * engine, then reads back which objects are active, where the effects hang and how the render
 * settings changed. Make builds the scene and fills the fixture's pointers, so it has to run
 * before a test uses m. The stored-choice test builds its own manager and dropdown instead. The
 * look is checked twice, first as a plain function of the clear scene look and a mode, then as a
 * component that blends over time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSettings.h"
#include "engine/store/Store.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/UiFactory.h"
#include "game/characters/CharacterManager.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "game/weather/WeatherLook.h"

using namespace eng;
using game::MainManager;
using game::WeatherLook;

namespace {

constexpr float DT = 1.0f / 60.0f;
// Added to the y of whatever the effects follow: a car at y 0.6 puts the snow at 8.03.
constexpr float HEIGHT = 7.43f;

// The manager with its four ambient sounds, the rain and snow effects, a show camera at
// position 4 and an on-foot character with one walker, around a bare car tagged "Player".
class WeatherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        // Has to be registered before Make, whose vehicles list refers to this template by name.
        engine.RegisterTemplate("Car", [](SceneObject& root) {
            root.SetTag("Player");
            root.AddComponent<game::VehicleController>();
        });
    }
    void TearDown() override { Log::SetEcho(true); }

    // Wires the manager inside one batch, so its lists and references are filled before EndBatch.
    // By the time this returns with a car, m->target is set; with withCar false the vehicle list
    // stays empty and the target is null.
    MainManager* Make(bool withCar = true) {
        engine.BeginBatch();
        SceneObject* root = engine.CreateObject("Manager");
        root->SetTag("Manager");
        m = root->AddComponent<MainManager>();
        if (withCar) m->vehicles = {"Car"};
        SceneObject* spawn = engine.CreateObject("Spawn");
        spawn->transform().SetPosition({10.0f, 0.5f, -20.0f});
        m->characterSpawnPosition = spawn;
        for (const char* name : {"Birds", "Rain Sound", "Wind", "Storm"})
            m->weatherAudios.emplace_back(engine.CreateObject(name));
        for (const char* name : {"Rain", "Snow"}) {
            SceneObject* effect = engine.CreateObject(name);
            // Effects start switched off, so finding one active later proves that the weather
            // turned it on.
            effect->SetActive(false);
            m->weatherEffects.emplace_back(effect);
        }
        for (int k = 0; k < 5; ++k) {
            SceneObject* rig = engine.CreateObject("Rig " + std::to_string(k));
            // Rigs stand one unit apart from x = -30, so rig 4, the show camera, is at (-26, 4,
            // 12).
            rig->transform().SetPosition({-30.0f + static_cast<float>(k), 4.0f, 12.0f});
            m->allCameras.emplace_back(rig);
            m->cameras.emplace_back(rig->AddComponent<Camera>());
        }
        // Two objects play different parts: whether onFoot is active decides if the player is
        // walking, while the position followed is that of its child, walker.
        onFoot = engine.CreateObject("Character");
        walker = engine.CreateObject("Walker", onFoot);
        walker->transform().SetPosition({3.0f, 1.2f, 40.0f});
        auto* walkers = engine.CreateObject("Walkers")->AddComponent<game::CharacterManager>();
        walkers->thirdPersonReference = walker;
        m->character = onFoot;
        m->characterManager = walkers;
        engine.EndBatch();
        onFoot->SetActive(false);
        // Disables just the controller component; the car object remains and the effects can still
        // follow it.
        if (auto* car = m->vehicle.Get()) car->SetEnabled(false);
        return m;
    }
    bool Active(const std::vector<Ref<SceneObject>>& list, size_t i) { return list[i].Get()->IsActiveSelf(); }
    Vec3 Position(size_t effect) { return m->weatherEffects[effect].Get()->transform().position(); }
    // Leaves exactly one rig active, or none if the index matches no rig.
    void ShowRig(int index) {
        for (size_t k = 0; k < m->allCameras.size(); ++k)
            m->allCameras[k].Get()->SetActive(static_cast<int>(k) == index);
    }
    static void ExpectNear(const Vec3& a, const Vec3& b) {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

    Engine engine;
    // These three are null until Make runs. The engine creates the objects; the fixture merely
    // points at them.
    MainManager* m = nullptr;
    SceneObject* onFoot = nullptr;
    SceneObject* walker = nullptr;
};

}  // namespace

TEST_F(WeatherTest, EachModeSoundsOneAmbienceAndSwitchesItsEffects) {
    struct Case {
        MainManager::WeatherType mode;
        size_t sound;
        bool rain, snow;
    } cases[] = {{MainManager::WeatherType::Sunny, 0, false, false},
                 {MainManager::WeatherType::Rainy, 1, true, false},
                 {MainManager::WeatherType::Snowy, 2, false, true},
                 {MainManager::WeatherType::Canny, 2, false, false},
                 {MainManager::WeatherType::Mixed, 3, true, true}};
    // One manager runs through the whole table, so a row also proves that the previous row's sound
    // and effect were switched off: Snowy after Rainy must stop the rain. Snowy and Canny share
    // sound 2 and differ in the snow effect alone.
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        m->currentWeather = static_cast<int>(c.mode);
        engine.Frame(DT);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Active(m->weatherAudios, i), i == c.sound) << "sound " << i;
        EXPECT_EQ(Active(m->weatherEffects, 0), c.rain);
        EXPECT_EQ(Active(m->weatherEffects, 1), c.snow);
    }
}

TEST_F(WeatherTest, AValueThatNamesNoModeLeavesTheWeatherAsItWas) {
    Make();
    m->currentWeather = static_cast<int>(MainManager::WeatherType::Snowy);
    engine.Frame(DT);
    const Vec3 snowAt = Position(1);
    SceneObject* car = m->target.Get();
    ASSERT_NE(car, nullptr);
    // Moving the car gives the position check below its force: had the effects still followed, the
    // snow would leave snowAt.
    car->transform().SetPosition({50.0f, 0.5f, 50.0f});
    // -1 and 5 lie directly outside the valid modes 0 to 4, and 99 is far beyond them.
    for (int value : {-1, 5, 99}) {
        SCOPED_TRACE(value);
        m->currentWeather = value;
        engine.Frame(DT);
        EXPECT_TRUE(Active(m->weatherAudios, 2));
        EXPECT_FALSE(Active(m->weatherAudios, 0));
        EXPECT_TRUE(Active(m->weatherEffects, 1));
        ExpectNear(Position(1), snowAt);  // not even moved along with the car
        MainManager::WeatherMode mode{};
        EXPECT_FALSE(MainManager::WeatherModeFor(value, mode));
    }
}

TEST_F(WeatherTest, EffectsHoverAboveTheWalkerOnFootTheShowCameraOrTheCar) {
    Make();
    SceneObject* car = m->target.Get();
    ASSERT_NE(car, nullptr);
    car->transform().SetPosition({10.0f, 0.6f, -20.0f});
    // Rig 1 is not the show camera, so the effects fall back to the car.
    ShowRig(1);
    m->currentWeather = static_cast<int>(MainManager::WeatherType::Snowy);
    engine.Frame(DT);
    ExpectNear(Position(1), car->transform().position() + Vec3(0.0f, HEIGHT, 0.0f));

    // Rig 4 takes over from the car, giving y = 4 + 7.43 = 11.43.
    ShowRig(static_cast<int>(MainManager::CameraType::Show));
    engine.Frame(DT);
    ExpectNear(Position(1), Vec3(-26.0f, 4.0f + HEIGHT, 12.0f));

    // On foot the walker wins over the show camera.
    onFoot->SetActive(true);
    engine.Frame(DT);
    ExpectNear(Position(1), Vec3(3.0f, 1.2f + HEIGHT, 40.0f));
    // Moves the walker while the snow is already falling, which shows that the position is read
    // again during play and not just at switch-on.
    walker->transform().SetPosition({-7.0f, 2.0f, 5.0f});
    engine.Frame(DT);
    ExpectNear(Position(1), Vec3(-7.0f, 2.0f + HEIGHT, 5.0f));

    // Mixed moves both effects the same way.
    m->currentWeather = static_cast<int>(MainManager::WeatherType::Mixed);
    // Rain was off until this frame, so it has to be switched on and placed in the same step.
    engine.Frame(DT);
    ExpectNear(Position(0), Vec3(-7.0f, 2.0f + HEIGHT, 5.0f));
    ExpectNear(Position(1), Vec3(-7.0f, 2.0f + HEIGHT, 5.0f));
}

TEST_F(WeatherTest, SnowSwitchedOnFillsTheAirDownToTheGroundAtOnce) {
    Make();
    SceneObject* snow = m->weatherEffects[1].Get();
    snow->transform().SetEulerDegrees({90.0f, 0.0f, 0.0f});
    auto* emitter = snow->AddComponent<ParticleEmitter>();
    ApplyParticlePreset(*emitter, ParticlePreset::Snow);
    // Parks the snow far from the car, so flakes that survive from here would break the distance
    // check below.
    snow->transform().SetPosition({500.0f, 8.0f, 500.0f});
    emitter->Emit(50);  // flakes left from an earlier snowfall elsewhere
    const Vec3 car = m->target.Get()->transform().position();
    const float ground = car.y;
    m->currentWeather = static_cast<int>(MainManager::WeatherType::Snowy);
    engine.Frame(DT);
    // The 50 old flakes cannot reach this count, so the air must have been filled within a single
    // frame. It also guarantees that the loop below has particles to measure.
    ASSERT_GT(emitter->particleCount(), 200);
    float lowest = 1e9f, highest = -1e9f, farthest = 0.0f;
    for (const auto& p : emitter->particles()) {
        lowest = std::min(lowest, p.position.y);
        highest = std::max(highest, p.position.y);
        // Horizontal distance from the car; height is left to the two y limits.
        farthest = std::max(farthest, glm::length(Vec2(p.position.x - car.x, p.position.z - car.z)));
    }
    // The emitter hangs 7.43 above the car, so flakes that had just left it would still be near
    // that height. Passing needs particles already spread along their fall.
    EXPECT_LT(lowest, ground + 1.0f) << "flakes already reach the car";
    EXPECT_LE(highest, ground + HEIGHT + 0.5f) << "none above the emitter";
    EXPECT_LT(farthest, 40.0f) << "the old snowfall elsewhere is gone";
    const int settled = emitter->particleCount();
    engine.Frame(DT);
    // The tolerance is a tenth of the count in whole numbers, so 400 flakes may vary by 40. A fill
    // repeated on the second frame would go beyond ordinary emission and loss.
    EXPECT_NEAR(emitter->particleCount(), settled, settled / 10) << "no second fill while it keeps snowing";
}

TEST_F(WeatherTest, WithoutACarTheEffectsSwitchButStayWhereTheyAre) {
    Make(false);
    ASSERT_EQ(m->target.Get(), nullptr);
    m->weatherEffects[0].Get()->transform().SetPosition({1.0f, 2.0f, 3.0f});
    m->currentWeather = static_cast<int>(MainManager::WeatherType::Rainy);
    // A walker is now available to follow, yet the rain must stay put: without a target car the
    // move is skipped altogether.
    onFoot->SetActive(true);
    engine.Frame(DT);
    EXPECT_TRUE(Active(m->weatherEffects, 0));
    ExpectNear(Position(0), Vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(WeatherTest, TheStoredChoiceOpensTheSceneAndAScriptedOneWinsWithoutBeingStored) {
    // A scripted value of -1 means that no script chose. Stored 9 is past the five entries and
    // opens as 4, the last one, while the store keeps its 9.
    struct Case {
        int stored, scripted, expected;
    } cases[] = {{2, -1, 2}, {0, -1, 0}, {1, 4, 4}, {9, -1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + std::to_string(c.scripted));
        // The previous case ended by storing 3, which must not leak into this one.
        engine.store().DeleteAll();
        engine.store().SetInt("Weather", c.stored);
        SceneObject* canvas = &UiFactory::CreateCanvas(engine, "Canvas")->object();
        Dropdown* list =
            UiFactory::CreateDropdown(*canvas, "Weather", {"A", "B", "C", "D", "E"}, {0, 0}, {300, 60});
        engine.BeginBatch();
        SceneObject* root = engine.CreateObject("Manager");
        auto* mm = root->AddComponent<MainManager>();
        // Both fields are set before EndBatch, so the manager has them when it settles the opening
        // weather.
        mm->weather = list;
        mm->scriptedWeather = c.scripted;
        engine.EndBatch();
        engine.Frame(DT);
        EXPECT_EQ(mm->currentWeather, c.expected);
        EXPECT_EQ(list->value(), c.expected) << "the page shows the weather in force";
        EXPECT_EQ(engine.store().GetInt("Weather"), c.stored) << "opening the scene stores nothing";
        // The player picks overcast: the page applies (and stores) the weather group.
        list->SetValueWithoutNotify(3);
        // Reads the 3 from the dropdown, makes it current and writes it to the store. In the
        // scripted case it also shows that a player's choice replaces the scripted 4.
        mm->ApplyGameSettings("Weather");
        EXPECT_EQ(mm->currentWeather, 3);
        EXPECT_EQ(engine.store().GetInt("Weather"), 3);
        engine.Destroy(root);
        engine.Destroy(canvas);
        // Runs a frame after the removals, before the next case builds another manager and canvas.
        engine.Frame(DT);
    }
}

TEST(WeatherLookTest, SunnyKeepsTheSceneLookAndTheOthersDarkenWetOrWhitenIt) {
    WeatherLook::Look clear;
    clear.skyTop = {0.09f, 0.16f, 0.40f, 1.0f};
    clear.skyHorizon = {0.98f, 0.58f, 0.32f, 1.0f};
    clear.fogStart = 160.0f;
    clear.fogEnd = 480.0f;
    clear.sunIntensity = 1.15f;
    // Rec. 709 luma weights, which sum to 1, turn a colour into one brightness figure so that
    // tinted skies can be compared. The clear horizon comes to about 0.646.
    auto luma = [](const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    WeatherLook::Look l;
    ASSERT_TRUE(WeatherLook::LookFor(clear, 0, l));
    EXPECT_EQ(l.skyHorizon.r, clear.skyHorizon.r);
    EXPECT_EQ(l.fogEnd, clear.fogEnd);
    EXPECT_EQ(l.sunIntensity, clear.sunIntensity);
    // One check covers three values, provided none of them is negative.
    EXPECT_EQ(l.wetness + l.snowCover + l.overcast, 0.0f);

    // Snow is the one row whose horizon must not be darker than the clear one.
    struct Case {
        int mode;
        bool wet, snow, darkerHorizon;
    } cases[] = {
        {1, true, false, true}, {2, false, true, false}, {3, false, false, true}, {4, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(WeatherLook::LookFor(clear, c.mode, l));
        EXPECT_EQ(l.wetness > 0.5f, c.wet);
        EXPECT_EQ(l.snowCover > 0.2f, c.snow);
        EXPECT_GT(l.overcast, 0.5f) << "no sun disc through cloud";
        EXPECT_LT(l.sunIntensity, clear.sunIntensity);
        EXPECT_LT(l.fogEnd, clear.fogEnd) << "weather closes the view in";
        EXPECT_EQ(luma(l.skyHorizon) < luma(clear.skyHorizon), c.darkerHorizon);
    }
    // The loop left mode 4 in l, so rain is computed again before the comparison.
    ASSERT_TRUE(WeatherLook::LookFor(clear, 1, l));
    WeatherLook::Look storm;
    ASSERT_TRUE(WeatherLook::LookFor(clear, 4, storm));
    EXPECT_LT(luma(storm.skyTop), luma(l.skyTop)) << "the storm is darker than rain";
    EXPECT_FALSE(WeatherLook::LookFor(clear, 5, l));
    EXPECT_FALSE(WeatherLook::LookFor(clear, -1, l));
}

TEST_F(WeatherTest, TheLookFollowsTheModeAndReturnsToTheSceneLook) {
    auto& rs = engine.Module<RenderSettings>();
    engine.BeginBatch();
    SceneObject* sunObject = engine.CreateObject("Sun");
    auto* sun = sunObject->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->intensity = 1.2f;
    rs.sun = sun;
    // Taken before the first frame, because the look component overwrites the live settings.
    const Color clearHorizon = rs.skyHorizon;
    auto* look = engine.CreateObject("Weather")->AddComponent<WeatherLook>();
    engine.EndBatch();
    // The manager is added after the look component, which therefore has to find it later.
    Make();
    m->currentWeather = static_cast<int>(MainManager::WeatherType::Rainy);
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(rs.wetness, 1.0f) << "the opening mode shows at once";
    EXPECT_LT(sun->intensity, 1.2f);
    EXPECT_LT(rs.skyHorizon.g, clearHorizon.g);

    m->currentWeather = static_cast<int>(MainManager::WeatherType::Sunny);
    engine.Frame(DT);
    EXPECT_GT(rs.wetness, 0.5f) << "a change blends over time";
    // 240 frames are four seconds, enough for the blend to finish. Getting back to 1.2 requires
    // the scene's own values to be kept apart from the dimmed live ones.
    for (int i = 0; i < 240; ++i) engine.Frame(DT);
    EXPECT_NEAR(rs.wetness, 0.0f, 1e-3f);
    EXPECT_NEAR(sun->intensity, 1.2f, 1e-3f);
    EXPECT_NEAR(rs.skyHorizon.g, clearHorizon.g, 1e-3f);

    // 12 names no mode, so half a second later the sunny look must still hold.
    m->currentWeather = 12;
    for (int i = 0; i < 30; ++i) engine.Frame(DT);
    EXPECT_NEAR(rs.wetness, 0.0f, 1e-3f);
    EXPECT_NEAR(look->shown().sunIntensity, 1.2f, 1e-3f);
}
