/*
 * Exercises the driving scene's manager as a whole: spawning the car, the opening, cameras,
 * pedals, dashboard, pause, saving and leaving. Make builds a small scene in one batch, with a
 * callback that adds the widgets a test needs, and returns the manager after its creation has run.
 * Tests then set fields or widgets, run frames and read the results from the manager, the car, the
 * widgets or the store. The car's controller is disabled, so its values stay as the tests set
 * them. Many tests push the two-second opening far into the future, since it would otherwise send
 * a camera request of its own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "game/controls/SteeringWheel.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

using namespace eng;
using game::MainManager;
using game::VehicleController;

namespace {

constexpr float DT = 1.0f / 60.0f;

// A driving scene in miniature: two car templates (a bare body with its controller, tagged
// "Player"), a spawn point, the manager and the HUD pieces each test asks for.
class MainManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        // The spawned root is renamed to Vehicle, so the name of this body child is what tells the
        // tests which template was used.
        for (const char* name : {"Car A", "Car B"}) {
            engine.RegisterTemplate(name, [name](SceneObject& root) {
                root.SetTag("Player");
                root.AddComponent<VehicleController>();
                root.engine().CreateObject(std::string("Body of ") + name, &root);
            });
        }
    }
    void TearDown() override { Log::SetEcho(true); }

    // Creates the manager; fill() sets scene fields before its creation runs.
    MainManager* Make(const std::function<void(MainManager&, SceneObject& root)>& fill = {}) {
        // Batched so that the manager is created with its fields filled. It spawns the car at that
        // point, which is why the car can be fetched right after EndBatch.
        engine.BeginBatch();
        root = engine.CreateObject("Manager");
        root->SetTag("Manager");
        auto* m = root->AddComponent<MainManager>();
        m->vehicles = {"Car A", "Car B"};
        spawnArea = engine.CreateObject("Spawn Area");
        spawn = engine.CreateObject("Spawn", spawnArea);
        spawn->transform().SetPosition({10.0f, 0.5f, -20.0f});
        m->spawnArea = spawnArea;
        m->characterSpawnPosition = spawn;
        // Runs after the defaults above, so a test can replace them, and before creation reads
        // them.
        if (fill) fill(*m, *root);
        engine.EndBatch();
        // The bare car has no wheels to drive: its own updates stay off, the tests set its state.
        if (VehicleController* car = m->vehicle.Get()) car->SetEnabled(false);
        return m;
    }
    // Named like the type it adds, which hides that type inside the class; hence the eng:: in the
    // call.
    SceneObject* Canvas(SceneObject& parent) {
        SceneObject* c = engine.CreateObject("Canvas", &parent);
        c->AddComponent<eng::Canvas>();
        return c;
    }
    SceneObject* Child(const std::string& name, SceneObject* parent = nullptr) {
        return engine.CreateObject(name, parent);
    }

    Engine engine;
    SceneObject* root = nullptr;
    SceneObject* spawnArea = nullptr;
    SceneObject* spawn = nullptr;
};

}  // namespace

// The stored index counts if it lies within the list and its lock key is set. With two cars, 1
// with the key gives Car B and 1 without it gives Car A; -3, 2 and 99 fall back to Car A although
// their keys are set.
TEST_F(MainManagerTest, SpawnsTheStoredCarAndFallsBackToCarZeroForIndexesOutsideTheList) {
    struct Case {
        bool stored;
        int value;
        bool bought;  // "Lock Vehicle <value>" is set
        const char* body;
    } cases[] = {{false, 0, false, "Body of Car A"}, {true, 1, true, "Body of Car B"},
                 {true, 1, false, "Body of Car A"},  {true, -3, true, "Body of Car A"},
                 {true, 2, true, "Body of Car A"},   {true, 99, true, "Body of Car A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.bought ? " bought" : " not bought"));
        // The store outlives each round, so a lock key from an earlier case would otherwise make
        // the next one's car count as bought.
        engine.store().DeleteAll();
        if (c.stored) engine.store().SetInt("Vehicle", c.value);
        if (c.bought) engine.store().SetInt("Lock Vehicle " + std::to_string(c.value), 1);
        MainManager* m = Make();
        SceneObject* car = m->spawnedVehicle.Get();
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->name, "Vehicle");
        EXPECT_NE(car->transform().Find(c.body), nullptr);
        EXPECT_EQ(car->transform().parent(), &spawnArea->transform());
        EXPECT_EQ(spawn->transform().parent(), &car->transform())
            << "the character's place rides with the car";
        EXPECT_NEAR(glm::length(car->transform().position() - Vec3(10.0f, 0.5f, -20.0f)), 0.0f, 1e-4f);
        EXPECT_EQ(m->vehicle.Get(), car->GetComponent<VehicleController>());
        EXPECT_EQ(m->target.Get(), car);
        engine.Destroy(root);
        // The spawn area is a root object of its own and holds the car, so destroying the manager
        // alone would leave both behind.
        engine.Destroy(spawnArea);
        engine.Frame(DT);
    }
}

TEST_F(MainManagerTest, OpeningLiftsTheDarkPageAfterTwoSecondsAndAdvancesTheCameraOnce) {
    // The scene starts with paused sound and slowed time. The first frame must restore the speed,
    // while the sound stays paused until the dark page lifts.
    engine.audioListener.paused = true;
    engine.time.timeScale = 0.1f;
    SceneObject* dark = nullptr;
    MainManager* m = Make([&](MainManager& mm, SceneObject& r) {
        dark = Child("Dark Page", &r);
        mm.darkPage = dark;
        for (int k = 0; k < 3; ++k) {
            SceneObject* rig = Child("Rig " + std::to_string(k));
            mm.allCameras.emplace_back(rig);
            mm.cameras.emplace_back(rig->AddComponent<Camera>());
        }
        mm.lights = true;
    });
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(engine.time.timeScale, 1.0f);
    EXPECT_TRUE(m->allCameras[0].Get()->IsActiveSelf());
    EXPECT_FALSE(m->allCameras[1].Get()->IsActiveSelf()) << "only the current rig is on";
    // With the frame above this makes 111 frames, about 1.85 s; the 12 further down reach 2.05 s.
    for (int i = 0; i < 110; ++i) engine.Frame(DT);
    EXPECT_TRUE(dark->IsActiveSelf());
    EXPECT_TRUE(engine.audioListener.paused);
    for (int i = 0; i < 12; ++i) engine.Frame(DT);
    EXPECT_FALSE(dark->IsActiveSelf());
    EXPECT_FALSE(engine.audioListener.paused);
    EXPECT_FALSE(m->lights);
    EXPECT_FALSE(m->kamera) << "the camera logic consumed the request";
    // The opening raises one camera request itself, which moves the ring from 0 to 1.
    EXPECT_EQ(m->whichCamera, 1);
    EXPECT_TRUE(m->allCameras[1].Get()->IsActiveSelf());
    EXPECT_FALSE(m->allCameras[0].Get()->IsActiveSelf());
}

// An ordinary request adds one, and 8 wraps to 0. With the car's drift flag up, the same request
// goes straight to the drift rig, from 5 to 2 instead of 6, and clears the flag; the next one
// carries on from there to 3.
TEST_F(MainManagerTest, CameraRingWrapsAndTheDriftCameraIsTakenOnRequest) {
    Text* title = nullptr;
    const char* names[9] = {"Normal Camera",   "Overhead Camera", "Drift Camera",
                            "Interior Camera", "Action Camera",   "Cinematic Camera",
                            "Photo Camera",    "Orbit Camera",    "Closer Camera"};
    MainManager* m = Make([&](MainManager& mm, SceneObject& r) {
        for (const char* n : names) {
            SceneObject* rig = Child(n);
            mm.allCameras.emplace_back(rig);
            mm.cameras.emplace_back(rig->AddComponent<Camera>());
        }
        title = Child("Title", &r)->AddComponent<Text>();
        mm.cameraText = title;
        mm.whichCamera = 8;
        mm.waitTwoSeconds = 100.0f;  // keep the opening out of the way
    });
    engine.store().SetInt("Language", 1);
    m->language = "Turkish";
    m->kamera = true;
    engine.Frame(DT);
    EXPECT_EQ(m->whichCamera, 0);
    EXPECT_EQ(m->CameraTypeChoise, 0);
    EXPECT_EQ(title->text, "Standart Kamera");
    EXPECT_TRUE(title->enabled());
    // Together with the frame that set the title this passes one second. The Text component is
    // switched off and not its object, which is still active.
    for (int i = 0; i < 60; ++i) engine.Frame(DT);
    EXPECT_FALSE(title->enabled()) << "the title shows for one second";
    EXPECT_TRUE(title->object().IsActiveSelf());

    m->whichCamera = 5;
    m->vehicle.Get()->driftCamera = true;
    m->kamera = true;
    engine.Frame(DT);
    EXPECT_EQ(m->whichCamera, 2);
    EXPECT_FALSE(m->vehicle.Get()->driftCamera);
    EXPECT_EQ(title->text, "Sürüklenme Kamerası");
    m->kamera = true;
    engine.Frame(DT);
    EXPECT_EQ(m->whichCamera, 3);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(m->allCameras[k].Get()->IsActiveSelf(), k == 3) << k;
}

// Each call adds 30 and returns to 150 when the sum exceeds 550: 520 becomes 550 and stays, while
// 530 would be 560 and 540 would be 570, so both wrap.
TEST_F(MainManagerTest, SteeringAngleStepsByThirtyAndWrapsAboveFiveHundredFifty) {
    game::SteeringWheel* wheel = nullptr;
    Text* label = nullptr;
    MainManager* m = Make([&](MainManager& mm, SceneObject& r) {
        wheel = Child("Wheel", &r)->AddComponent<game::SteeringWheel>();
        label = Child("Angle", &r)->AddComponent<Text>();
        mm.steeringWheel = wheel;
        mm.steeringAngle = label;
    });
    m->language = "Turkish";
    m->SetSteeringAngle();
    EXPECT_FLOAT_EQ(wheel->maxSteeringAngle, 180.0f);
    EXPECT_EQ(label->text, "+ Direksiyon Açısı : 180°+");
    struct Case {
        float from, to;
    } cases[] = {{540, 150}, {510, 540}, {520, 550}, {530, 150}};
    for (const Case& c : cases) {
        wheel->maxSteeringAngle = c.from;
        m->SetSteeringAngle();
        EXPECT_FLOAT_EQ(wheel->maxSteeringAngle, c.to) << c.from;
    }
}

// Both known names clear the eight held controls, so a button down at the moment of the change
// does not stay pressed. The whole name has to match: Pause alone does nothing.
TEST_F(MainManagerTest, PauseNamesReleaseTheHoldsAndOthersDoNothing) {
    MainManager* m = Make();
    auto hold = [m] {
        m->gas = m->reverse = m->left = m->right = m->brake = m->handbrake = m->boost = m->burnout = true;
    };
    hold();
    m->Pause("Pause");
    EXPECT_FALSE(m->pause);
    EXPECT_TRUE(m->gas) << "an unknown name changes nothing";
    m->Pause("Pause The Game");
    EXPECT_TRUE(m->pause);
    for (bool f : {m->gas, m->reverse, m->left, m->right, m->brake, m->handbrake, m->boost, m->burnout})
        EXPECT_FALSE(f);
    hold();
    m->Pause("Play The Game");
    EXPECT_FALSE(m->pause);
    EXPECT_FALSE(m->gas);
}

// Pausing here slows time to a half, the same scale as slow motion, and does not stop it. With the
// canvas off, slow motion has no effect and the scale goes back to 1.
TEST_F(MainManagerTest, SlowMotionAndPauseHalveTimeOnlyWhileTheHudIsShown) {
    SceneObject* canvas = nullptr;
    MainManager* m = Make([&](MainManager& mm, SceneObject& r) {
        canvas = Canvas(r);
        mm.canvas = canvas;
        mm.waitTwoSeconds = 100.0f;
    });
    m->slowy = true;
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(engine.time.timeScale, 0.5f);
    m->slowy = false;
    m->pause = true;
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(engine.time.timeScale, 0.5f);
    m->pause = false;
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(engine.time.timeScale, 1.0f);
    canvas->SetActive(false);
    m->slowy = true;
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(engine.time.timeScale, 1.0f);
}

// A lever value is snapped to 0, 0.5 or 1, and that position sets the buttons of the four schemes
// together: 0 shows gas and brake, 0.5 gas and automatic, 1 reverse and brake. The middle position
// sets reverseGear on the car while isReverse stays false, and position 1 does the opposite, so
// the two flags must not be taken for one another.
TEST_F(MainManagerTest, GearLeverDecidesThePedalsOfEveryScheme) {
    std::vector<Scrollbar*> levers;
    MainManager* m = Make([&](MainManager& mm, SceneObject& r) {
        SceneObject* canvas = Canvas(r);
        for (int i = 0; i < 4; ++i) {
            mm.gasButtons.emplace_back(Child("Gas", canvas));
            mm.reverseButtons.emplace_back(Child("Reverse", canvas));
            mm.brakeButtons.emplace_back(Child("Brake", canvas));
            mm.automaticButtons.emplace_back(Child("Automatic", canvas));
            mm.gearShifter.emplace_back(Child("Shifter", canvas));
            if (i < 3) {  // three levers for four schemes: the automatic scheme has none
                auto* lever = UiFactory::CreateScrollbar(*canvas, "Lever", {0, 0}, {80, 300});
                levers.push_back(lever);
                mm.gearScrollbar.emplace_back(lever);
            }
        }
        mm.waitTwoSeconds = 100.0f;
    });
    VehicleController* car = m->vehicle.Get();
    auto shown = [](const std::vector<Ref<SceneObject>>& list, size_t i) {
        return list[i].Get()->IsActiveSelf();
    };
    struct Case {
        int scheme;
        // Index of the lever that counts for the scheme. Scheme 3 has none of its own and uses
        // lever 2.
        size_t decider;
        float value;
        float snapped;
        bool gas, reverse, brake, automatic, reverseGear, isReverse;
    } cases[] = {
        {0, 0, 0.8f, 1.0f, false, true, true, false, false, true},
        {0, 0, 0.2f, 0.0f, true, false, true, false, false, false},
        {1, 1, 0.5f, 0.5f, true, false, false, true, true, false},
        {3, 2, 0.9f, 1.0f, false, true, true, false, false, true},
        {2, 2, 0.1f, 0.0f, true, false, true, false, false, false},  // scheme 2 keeps lever 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        m->ControllerChoise = c.scheme;
        // The other levers still stand where they were, so the checks show that the deciding one
        // wins and that the rest are moved along with it.
        levers[c.decider]->SetValueWithoutNotify(c.value);
        engine.Frame(DT);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(shown(m->gasButtons, i), c.gas) << i;
            EXPECT_EQ(shown(m->reverseButtons, i), c.reverse) << i;
            EXPECT_EQ(shown(m->brakeButtons, i), c.brake) << i;
            EXPECT_EQ(shown(m->automaticButtons, i), c.automatic) << i;
            EXPECT_FALSE(shown(m->gearShifter, i)) << i;
        }
        for (Scrollbar* lever : levers) EXPECT_FLOAT_EQ(lever->value(), c.snapped);
        EXPECT_EQ(car->reverseGear, c.reverseGear);
        EXPECT_TRUE(car->automaticGear);
        EXPECT_EQ(m->isReverse, c.isReverse);
    }
}

// A missing list entry is skipped and the others are still set. Scheme 1 has no lever here, so the
// reverse buttons stay on as created. With scheme 0, a lever value of 1 hides the single gas
// button and shows the four reverse buttons.
TEST_F(MainManagerTest, ShortWidgetListsAreSkippedNotOverrun) {
    MainManager* m = Make([&](MainManager& mm, SceneObject& r) {
        SceneObject* canvas = Canvas(r);
        for (int i = 0; i < 4; ++i) mm.reverseButtons.emplace_back(Child("Reverse", canvas));
        mm.gasButtons.emplace_back(Child("Gas", canvas));  // one of four
        mm.gearScrollbar.emplace_back(UiFactory::CreateScrollbar(*canvas, "Lever", {0, 0}, {80, 300}));
        for (int i = 0; i < 5; ++i) mm.allBoost.emplace_back(Child("Boost " + std::to_string(i), canvas));
        mm.waitTwoSeconds = 100.0f;
    });
    m->ControllerChoise = 1;  // its lever (index 1) is missing: nothing is decided
    engine.Frame(DT);
    EXPECT_TRUE(m->reverseButtons[0].Get()->IsActiveSelf());
    m->ControllerChoise = 0;
    m->gearScrollbar[0].Get()->SetValueWithoutNotify(1.0f);
    engine.Frame(DT);
    EXPECT_FALSE(m->gasButtons[0].Get()->IsActiveSelf());
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(m->reverseButtons[i].Get()->IsActiveSelf()) << i;

    engine.store().SetInt("ManuelBoost", 0);
    auto* toggle = UiFactory::CreateToggle(*root, "Manual Boost", "", {0, 0}, {100, 50});
    m->manuelBoost = toggle;
    toggle->SetIsOnWithoutNotify(true);
    // The call reads the toggle and switches allBoost: on shows entries 0 to 3 and hides 4, off
    // shows 4 alone.
    m->ApplyGameSettings("ManuelBoost");
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(m->allBoost[i].Get()->IsActiveSelf(), i < 4) << i;
    toggle->SetIsOnWithoutNotify(false);
    m->ApplyGameSettings("ManuelBoost");
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(m->allBoost[i].Get()->IsActiveSelf(), i >= 4) << i;
    EXPECT_EQ(engine.store().GetInt("ManuelBoost"), 0);
}

// The displayed speed is carSpeed times 1.4, so 100 reads 140 and turns the needle to -140, read
// back as 220. The gear shown is the index plus one, so 2 appears as 3. Without control it shows
// N, and reverse takes precedence over that, since canControl is still false when R appears.
TEST_F(MainManagerTest, DashboardShowsSpeedDigitsNeedlesAndGear) {
    Text* gear = nullptr;
    RectTransform* kmh = nullptr;
    SceneObject* digits = nullptr;
    MainManager* m = Make([&](MainManager& mm, SceneObject& r) {
        SceneObject* canvas = Canvas(r);
        digits = Child("Speed", canvas);
        // The digits are addressed by child order, so they are created as hundreds, tens and
        // units.
        for (const char* n : {"H", "T", "U"}) Child(n, digits)->AddComponent<Text>();
        mm.speedKMH = digits;
        gear = Child("Gear", canvas)->AddComponent<Text>();
        mm.gear = gear;
        kmh = Child("Needle", canvas)->AddComponent<RectTransform>();
        mm.KMHNeedle = kmh;
        mm.waitTwoSeconds = 100.0f;
    });
    VehicleController* car = m->vehicle.Get();
    auto digit = [&](int i) { return digits->transform().GetChild(i)->object().GetComponent<Text>()->text; };
    car->carSpeed = 100.0f;
    car->currentGear = 2;
    engine.Frame(DT);
    EXPECT_EQ(digit(0) + digit(1) + digit(2), "140");
    EXPECT_NEAR(kmh->transform().localEulerDegrees().z, 220.0f, 1e-3f) << "-140 degrees";
    EXPECT_EQ(gear->text, "3");
    // Dividing by 1.4 first makes the displayed speed 1234. Tens and units take one digit each,
    // and the first text takes the rest, 12.
    car->carSpeed = 1234.0f / 1.4f;
    car->canControl = false;
    engine.Frame(DT);
    EXPECT_EQ(digit(0), "12");
    EXPECT_EQ(digit(1), "3");
    EXPECT_EQ(digit(2), "4");
    EXPECT_EQ(gear->text, "N");
    m->isReverse = true;
    engine.Frame(DT);
    EXPECT_EQ(gear->text, "R");
}

// Hiding sets the alpha to 0 and leaves A's red at 0.2; showing again brings back each graphic's
// own alpha, 0.8 for A and not 1. UIElements lists the graphics to be spared and uiElements those
// collected from the canvas: the names differ in case alone.
TEST_F(MainManagerTest, HidingTheHudKeepsTheExemptGraphicsAndRestoresColours) {
    Image* a = nullptr;
    Image* b = nullptr;
    Image* keep = nullptr;
    MainManager* m = Make([&](MainManager& mm, SceneObject& r) {
        SceneObject* canvas = Canvas(r);
        a = Child("A", canvas)->AddComponent<Image>();
        a->color = {0.2f, 0.4f, 0.6f, 0.8f};
        b = Child("B", canvas)->AddComponent<Image>();
        SceneObject* hidden = Child("Hidden", canvas);
        hidden->AddComponent<Image>();
        hidden->SetActive(false);
        keep = Child("Keep", canvas)->AddComponent<Image>();
        mm.UIElements.emplace_back(keep);
        mm.waitTwoSeconds = 100.0f;
    });
    engine.Frame(DT);
    EXPECT_EQ(m->uiElements.size(), 4u) << "inactive graphics are collected too";
    m->HideInspector();
    EXPECT_TRUE(m->transparentMode);
    EXPECT_FLOAT_EQ(a->color.w, 0.0f);
    EXPECT_FLOAT_EQ(a->color.x, 0.2f);
    EXPECT_FLOAT_EQ(b->color.w, 0.0f);
    EXPECT_FLOAT_EQ(keep->color.w, 1.0f);
    m->HideInspector();
    EXPECT_FALSE(m->transparentMode);
    EXPECT_FLOAT_EQ(a->color.w, 0.8f);
    EXPECT_FLOAT_EQ(b->color.w, 1.0f);
}

TEST_F(MainManagerTest, LevelNamesAndTheFixedWaitWithoutAnAdManager) {
    MainManager* m = Make([&](MainManager& mm, SceneObject&) { mm.waitTwoSeconds = 100.0f; });
    // Restart resolves to the active scene's own name. Leaving has then begun, so the Garage
    // request that follows does not change levelName.
    m->LoadedLevel("Restart");
    EXPECT_EQ(m->levelName, engine.scenes().activeSceneName());
    m->LoadedLevel("Garage");  // a second request while leaving is ignored
    EXPECT_EQ(m->levelName, engine.scenes().activeSceneName());

    // A second manager is needed because the first is already leaving. No frame has run yet, so
    // both waits start together: 170 frames are 2.83 s and 190 are 3.17 s, on either side of the 3
    // s.
    MainManager* other = Make([&](MainManager& mm, SceneObject&) { mm.waitTwoSeconds = 100.0f; });
    other->LoadedLevel("Garage");
    EXPECT_EQ(other->levelName, "Garage");
    EXPECT_FALSE(engine.audioListener.paused);
    for (int i = 0; i < 170; ++i) engine.Frame(DT);
    EXPECT_FALSE(engine.audioListener.paused) << "not before 3 s";
    for (int i = 0; i < 20; ++i) engine.Frame(DT);
    EXPECT_TRUE(engine.audioListener.paused) << "the change pauses the audio";
}

// 2345 points are 234.5 money, of which CashIn itself credits 234, and the two saves find nothing
// left to add. The manager loads the best score on creation, so the store has to be filled before
// Make.
TEST_F(MainManagerTest, SavingTwiceCreditsTheDriftMoneyOnce) {
    engine.store().SetInt("CashMoney", 571);
    engine.store().SetFloat("BestDriftScore", 1500.0f);
    MainManager* m = Make();
    EXPECT_FLOAT_EQ(m->bestDriftScore, 1500.0f);
    m->CashIn(2345.0f, engine.store());
    EXPECT_EQ(engine.store().GetInt("CashMoney"), 571 + 234) << "credited when cashed in";
    m->SaveDatabase();
    m->SaveDatabase();
    EXPECT_EQ(engine.store().GetInt("CashMoney"), 571 + 234);
    EXPECT_FLOAT_EQ(engine.store().GetFloat("BestDriftScore"), 2345.0f);
}

// The aids are matched by position: toggle, slider and label at one index belong to the same aid,
// such as 0 for the anti-lock brake, 2 for steering, 4 for drift and 5 for turning. callingData
// copies from the car to the panel, transferData from the panel to the car, and setDriftHelper
// flips that one switch.
TEST_F(MainManagerTest, TuningPanelAndCarExchangeTheSixAidsBothWays) {
    std::vector<Toggle*> toggles;
    std::vector<Slider*> sliders;
    std::vector<Text*> labels;
    MainManager* m = Make([&](MainManager& mm, SceneObject& r) {
        SceneObject* c = Canvas(r);
        for (int i = 0; i < 6; ++i) {
            const std::string n = std::to_string(i);
            toggles.push_back(UiFactory::CreateToggle(*c, "Aid " + n, "", {0, 0}, {60, 60}));
            sliders.push_back(
                UiFactory::CreateSlider(*c, "Aid Slider " + n, {0, 0}, {200, 40}, 0.0f, 1.0f, 0.0f));
            labels.push_back(UiFactory::CreateText(*c, "Aid Value " + n, "", {0, 0}, {80, 40}));
            mm.wheelSystemToggle.emplace_back(toggles.back());
            mm.wheelSystemSlider.emplace_back(sliders.back());
            mm.wheelSystemValue.emplace_back(labels.back());
        }
    });
    engine.Frame(DT);
    VehicleController* car = m->vehicle.Get();
    ASSERT_NE(car, nullptr);
    // Before the first frame the panel shows what the car has.
    EXPECT_EQ(toggles[2]->isOn(), car->setSteerHelper);
    EXPECT_FLOAT_EQ(sliders[4]->value(), car->driftHelper);
    EXPECT_FALSE(labels[3]->text.empty());

    // The widgets are changed without notifying, so it is transferData and not a listener that
    // brings the values to the car.
    toggles[2]->SetIsOnWithoutNotify(false);
    sliders[2]->SetValueWithoutNotify(0.5f);
    toggles[0]->SetIsOnWithoutNotify(true);
    sliders[0]->SetValueWithoutNotify(0.26f);
    m->WheelSystem("transferData");
    EXPECT_FALSE(car->setSteerHelper);
    EXPECT_FLOAT_EQ(car->steerHelper, 0.5f);
    EXPECT_EQ(labels[2]->text, "0.5");
    EXPECT_TRUE(car->setAntiLockBrake);
    EXPECT_FLOAT_EQ(car->antiLockBrake, 0.26f);
    // The label is rounded to one decimal, 0.26 to 0.3, while the car gets the slider's own value.
    EXPECT_EQ(labels[0]->text, "0.3");

    // The starting value is read first, so the two flips are checked without assuming what the
    // car's default is.
    const bool drift = car->setDriftHelper;
    m->WheelSystem("setDriftHelper");
    EXPECT_EQ(car->setDriftHelper, !drift);
    m->WheelSystem("setDriftHelper");
    EXPECT_EQ(car->setDriftHelper, drift);

    car->setTurnHelper = true;
    car->turnHelper = 0.85f;
    m->WheelSystem("callingData");
    EXPECT_TRUE(toggles[5]->isOn());
    EXPECT_FLOAT_EQ(sliders[5]->value(), 0.85f);
    EXPECT_EQ(labels[5]->text, "0.9");

    m->SetWheelSystemValue(6, true, 9.0f);  // outside the six positions: nothing
    m->SetWheelSystemValue(-1, true, 9.0f);
    m->WheelSystem("unknown key");
    EXPECT_FLOAT_EQ(car->turnHelper, 0.85f);
}
