#include <functional>
#include <string>
#include <vector>

#include "content/DataFile.h"
#include "content/DrivingWorld.h"
#include "content/Scenes.h"
#include "content/cars/CarTemplates.h"
#include "content/characters/OnFootScene.h"
#include "content/ui/UiKit.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "game/cameras/VehicleCamera.h"
#include "game/controls/SteeringWheel.h"
#include "game/controls/TouchInputController.h"
#include "game/driving/MainManager.h"

namespace content {
namespace {

using eng::Vec2;
using eng::Vec3;
using eng::Vec4;
using game::MainManager;
using ManagerRef = eng::Ref<MainManager>;

const Vec4 DARK_LABEL{0.08f, 0.08f, 0.1f, 1.0f};
const Vec4 PEDAL{0.20f, 0.22f, 0.28f, 0.92f};
const Vec4 GAS_GREEN{0.24f, 0.62f, 0.34f, 0.95f};
const Vec4 BRAKE_RED{0.72f, 0.22f, 0.2f, 0.95f};
const Vec4 BOOST_BLUE{0.22f, 0.5f, 0.92f, 0.95f};
const Vec4 CLEAR{0.0f, 0.0f, 0.0f, 0.0f};

// How a HUD control talks to the bus: hold pairs through GetAxis or GetKey, one-shot requests
// and toggles through GeyKeyInquiry.
enum class Bus { Axis, Key, Inquiry };

// An empty full-screen group under the HUD canvas.
eng::SceneObject* Group(eng::SceneObject& parent, const std::string& name) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    ui::Fill(*o);
    return o;
}

eng::Image* Picture(eng::SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                    Vec4 color, const std::string& shape = "", float corner = 0.0f) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    ui::Place(*o, anchor, pos, size);
    auto* image = o->AddComponent<eng::Image>();
    image->color = color;
    image->shape = shape;
    image->cornerRadius = corner;
    return image;
}

// A control named after its command: a rounded plate, its icon (a shape the interface draws)
// and a small caption under the icon. Hold controls send "<name> Active" on press and
// "<name> Inactive" on release; the others send their name once per click.
eng::SceneObject* BusControl(eng::SceneObject& parent, const ManagerRef& manager, const std::string& name,
                             Bus bus, const std::string& label, Vec2 anchor, Vec2 pos, Vec2 size, Vec4 color,
                             const std::string& shape, int fontSize = 30) {
    eng::SceneObject* o = nullptr;
    if (bus == Bus::Inquiry) {
        eng::Button* b = ui::MakeButton(
            parent, name, "", anchor, pos, size,
            [manager, name] {
                if (MainManager* m = manager.Get()) m->GeyKeyInquiry(name);
            },
            fontSize, color);
        o = &b->object();
    } else {
        o = &Picture(parent, name, anchor, pos, size, color, "", std::min(size.x, size.y) * 0.2f)->object();
        auto* trigger = o->AddComponent<eng::EventTrigger>();
        auto send = [manager, name, bus](bool held) {
            MainManager* m = manager.Get();
            if (!m) return;
            const std::string command = name + (held ? " Active" : " Inactive");
            if (bus == Bus::Axis) {
                m->GetAxis(command);
            } else {
                m->GetKey(command);
            }
        };
        trigger->Add(eng::PointerEventType::PointerDown, [send](const eng::PointerEvent&) { send(true); });
        trigger->Add(eng::PointerEventType::PointerUp, [send](const eng::PointerEvent&) { send(false); });
    }
    const bool captioned = !label.empty();
    if (!shape.empty()) {
        const float iconSize = std::min(size.x, size.y) * (captioned ? 0.58f : 0.72f);
        eng::Image* icon = Picture(*o, "Icon", {0.5f, 0.5f}, {0, captioned ? size.y * 0.1f : 0.0f},
                                   {iconSize, iconSize}, {1.0f, 1.0f, 1.0f, 0.95f}, shape);
        icon->raycastTarget = false;
    }
    if (captioned) {
        const bool under = !shape.empty();
        ui::MakeText(*o, "Text", label, {0.5f, under ? 0.0f : 0.5f}, {0, under ? fontSize * 0.9f : 0.0f},
                     {size.x, fontSize * 1.4f}, under ? fontSize : fontSize + 6);
    }
    return o;
}

// The widgets every scheme shares on the right: pedals, handbrake, lever, boost, burnout and
// the (hidden) gear stick.
struct SchemeWidgets {
    eng::SceneObject* gas = nullptr;
    eng::SceneObject* reverse = nullptr;
    eng::SceneObject* brake = nullptr;
    eng::SceneObject* automatic = nullptr;
    eng::SceneObject* gearShifter = nullptr;
    eng::Scrollbar* lever = nullptr;
    eng::SceneObject* manualBoost = nullptr;
    eng::SceneObject* automaticBoost = nullptr;
    eng::SceneObject* burnout = nullptr;
};

