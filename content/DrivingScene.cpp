#include <functional>
#include <string>
#include <vector>

#include "content/DataFile.h"
#include "content/DrivingMissions.h"
#include "content/DrivingTraffic.h"
#include "content/DrivingWorld.h"
#include "content/Scenes.h"
#include "content/WeatherEffects.h"
#include "content/cars/CarInterior.h"
#include "content/cars/CarTemplates.h"
#include "content/characters/OnFootScene.h"
#include "content/ui/DrivingHud.h"
#include "content/ui/UiKit.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/store/Store.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "game/cameras/InteriorCamera.h"
#include "game/cameras/TrailsEffect.h"
#include "game/cameras/VehicleCamera.h"
#include "game/controls/SteeringWheel.h"
#include "game/controls/TouchInputController.h"
#include "game/driving/MainManager.h"
#include "game/shell/ImmersiveMode.h"

namespace content {
namespace {

using eng::Vec2;
using eng::Vec3;
using eng::Vec4;
using game::MainManager;
using ManagerRef = eng::Ref<MainManager>;

// The driving scene's colour grade, drawn while the "ColorCorrection" setting is on: a touch
// more contrast and colour and a warm tint, for the dusk look.
void AddColorGrade(eng::SceneObject& camera) {
    auto* grade = camera.AddComponent<game::TrailsEffect>();
    grade->colorMaterial = std::make_shared<eng::Material>("Screen/Color");
    grade->Contrast = 1.08f;
    grade->Saturation = 0.18f;
    grade->Gamma = 1.0f;
    grade->Red = 530.0f;
    grade->Green = 505.0f;
    grade->Blue = 470.0f;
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
        // Low behind the car and looking just over its roof: the horizon in the upper third,
        // the car above the dashboard and the road ahead in view.
        {"Normal Camera",
         [](game::VehicleCamera& c) {
             c.cameraHeight = 2.2f;
             c.cameraElevation = -0.3f;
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
             c.cameraHeight = 3.0f;
             c.cameraElevation = -0.6f;
         }},
        {"Interior Camera", nullptr},  // the driver's seat, below
        {"Action Camera",
         [](game::VehicleCamera& c) {
             c.enableFreeAxis = true;
             // Free-axis rigs orbit at the pitch (degrees) and sit cameraHeight above the orbit:
             // a small height keeps the car near the middle, above the dashboard.
             c.cameraHeight = -0.4f;
             c.cameraElevation = 10.0f;
         }},
        {"Cinematic Camera",
         [](game::VehicleCamera& c) {
             c.cameraHeight = 1.5f;
             c.cameraElevation = -0.4f;
             c.speedDistanceMultiplier = 6.0f;
             c.heightSmoothingSpeed = 0.8f;
         }},
        {"Photo Camera",
         [](game::VehicleCamera& c) {
             c.enableFreeAxis = true;
             c.cameraHeight = -0.4f;
             c.cameraElevation = 8.0f;
             c.enableTiltEffect = false;
         }},
        {"Orbit Camera",
         [](game::VehicleCamera& c) {
             c.enableFreeAxis = true;
             c.cameraHeight = -0.4f;
             c.cameraElevation = 16.0f;
         }},
        {"Closer Camera",
         [](game::VehicleCamera& c) {
             c.enableCompactMode = true;
             c.cameraHeight = 2.4f;
             c.cameraElevation = -0.6f;
         }},
    };
    for (const Rig& rig : table) {
        eng::SceneObject* o = engine.CreateObject(rig.name, rigs);
        o->SetTag("MainCamera");
        o->transform().SetPosition(spawn + Vec3(0.0f, 5.0f, -10.0f));
        auto* camera = o->AddComponent<eng::Camera>();
        camera->fieldOfView = 50.0f;
        camera->nearClipPlane = 0.1f;
        AddColorGrade(*o);
        if (rig.setup) {
            auto* chase = o->AddComponent<game::VehicleCamera>();
            chase->mainManager = &manager;
            chase->cameraTransform = o;
            rig.setup(*chase);
        } else {
            // Moves into the car's head point when first shown; the dash is within arm's reach.
            camera->nearClipPlane = 0.05f;
            camera->fieldOfView = game::InteriorCamera::FOV_STILL;
            camera->cullingMask &= ~(1u << content::SEAT_HIDDEN_LAYER);
            auto* seat = o->AddComponent<game::InteriorCamera>();
            seat->mainManager = &manager;
            seat->cameraTransform = o;
        }
        manager.cameras.emplace_back(camera);
        manager.allCameras.emplace_back(o);
        manager.gameCameras.emplace_back(camera);
    }
    manager.interiorCamera = manager.cameras[static_cast<size_t>(MainManager::CameraType::Interior)];
    // The opening advances the rig once: starting on the last one lands on the chase camera.
    manager.whichCamera = manager.CameraTypeChoise = MainManager::CAMERA_RIG_COUNT - 1;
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