SchemeWidgets RightHandControls(eng::SceneObject& scheme, const ManagerRef& m, bool withLever) {
    SchemeWidgets w;
    // Right thumb drives: gas on the edge, brake inside it (LOOK: pedals larger than buttons).
    w.gas = BusControl(scheme, m, "Gas", Bus::Axis, "GAS", {1, 0}, {-150, 210}, {210, 330}, GAS_GREEN,
                       "gas pedal");
    w.reverse = BusControl(scheme, m, "Reverse", Bus::Axis, "REVERSE", {1, 0}, {-150, 210}, {210, 330}, PEDAL,
                           "gas pedal");
    w.brake = BusControl(scheme, m, "Brake", Bus::Key, "BRAKE", {1, 0}, {-400, 170}, {210, 250}, BRAKE_RED,
                         "brake pedal");
    // In the lever's middle position the pedal beside the gas brakes and then backs up.
    w.automatic = BusControl(scheme, m, "Reverse", Bus::Axis, "BRAKE / R", {1, 0}, {-400, 170}, {210, 250},
                             BRAKE_RED, "brake pedal");
    BusControl(scheme, m, "Handbrake", Bus::Key, "HANDBRAKE", {1, 0}, {-400, 420}, {190, 160}, PEDAL,
               "handbrake", 26);
    w.manualBoost = BusControl(scheme, m, "Boost", Bus::Key, "BOOST", {1, 0}, {-150, 500}, {160, 160},
                               BOOST_BLUE, "flame");
    w.automaticBoost = BusControl(scheme, m, "Boost", Bus::Inquiry, "BOOST", {1, 0}, {-150, 500}, {160, 160},
                                  BOOST_BLUE, "flame");
    w.burnout =
        BusControl(scheme, m, "Burnout", Bus::Key, "BURNOUT", {1, 0}, {-620, 560}, {170, 130}, PEDAL, "", 30);
    w.gearShifter = scheme.engine().CreateObject("Gear Shifter", &scheme);
    ui::Place(*w.gearShifter, {1, 0}, {-620, 720}, {160, 260});
    BusControl(*w.gearShifter, m, "ShiftUp", Bus::Inquiry, "", {0.5f, 1}, {0, -60}, {150, 120}, PEDAL,
               "chevron up");
    BusControl(*w.gearShifter, m, "ShiftDown", Bus::Inquiry, "", {0.5f, 0}, {0, 60}, {150, 120}, PEDAL,
               "chevron down");
    if (withLever) {
        // Drive at the bottom, automatic in the middle, reverse at the top.
        w.lever = eng::UiFactory::CreateScrollbar(scheme, "Gear Lever", {960 - 700, -540 + 260}, {110, 330},
                                                  eng::SlideDirection::BottomToTop, 0.34f);
        w.lever->numberOfSteps = 3;
        w.lever->SetValueWithoutNotify(0.0f);
        ui::MakeText(w.lever->object(), "Drive Mark", "D", {1, 0}, {40, 40}, {60, 60}, 34, ui::DIM);
        ui::MakeText(w.lever->object(), "Reverse Mark", "R", {1, 1}, {40, -40}, {60, 60}, 34, ui::DIM);
    }
    return w;
}

void SteeringArrows(eng::SceneObject& scheme, const ManagerRef& m) {
    // Left thumb steers.
    BusControl(scheme, m, "Left", Bus::Axis, "", {0, 0}, {170, 210}, {230, 230}, PEDAL, "arrow left");
    BusControl(scheme, m, "Right", Bus::Axis, "", {0, 0}, {430, 210}, {230, 230}, PEDAL, "arrow right");
}

void Slot(std::vector<eng::Ref<eng::SceneObject>>& list, eng::SceneObject* o) {
    list.emplace_back(o);
}

struct LabelTable {
    std::vector<std::string> names;
    std::vector<eng::Text*> texts;
    void Set(const std::string& name, eng::Text* t) {
        for (size_t k = 0; k < names.size(); ++k) {
            if (names[k] == name) texts[k] = t;
        }
    }
};

eng::Text* PanelButton(eng::SceneObject& panel, const std::string& name, const std::string& label, Vec2 pos,
                       std::function<void()> onClick, Vec4 color = ui::BUTTON, Vec2 size = {380, 120}) {
    eng::Button* b =
        ui::MakeButton(panel, name, label, {0.5f, 0.5f}, pos, size, std::move(onClick), 44, color);
    return ui::ButtonLabel(*b);
}

// A row of the settings panel: its label on the left, the control on the right.
eng::Text* RowLabel(eng::SceneObject& panel, const std::string& name, float x, float y) {
    return ui::MakeText(panel, name + " Label", name, {0.5f, 0.5f}, {x - 250, y}, {420, 60}, 32, ui::DIM,
                        eng::TextAnchor::MiddleRight);
}

void BuildSettingsPanel(eng::SceneObject& canvas, MainManager& manager, const DataValue& lists,
                        LabelTable& labels) {
    ManagerRef m(&manager);
    eng::SceneObject* panel = ui::MakePanel(canvas, "Settings Panel", {0.5f, 0.5f}, {0, 0}, {1640, 940});
    labels.Set("SettingsTitle", ui::MakeText(*panel, "Settings Title", "SETTINGS", {0.5f, 1}, {0, -60},
                                             {900, 80}, 56, ui::ACCENT));
    auto apply = [m](const char* group) {
        return [m, group] {
            if (MainManager* mm = m.Get()) mm->ApplyGameSettings(group);
        };
    };
    using eng::UiFactory;
    const float lx = -400.0f, rx = 420.0f;
    float y = 300.0f;
    auto slider = [&](const char* label, const char* name, const char* key, const char* group) {
        labels.Set(label, RowLabel(*panel, label, lx, y));
        const game::GameSettings::Setting& range = game::GameSettings::SettingFor(key);
        eng::Slider* s =
            UiFactory::CreateSlider(*panel, name, {lx + 120, y}, {360, 44}, range.min, range.max, range.min);
        s->onValueChanged.AddListener([f = apply(group)](float) { f(); });
        y -= 100.0f;
        return s;
    };
    manager.gameMusic = slider("Music", "Music Slider", "GameMusic", "Music");
    manager.gameSound = slider("Sound", "Sound Slider", "GameSound", "Sounds");
    manager.drawDistance = slider("DrawDistance", "Draw Distance Slider", "DrawDistance", "DrawDistance");
    auto toggle = [&](const char* label, const char* name, const char* group) {
        labels.Set(label, RowLabel(*panel, label, lx, y));
        eng::Toggle* t = UiFactory::CreateToggle(*panel, name, "", {lx + 120, y}, {200, 60});
        t->onValueChanged.AddListener([f = apply(group)](bool) { f(); });
        y -= 100.0f;
        return t;
    };
    manager.frameRate = toggle("FrameRate", "Frame Rate Toggle", "FrameRate");
    manager.shadows = toggle("Shadows", "Shadows Toggle", "Shadows");
    manager.interactions = toggle("Interactions", "Interactions Toggle", "Interactions");
    manager.manuelBoost = toggle("ManuelBoost", "Manual Boost Toggle", "ManuelBoost");
    y = 300.0f;
    auto dropdown = [&](const char* label, const char* name, const char* list, const char* group) {
        labels.Set(label, RowLabel(*panel, label, rx, y));
        eng::Dropdown* d =
            UiFactory::CreateDropdown(*panel, name, lists[list].AsTextList(1), {rx + 180, y}, {480, 70});
        d->onValueChanged.AddListener([f = apply(group)](int) { f(); });
        y -= 110.0f;
        return d;
    };
    manager.graphics = dropdown("Graphics", "Graphics Dropdown", "graphics", "Graphics");
    manager.antiAliasing = dropdown("AntiAliasing", "Anti Aliasing Dropdown", "antiAliasing", "Antialiasing");
    manager.controls = dropdown("Controls", "Controls Dropdown", "controls", "Controls");
    manager.resolutions = dropdown("Resolution", "Resolutions Dropdown", "resolutions", "Resolutions");
    manager.colorCorrection =
        dropdown("ColorCorrection", "Color Correction Dropdown", "colorCorrection", "ColorCorrection");
    eng::SceneObject* panelObject = panel;
    labels.Set("Close", PanelButton(
                            *panel, "Settings Close", "CLOSE", {0, -390},
                            [p = eng::Ref<eng::SceneObject>(panelObject)] {
                                if (p) p->SetActive(false);
                            },
                            ui::ACCENT));
    panel->SetActive(false);
}