    engine.CreateObject("Immersive Mode")->AddComponent<game::ImmersiveMode>();

    eng::SceneObject* managerObject = engine.CreateObject("Manager");
    managerObject->SetTag("Manager");
    auto* manager = managerObject->AddComponent<MainManager>();
    manager->vehicles = cars;
    manager->spawnArea = spawnArea;
    manager->characterSpawnPosition = spawnPoint;
    manager->vehicleDatabase = "Vehicle";
    manager->mobileController = !SettingIsOff(engine, "mobileController");
    const std::vector<std::string> english = texts["English"].AsTextList(1);
    const std::vector<std::string> turkish = texts["Turkish"].AsTextList(1);
    LabelTable labels{texts["labels"].AsTextList(1), {}};
    if (texts["English"].IsList() && english.size() != labels.names.size())
        texts["English"].Fail("expected one text per label (" + std::to_string(labels.names.size()) + ")");
    if (texts["Turkish"].IsList() && turkish.size() != labels.names.size())
        texts["Turkish"].Fail("expected one text per label (" + std::to_string(labels.names.size()) + ")");
    labels.texts.resize(labels.names.size());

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
    DrivingLists options;
    for (auto [list, key] : {std::pair{&options.graphics, "graphics"},
                             {&options.antiAliasing, "antiAliasing"},
                             {&options.controls, "controls"},
                             {&options.resolutions, "resolutions"},
                             {&options.colorCorrection, "colorCorrection"},
                             {&options.driveTypes, "driveTypes"},
                             {&options.engineSounds, "engineSounds"},
                             {&options.steeringAngles, "steeringAngles"},
                             {&options.handling, "handling"},
                             {&options.weather, "weather"}}) {
        *list = lists[key].AsTextList(1);
    }
    // The handling presets are named in the code's words; their Turkish names come from the
    // texts file, as the language is chosen before this scene opens.
    const std::vector<std::string> turkishHandling =
        texts.Optional("listsTurkish").Optional("handling").AsTextList(1);
    const std::vector<std::string> turkishWeather =
        texts.Optional("listsTurkish").Optional("weather").AsTextList(1);
    if (engine.store().GetInt("Language") != 0) {
        const std::vector<std::string>& turkish = turkishHandling;
        if (turkish.size() == options.handling.size()) options.handling = turkish;
        if (turkishWeather.size() == options.weather.size()) options.weather = turkishWeather;
    }
    BuildDrivingHud(*canvas, *manager, options, labels);
    BuildOnFoot(engine, *manager, *canvas, info.spawnPosition);
    // The walker's exit button joins the top row, left of the one-shot controls; its buttons
    // speak the player's language; the pause panel, its pages and the dark page stay on top.
    if (eng::SceneObject* exit = canvas->Find("Exit Vehicle")) PlaceInTopRow(*exit, 7);
    for (const auto& [path, key] : {std::pair{"Exit Vehicle/Text", "HudExitCar"},
                                    {"Enter Vehicle/Text", "HudEnterCar"},
                                    {"Walking UI/Jump/Text", "HudJump"},
                                    {"Walking UI/Run/Text", "HudRun"},
                                    {"Walking UI/Crouch/Text", "HudCrouch"}}) {
        if (eng::SceneObject* o = canvas->Find(path)) labels.Set(key, o->GetComponent<eng::Text>());
    }
    RaisePages(*manager);
    for (size_t k = 0; k < labels.names.size(); ++k) {
        if (labels.texts[k].empty()) eng::Log::Warning("Driving scene has no label named " + labels.names[k]);
        if (k >= english.size() || k >= turkish.size()) {
            eng::Log::Warning("Driving scene texts lack a translation of " + labels.names[k]);
            continue;
        }
        for (eng::Text* t : labels.texts[k]) {
            manager->languageText.emplace_back(t);
            manager->languageEnglish.push_back(english[k]);
            manager->languageTurkish.push_back(turkish[k]);
        }
    }

    BuildCameras(engine, *manager, info.spawnPosition);
    BuildWeather(engine, *manager);
    const DataFile layout = DataFile::Load("world.json");
    BuildDrivingTraffic(engine, *manager, info, layout.Root().Optional("traffic"));
    BuildDrivingMissions(engine, *manager, info);
}

}  // namespace

void RegisterDrivingScene(eng::Engine& engine) {
    engine.scenes().Register("Main", BuildDriving);
}

}  // namespace content