void BuildTuningPanel(eng::SceneObject& canvas, MainManager& manager, const DataValue& lists,
                      LabelTable& labels) {
    ManagerRef m(&manager);
    eng::SceneObject* panel = ui::MakePanel(canvas, "Tuning Panel", {0.5f, 0.5f}, {0, 0}, {1200, 760});
    labels.Set("TuningTitle", ui::MakeText(*panel, "Tuning Title", "TUNING", {0.5f, 1}, {0, -60}, {900, 80},
                                           56, ui::ACCENT));
    using eng::UiFactory;
    float y = 200.0f;
    auto dropdown = [&](const char* label, const char* name, const char* list) {
        labels.Set(label, RowLabel(*panel, label, -60.0f, y));
        eng::Dropdown* d =
            UiFactory::CreateDropdown(*panel, name, lists[list].AsTextList(1), {200, y}, {520, 70});
        y -= 120.0f;
        return d;
    };
    eng::Dropdown* type = dropdown("DriveType", "Drive Type Dropdown", "driveTypes");
    eng::Dropdown* engineList = dropdown("EngineSound", "Engine Sound Dropdown", "engineSounds");
    eng::Dropdown* steering = dropdown("SteeringList", "Steering Angle Dropdown", "steeringAngles");
    eng::Dropdown* handling = dropdown("Handling", "Handling Dropdown", "handling");
    auto typeChange = [m](int) {
        if (MainManager* mm = m.Get()) mm->SetTypeChange();
    };
    type->onValueChanged.AddListener(typeChange);
    handling->onValueChanged.AddListener(typeChange);
    engineList->onValueChanged.AddListener([m](int) {
        if (MainManager* mm = m.Get()) mm->SetEngineChange();
    });
    steering->onValueChanged.AddListener([m](int index) {
        MainManager* mm = m.Get();
        if (!mm) return;
        if (game::SteeringWheel* w = mm->steeringWheel.Get()) w->UpdateAngle(index);
        mm->UpdateLanguage("Steering");
    });
    manager.typeDropdown = type;
    manager.engineDropdown = engineList;
    manager.steeringDropdown = steering;
    manager.controllerDropdown = handling;
    auto& bank = panel->engine().Module<eng::SoundBank>();
    for (int v = 0; v < 4; ++v) {
        manager.lowEngineClips.push_back(bank.Get("engine low " + std::to_string(v)));
        manager.highEngineClips.push_back(bank.Get("engine high " + std::to_string(v)));
    }
    labels.Set("TuningClose", PanelButton(
                                  *panel, "Tuning Close", "CLOSE", {0, -300},
                                  [p = eng::Ref<eng::SceneObject>(panel)] {
                                      if (p) p->SetActive(false);
                                  },
                                  ui::ACCENT));
    manager.wheelContent = panel;
    panel->SetActive(false);
}

// The dashboard at the bottom centre: speed digits between the two round gauges, the gear above
// them, the boost and fuel bars below.
void BuildDashboard(eng::SceneObject& hud, MainManager& manager) {
    eng::SceneObject* dash = ui::MakePanel(hud, "Dashboard", {0.5f, 0}, {0, 16}, {760, 300});
    dash->GetComponent<eng::Panel>()->raycastTarget = false;
    auto gauge = [&](const std::string& name, float x) -> eng::RectTransform* {
        eng::Image* face =
            Picture(*dash, name, {0.5f, 0.5f}, {x, 10}, {210, 210}, {0.10f, 0.11f, 0.15f, 1}, "circle");
        face->raycastTarget = false;
        eng::Image* ring = Picture(face->object(), "Ring", {0.5f, 0.5f}, {0, 0}, {210, 210}, ui::DIM, "ring");
        ring->raycastTarget = false;
        // The needle shape points up from its rectangle's centre, which sits on the gauge's.
        eng::Image* needle =
            Picture(face->object(), name + " Needle", {0.5f, 0.5f}, {0, 0}, {190, 190}, ui::ACCENT, "needle");
        needle->raycastTarget = false;
        return needle->rectTransform();
    };
    manager.KMHNeedle = gauge("Speed Gauge", -255.0f);
    manager.RPMNeedle = gauge("Rev Gauge", 255.0f);
    eng::SceneObject* digits = dash->engine().CreateObject("Speed KMH", dash);
    ui::Place(*digits, {0.5f, 0.5f}, {0, -10}, {270, 130});
    const char* names[3] = {"Hundreds", "Tens", "Units"};
    for (int i = 0; i < 3; ++i) {
        // One label per digit keeps the digits from jittering as the speed changes.
        ui::MakeText(*digits, names[i], "0", {0.5f, 0.5f}, {(i - 1) * 82.0f, 0}, {80, 130}, 110);
    }
    manager.speedKMH = digits;
    ui::MakeText(*dash, "Speed Unit", "KM/H", {0.5f, 0.5f}, {0, -98}, {200, 40}, 30, ui::DIM);
    manager.gear = ui::MakeText(*dash, "Gear", "N", {0.5f, 1}, {0, -8}, {120, 64}, 56, ui::ACCENT);
    eng::Image* boostBack =
        Picture(*dash, "Boost Back", {0.5f, 0}, {-130, 22}, {250, 18}, {0.1f, 0.1f, 0.14f, 1}, "", 9);
    boostBack->raycastTarget = false;
    eng::Image* boost = Picture(*dash, "Boost Gauge", {0.5f, 0}, {-130, 22}, {250, 18}, BOOST_BLUE, "", 9);
    boost->raycastTarget = false;
    eng::Image* fuelBack =
        Picture(*dash, "Fuel Back", {0.5f, 0}, {130, 22}, {250, 18}, {0.1f, 0.1f, 0.14f, 1}, "", 9);
    fuelBack->raycastTarget = false;
    eng::Image* fuel = Picture(*dash, "Fuel Gauge", {0.5f, 0}, {130, 22}, {250, 18}, ui::ACCENT, "", 9);
    fuel->raycastTarget = false;
    manager.boostShifter = boost;
    manager.fuelShifter = fuel;
}

void BuildCameras(eng::Engine& engine, MainManager& manager, const Vec3& spawn) {
    eng::SceneObject* rigs = engine.CreateObject("Vehicle Cameras");
    manager.vehicleCameras = rigs;
    // Rig names are the camera titles; every rig follows the car in its own way.
    struct Rig {
        const char* name;
        std::function<void(game::VehicleCamera&)> setup;
    };
    const Rig table[MainManager::CAMERA_RIG_COUNT] = {
        // Lower, and looking at a point under the car so that it sits above the dashboard.
        {"Normal Camera",
         [](game::VehicleCamera& c) {
             c.cameraHeight = 3.0f;
             c.cameraElevation = -1.2f;
         }},
        {"Overhead Camera",
         [](game::VehicleCamera& c) {
             c.cameraHeight = 14.0f;
             c.cameraElevation = 0.0f;
             c.speedDistanceMultiplier = 2.0f;
         }},
        {"Drift Camera",
         [](game::VehicleCamera& c) {
             c.enableSpeedBasedRotation = false;
             c.rotationSmoothingSpeed = 1.5f;
             c.cameraHeight = 3.5f;
         }},
        {"Interior Camera",
         [](game::VehicleCamera& c) {
             c.enableCompactMode = true;
             c.compactMinOffset = -8.6f;
             c.compactMaxOffset = -8.6f;
             c.cameraHeight = 0.9f;
             c.cameraElevation = 0.8f;
             c.enableTiltEffect = false;
         }},
        {"Action Camera",
         [](game::VehicleCamera& c) {
             c.enableFreeAxis = true;
             c.cameraHeight = 2.0f;
         }},
        {"Cinematic Camera",
         [](game::VehicleCamera& c) {
             c.cameraHeight = 1.5f;
             c.speedDistanceMultiplier = 6.0f;
             c.heightSmoothingSpeed = 0.8f;
         }},
        {"Photo Camera",
         [](game::VehicleCamera& c) {
             c.enableFreeAxis = true;
             c.cameraHeight = 1.0f;
             c.enableTiltEffect = false;
         }},
        {"Orbit Camera",
         [](game::VehicleCamera& c) {
             c.enableFreeAxis = true;
             c.cameraHeight = 3.0f;
         }},
        {"Closer Camera", [](game::VehicleCamera& c) { c.enableCompactMode = true; }},
    };
    for (const Rig& rig : table) {
        eng::SceneObject* o = engine.CreateObject(rig.name, rigs);
        o->SetTag("MainCamera");
        o->transform().SetPosition(spawn + Vec3(0.0f, 5.0f, -10.0f));
        auto* camera = o->AddComponent<eng::Camera>();
        camera->fieldOfView = 50.0f;
        camera->nearClipPlane = 0.1f;
        auto* chase = o->AddComponent<game::VehicleCamera>();
        chase->mainManager = &manager;
        chase->cameraTransform = o;
        rig.setup(*chase);
        manager.cameras.emplace_back(camera);
        manager.allCameras.emplace_back(o);
        manager.gameCameras.emplace_back(camera);
    }
    manager.interiorCamera = manager.cameras[static_cast<size_t>(MainManager::CameraType::Interior)];
    // The opening advances the rig once: starting on the last one lands on the chase camera.
    manager.whichCamera = manager.CameraTypeChoise = MainManager::CAMERA_RIG_COUNT - 1;
}

void BuildWeather(eng::Engine& engine, MainManager& manager) {
    eng::SceneObject* weather = engine.CreateObject("Weather");
    const char* sounds[4] = {"Birds Ambience", "Rain Ambience", "Wind Ambience", "Storm Ambience"};
    for (int i = 0; i < 4; ++i) {
        eng::SceneObject* o = engine.CreateObject(sounds[i], weather);
        auto* source = o->AddComponent<eng::AudioSource>();
        source->loop = true;
        source->volume = 0.35f;
        source->playOnAwake = true;
        if (i > 0) source->clip = engine.Module<eng::SoundBank>().Get(i == 2 ? "wind" : "rain");
        manager.weatherAudios.emplace_back(o);
    }
    const eng::ParticlePreset presets[2] = {eng::ParticlePreset::Rain, eng::ParticlePreset::Snow};
    const char* effects[2] = {"Rain", "Snow"};
    for (int i = 0; i < 2; ++i) {
        eng::SceneObject* o = engine.CreateObject(effects[i], weather);
        auto* emitter = o->AddComponent<eng::ParticleEmitter>();
        eng::ApplyParticlePreset(*emitter, presets[i]);
        o->SetActive(false);
        manager.weatherEffects.emplace_back(o);
    }
    manager.currentWeather = static_cast<int>(MainManager::WeatherType::Sunny);
}

bool SettingIsOff(const eng::Engine& engine, const char* key) {
    auto it = engine.application.settings.find(key);
    if (it == engine.application.settings.end()) return false;
    return it->second == "0" || it->second == "false" || it->second == "off";
}

void BuildDriving(eng::Engine& engine) {
    using namespace ui;
    const DataFile textFile = DataFile::Load("texts/driving.json");
    const DataValue texts = textFile.Root();
    const DataValue lists = texts["lists"];

    std::vector<std::string> cars = CarTemplateNames();
    if (!cars.empty() && !engine.HasTemplate(cars.front())) RegisterCarTemplates(engine);

    eng::SceneObject* world = engine.CreateObject("World");
    const DrivingWorldInfo info = BuildDrivingWorld(engine, *world);

    eng::SceneObject* spawnArea = engine.CreateObject("Spawn Area");
    eng::SceneObject* spawnPoint = engine.CreateObject("Character Spawn Position", spawnArea);
    spawnPoint->transform().SetPosition(info.spawnPosition);
    eng::SceneObject* place = engine.CreateObject("Character Place", spawnPoint);
    place->transform().SetLocalPosition({-2.6f, 0.0f, 0.0f});  // beside the driver's door

    eng::SceneObject* managerObject = engine.CreateObject("Manager");
    managerObject->SetTag("Manager");
    auto* manager = managerObject->AddComponent<MainManager>();
    const ManagerRef m(manager);
    manager->vehicles = cars;
    manager->spawnArea = spawnArea;
    manager->characterSpawnPosition = spawnPoint;
    manager->vehicleDatabase = "Vehicle";
    manager->mobileController = !SettingIsOff(engine, "mobileController");
    LabelTable labels{texts["labels"].AsTextList(1), {}};
    manager->languageEnglish = texts["English"].AsTextList(1);
    manager->languageTurkish = texts["Turkish"].AsTextList(1);
    if (texts["English"].IsList() && manager->languageEnglish.size() != labels.names.size())
        texts["English"].Fail("expected one text per label (" + std::to_string(labels.names.size()) + ")");
    if (texts["Turkish"].IsList() && manager->languageTurkish.size() != labels.names.size())
        texts["Turkish"].Fail("expected one text per label (" + std::to_string(labels.names.size()) + ")");
    labels.texts.assign(labels.names.size(), nullptr);

    eng::SceneObject* touch = engine.CreateObject("Touch Look", managerObject);
    auto* look = touch->AddComponent<game::TouchInputController>();
    manager->touchManager = look;

    eng::SceneObject* music = engine.CreateObject("Music", managerObject);
    auto* musicSource = music->AddComponent<eng::AudioSource>();
    musicSource->clip = engine.Module<eng::SoundBank>().Get("music 0");
    musicSource->loop = true;
    musicSource->playOnAwake = true;
    manager->musicSource = musicSource;

    // HUD -----------------------------------------------------------------------------------
    eng::SceneObject* canvas = MakeCanvas(engine, "Canvas", 0, managerObject);
    manager->canvas = canvas;
    eng::Image* edge =
        Picture(*canvas, "Boost Edge", {0.5f, 0.5f}, {0, 0}, {1920, 1080}, {0.3f, 0.62f, 1.0f, 0.0f}, "ring");
    Fill(edge->object());
    edge->raycastTarget = false;
    manager->boostEdge = &edge->object();

    const char* schemeNames[4] = {"Button UI", "Steering UI", "Automatic UI", "Accelerometer UI"};
    eng::SceneObject* schemes[4];
    for (int i = 0; i < 4; ++i) schemes[i] = Group(*canvas, schemeNames[i]);
    manager->buttonUI = schemes[0];
    manager->steeringUI = schemes[1];
    manager->automaticUI = schemes[2];
    manager->accelerometerUI = schemes[3];
    SteeringArrows(*schemes[0], m);
    SteeringArrows(*schemes[2], m);

    // The steering wheel: the left thumb turns it around its centre.
    eng::Image* wheelPicture = Picture(*schemes[1], "Steering Wheel", {0, 0}, {330, 330}, {460, 460},
                                       {0.82f, 0.84f, 0.9f, 0.9f}, "steering wheel");
    // The wheel turns about its centre, which is also where the finger angle is measured from.
    wheelPicture->rectTransform()->pivot = {0.5f, 0.5f};
    auto* wheel = schemes[1]->AddComponent<game::SteeringWheel>();
    wheel->wheelGraphic = wheelPicture;
    wheel->autoSetupEvents = true;
    manager->steeringWheel = wheel;
    eng::Button* angleButton = MakeButton(
        *schemes[1], "Steering Angle", "", {0, 0}, {90, 600}, {480, 80},
        [m] {
            if (MainManager* mm = m.Get()) mm->SetSteeringAngle();
        },
        30);
    manager->steeringAngle = MakeText(angleButton->object(), "Text", "+ Steering Angle : 150°+", {0.5f, 0.5f},
                                      {0, 0}, {480, 80}, 30);

    std::vector<eng::Ref<eng::SceneObject>> manualBoost, automaticBoost;
    for (int i = 0; i < 4; ++i) {
        // Schemes 0, 1 and 3 have a gear lever; the automatic scheme follows the last one used.
        SchemeWidgets w = RightHandControls(*schemes[i], m, i != 2);
        Slot(manager->gasButtons, w.gas);
        Slot(manager->reverseButtons, w.reverse);
        Slot(manager->brakeButtons, w.brake);
        Slot(manager->automaticButtons, w.automatic);
        Slot(manager->gearShifter, w.gearShifter);
        Slot(manager->burnouts, w.burnout);
        if (w.lever) manager->gearScrollbar.emplace_back(w.lever);
        manualBoost.emplace_back(w.manualBoost);
        automaticBoost.emplace_back(w.automaticBoost);
    }
    manager->allBoost = manualBoost;
    manager->allBoost.insert(manager->allBoost.end(), automaticBoost.begin(), automaticBoost.end());

    // Top bar: the one-shot controls, then hide and pause at the right corner.
    struct TopControl {
        const char* name;
        const char* label;
        const char* shape;
    };
    const TopControl top[] = {{"Slowy", "SLOW", ""},
                              {"Ignition", "START", ""},
                              {"Reset", "RESET", "reset"},
                              {"Lights", "LIGHTS", "lights"},
                              {"Camera", "CAMERA", "camera"}};
    float x = -1090.0f;
    for (const TopControl& c : top) {
        BusControl(*canvas, m, c.name, Bus::Inquiry, c.label, {1, 1}, {x, -85}, {130, 120}, BUTTON, c.shape,
                   24);
        x += 150.0f;
    }
    eng::Button* hide = MakeButton(
        *canvas, "Hide", "HIDE", {1, 1}, {-250, -85}, {130, 120},
        [m] {
            if (MainManager* mm = m.Get()) mm->HideInspector();
        },
        28);
    eng::Button* pauseButton =
        MakeButton(*canvas, "Pause", "", {1, 1}, {-90, -85}, {130, 120}, {}, 48, ACCENT);
    eng::Image* pauseIcon =
        Picture(pauseButton->object(), "Icon", {0.5f, 0.5f}, {0, 0}, {80, 80}, DARK_LABEL, "pause");
    pauseIcon->raycastTarget = false;

    BuildDashboard(*canvas, *manager);

    // Drift: the pulsing panel with the running score and rating, the scene totals, the pop-up.
    eng::SceneObject* driftPanel =
        MakePanel(*canvas, "Drift Panel", {0.5f, 1}, {0, -220}, {700, 180});  // below the top row of buttons
    driftPanel->GetComponent<eng::Panel>()->raycastTarget = false;
    eng::Text* score = MakeText(*driftPanel, "Drift Score", "0,000 (5)", {0.5f, 1}, {0, -12}, {660, 92}, 76);
    eng::Text* rating = MakeText(*driftPanel, "Drift Rating", "", {0.5f, 0}, {0, 14}, {660, 60}, 42, ACCENT);
    eng::SceneObject* totals = MakePanel(*canvas, "Drift Totals", {0, 1}, {230, -85}, {420, 130});
    totals->GetComponent<eng::Panel>()->raycastTarget = false;
    labels.Set("DriftMoney", MakeText(*totals, "Money Label", "MONEY", {0, 1}, {24, -12}, {150, 50}, 26, DIM,
                                      eng::TextAnchor::MiddleLeft));
    labels.Set("DriftTotal", MakeText(*totals, "Total Label", "TOTAL", {0, 0}, {24, 12}, {150, 50}, 26, DIM,
                                      eng::TextAnchor::MiddleLeft));
    eng::Text* money = MakeText(*totals, "Drift Money", "$00,000", {1, 1}, {-24, -12}, {240, 50}, 40, GREEN,
                                eng::TextAnchor::MiddleRight);
    eng::Text* total = MakeText(*totals, "Drift Total", "00,000D", {1, 0}, {-24, 12}, {240, 50}, 40, WHITE,
                                eng::TextAnchor::MiddleRight);
    manager->driftPanel = driftPanel;
    manager->driftTexts = {score, money, total, rating};
    eng::SceneObject* popup = MakePanel(*canvas, "Earning", {0.5f, 0.5f}, {0, 190}, {420, 120}, PANEL, 30);
    popup->GetComponent<eng::Panel>()->raycastTarget = false;
    MakeText(*popup, "Earning Text", "", {0.5f, 0.5f}, {0, 0}, {400, 110}, 80, GREEN);
    popup->SetActive(false);
    manager->earning = popup;
    driftPanel->SetActive(false);

    manager->cameraText = MakeText(*canvas, "Camera Title", "", {0.5f, 1}, {0, -330}, {900, 70}, 44);

    // Pause panel and its pages.
    eng::SceneObject* pausePanel = MakePanel(*canvas, "Pause Panel", {0.5f, 0.5f}, {0, 0}, {960, 820});
    labels.Set("Paused",
               MakeText(*pausePanel, "Paused Title", "PAUSED", {0.5f, 1}, {0, -70}, {900, 90}, 64, ACCENT));
    auto resume = [m, p = eng::Ref<eng::SceneObject>(pausePanel)] {
        if (MainManager* mm = m.Get()) mm->Pause("Play The Game");
        if (p) p->SetActive(false);
    };
    labels.Set("Resume", PanelButton(*pausePanel, "Resume", "RESUME", {-210, 170}, resume, ACCENT));
    labels.Set("Garage", PanelButton(*pausePanel, "Garage", "GARAGE", {210, 170}, [m] {
                   if (MainManager* mm = m.Get()) {
                       mm->SaveDatabase();
                       mm->LoadedLevel("Garage");
                   }
               }));
    labels.Set("Restart", PanelButton(*pausePanel, "Restart", "RESTART", {-210, 20}, [m] {
                   if (MainManager* mm = m.Get()) mm->LoadedLevel("Restart");
               }));
    labels.Set("Exit", PanelButton(
                           *pausePanel, "Exit", "EXIT", {210, 20},
                           [m] {
                               if (MainManager* mm = m.Get()) mm->LoadedLevel("Exit");
                           },
                           RED));
    BuildSettingsPanel(*canvas, *manager, lists, labels);
    BuildTuningPanel(*canvas, *manager, lists, labels);
    eng::SceneObject* settingsPanel = canvas->Find("Settings Panel");
    labels.Set("Settings", PanelButton(*pausePanel, "Settings", "SETTINGS", {-210, -130},
                                       [s = eng::Ref<eng::SceneObject>(settingsPanel)] {
                                           if (s) s->SetActive(true);
                                       }));
    labels.Set("Tuning", PanelButton(*pausePanel, "Tuning", "TUNING", {210, -130},
                                     [t = eng::Ref<eng::SceneObject>(manager->wheelContent.Get())] {
                                         if (t) t->SetActive(true);
                                     }));
    // The pages open above the pause panel.
    settingsPanel->transform().SetAsLastSibling();
    manager->wheelContent.Get()->transform().SetAsLastSibling();
    pausePanel->SetActive(false);
    manager->pausePanel = pausePanel;
    pauseButton->onClick.AddListener([m, p = eng::Ref<eng::SceneObject>(pausePanel)] {
        if (MainManager* mm = m.Get()) mm->Pause("Pause The Game");
        if (p) p->SetActive(true);
    });

    BuildOnFoot(engine, *manager, *canvas, info.spawnPosition);

    // The dark page covers everything while the scene opens.
    eng::SceneObject* dark = MakeFullPanel(*canvas, "Dark Page", {0.0f, 0.0f, 0.0f, 1.0f});
    manager->darkPage = dark;

    // Graphics that stay when the HUD is hidden: the two corner buttons and the pages.
    for (eng::SceneObject* keep : {&hide->object(), &pauseButton->object(), pausePanel, settingsPanel,
                                   manager->wheelContent.Get(), dark}) {
        for (eng::Graphic* g : keep->GetComponentsInChildren<eng::Graphic>(true))
            manager->UIElements.emplace_back(g);
    }
    for (size_t k = 0; k < labels.names.size(); ++k) {
        if (!labels.texts[k]) eng::Log::Warning("Driving scene has no label named " + labels.names[k]);
        manager->languageText.emplace_back(labels.texts[k]);
    }

    BuildCameras(engine, *manager, info.spawnPosition);
    BuildWeather(engine, *manager);
}

}  // namespace

void RegisterDrivingScene(eng::Engine& engine) {
    engine.scenes().Register("Main", BuildDriving);
}

}  // namespace content
