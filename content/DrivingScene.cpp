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
#include "game/cameras/CinematicCamera.h"
#include "game/cameras/InteriorCamera.h"
#include "game/cameras/OrbitCamera.h"
#include "game/cameras/OverheadCamera.h"
#include "game/cameras/PhotoMode.h"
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

// A rig of the camera ring: the object the ring switches (its name is the title) and the
// camera it shows, which may sit below it.
struct CameraRig {
    eng::SceneObject* rig = nullptr;
    eng::Camera* camera = nullptr;
};

eng::Camera* AddViewCamera(eng::SceneObject& o, float fieldOfView) {
    o.SetTag("MainCamera");
    auto* camera = o.AddComponent<eng::Camera>();
    camera->fieldOfView = fieldOfView;
    camera->nearClipPlane = 0.1f;
    return camera;
}

// A chase-camera rig: the rig carries the camera and its VehicleCamera.
CameraRig ChaseRig(eng::Engine& engine, MainManager& manager, eng::SceneObject& rigs, const char* name,
                   const Vec3& spawn, const std::function<void(game::VehicleCamera&)>& setup) {
    eng::SceneObject* o = engine.CreateObject(name, &rigs);
    o->transform().SetPosition(spawn + Vec3(0.0f, 5.0f, -10.0f));
    eng::Camera* camera = AddViewCamera(*o, 50.0f);
    auto* chase = o->AddComponent<game::VehicleCamera>();
    chase->mainManager = &manager;
    chase->cameraTransform = o;
    setup(*chase);
    return {o, camera};
}

// The driver's seat: the camera moves into the car's head point when first shown.
CameraRig InteriorRig(eng::Engine& engine, MainManager& manager, eng::SceneObject& rigs, const Vec3& spawn) {
    eng::SceneObject* o = engine.CreateObject("Interior Camera", &rigs);
    o->transform().SetPosition(spawn + Vec3(0.0f, 5.0f, -10.0f));
    eng::Camera* camera = AddViewCamera(*o, game::InteriorCamera::FOV_STILL);
    // The dash is within arm's reach.
    camera->nearClipPlane = 0.05f;
    camera->cullingMask &= ~(1u << content::SEAT_HIDDEN_LAYER);
    auto* seat = o->AddComponent<game::InteriorCamera>();
    seat->mainManager = &manager;
    seat->cameraTransform = o;
    return {o, camera};
}

// High above the car, tilting from a look straight down at rest toward the road ahead at speed.
CameraRig OverheadRig(eng::Engine& engine, MainManager& manager, eng::SceneObject& rigs) {
    eng::SceneObject* o = engine.CreateObject("Overhead Camera", &rigs);
    eng::Camera* camera = AddViewCamera(*o, 55.0f);
    auto* overhead = o->AddComponent<game::OverheadCamera>();
    overhead->mainManager = &manager;
    overhead->cameraTransform = o;
    return {o, camera};
}

// The roadside camera: it waits ahead of the car and pans after it as it passes.
CameraRig ActionRig(eng::Engine& engine, MainManager& manager, eng::SceneObject& rigs) {
    eng::SceneObject* o = engine.CreateObject("Action Camera", &rigs);
    eng::SceneObject* view = engine.CreateObject("Action View", o);
    eng::Camera* camera = AddViewCamera(*view, 60.0f);
    auto* action = o->AddComponent<game::CinematicCamera>();
    action->mainManager = &manager;
    action->cameraTransform = view;
    action->enableActionMode = true;
    // Off the car's line by 12 degrees at least and with an 80 m reach: some 15 m to the side at
    // the 72 m spot, so the car passes beside the camera, not through it, and stays clear of the
    // HUD's controls as it goes by; the pan aims at the middle of the body.
    action->minSpotAngle = 12.0f;
    action->maxCameraDistance = 80.0f;
    action->aimHeight = 0.7f;
    return {o, camera};
}

// The rig swings round to face the car from ten metres ahead; the camera rides a little above
// the rig's pivot, tipped down onto the car.
CameraRig CinematicRig(eng::Engine& engine, MainManager& manager, eng::SceneObject& rigs) {
    eng::SceneObject* o = engine.CreateObject("Cinematic Camera", &rigs);
    eng::SceneObject* pivot = engine.CreateObject("Cinematic Pivot", o);
    pivot->transform().SetLocalPosition({0.0f, 2.2f, 0.0f});
    pivot->transform().SetLocalEulerDegrees({8.0f, 0.0f, 0.0f});
    eng::SceneObject* view = engine.CreateObject("Cinematic View", pivot);
    eng::Camera* camera = AddViewCamera(*view, 50.0f);
    auto* cinematic = o->AddComponent<game::CinematicCamera>();
    cinematic->mainManager = &manager;
    cinematic->cameraTransform = view;
    cinematic->enableActionMode = false;
    cinematic->enableCinematicMode = true;
    return {o, camera};
}

// The rig rides with the car; the camera jumps between viewpoints around it, each aimed at the
// middle of the car (metres in the car's frame: x right, y up, z forward).
CameraRig PhotoRig(eng::Engine& engine, MainManager& manager, eng::SceneObject& rigs) {
    eng::SceneObject* o = engine.CreateObject("Photo Camera", &rigs);
    eng::SceneObject* view = engine.CreateObject("Photo View", o);
    eng::Camera* camera = AddViewCamera(*view, 45.0f);
    auto* photo = o->AddComponent<game::CinematicCamera>();
    photo->mainManager = &manager;
    photo->cameraTransform = view;
    photo->enableActionMode = false;
    photo->enableCinematicMode = false;
    photo->enablePhotoMode = true;
    photo->photoTimer = photo->positionSwitchInterval = 6.0f;
    // Eight to ten metres out: the whole car fits between the HUD's panels and controls.
    const Vec3 aim(0.0f, 0.7f, 0.0f);
    for (const Vec3& p : {Vec3(-5.5f, 1.4f, 6.5f), Vec3(6.5f, 0.8f, 4.5f), Vec3(-8.5f, 1.6f, -1.0f),
                          Vec3(5.5f, 2.8f, -6.5f), Vec3(0.0f, 5.0f, -9.0f), Vec3(2.0f, 0.6f, 8.5f)}) {
        photo->predefinedPositions.push_back(p);
        photo->predefinedRotations.push_back(eng::EulerFromQuat(eng::LookRotation(aim - p)));
    }
    return {o, camera};
}

CameraRig OrbitRig(eng::Engine& engine, MainManager& manager, eng::SceneObject& rigs, const char* name,
                   const std::function<void(game::OrbitCamera&, eng::Camera&)>& setup) {
    eng::SceneObject* o = engine.CreateObject(name, &rigs);
    eng::Camera* camera = AddViewCamera(*o, 50.0f);
    auto* orbit = o->AddComponent<game::OrbitCamera>();
    orbit->mainManager = &manager;
    orbit->cameraTransform = o;
    setup(*orbit, *camera);
    return {o, camera};
}

// Photo mode: F12 anywhere, and in the photo camera a control at the left end of the top row.
void BuildPhotoControl(eng::Engine& engine, MainManager& manager, eng::SceneObject& canvas,
                       ui::LabelTable& labels) {
    eng::Ref<game::PhotoMode> photo = engine.CreateObject("Photo Mode")->AddComponent<game::PhotoMode>();
    eng::Button* button = ui::MakeButton(
        canvas, "Photo", "PHOTO", {1, 1}, {0, 0}, {ui::hud::TOP_BUTTON_WIDTH, ui::hud::TOP_ROW_HEIGHT},
        [photo] {
            if (game::PhotoMode* p = photo.Get()) p->TakePhoto();
        },
        24);
    ui::PlaceInTopRow(button->object(), 8);
    labels.Set("HudPhoto", ui::ButtonLabel(*button));
    button->object().SetActive(false);
    manager.photoButton = &button->object();
}

void BuildCameras(eng::Engine& engine, MainManager& manager, const Vec3& spawn) {
    eng::SceneObject* rigs = engine.CreateObject("Vehicle Cameras");
    manager.vehicleCameras = rigs;
    // In the order of MainManager::CameraType; rig names are the camera titles.
    const CameraRig ring[MainManager::CAMERA_RIG_COUNT] = {
        // Low behind the car and looking just over its roof: the horizon in the upper third,
        // the car above the dashboard and the road ahead in view.
        ChaseRig(engine, manager, *rigs, "Normal Camera", spawn,
                 [](game::VehicleCamera& c) {
                     c.cameraHeight = 2.2f;
                     c.cameraElevation = -0.3f;
                 }),
        OverheadRig(engine, manager, *rigs),
        // A slow heading lag: in a slide the car turns under the camera and shows its side.
        ChaseRig(engine, manager, *rigs, "Drift Camera", spawn,
                 [](game::VehicleCamera& c) {
                     c.enableSpeedBasedRotation = false;
                     c.rotationSmoothingSpeed = 1.5f;
                     c.cameraHeight = 3.0f;
                     c.cameraElevation = -0.6f;
                 }),
        InteriorRig(engine, manager, *rigs, spawn),
        ActionRig(engine, manager, *rigs),
        CinematicRig(engine, manager, *rigs),
        PhotoRig(engine, manager, *rigs),
        OrbitRig(engine, manager, *rigs, "Orbit Camera",
                 [](game::OrbitCamera& c, eng::Camera& view) {
                     c.distance = 9.0f;
                     c.height = 2.8f;
                     c.orbitSpeed = 24.0f;
                     view.fieldOfView = 50.0f;
                 }),
        // Closer round the body and lower, slower so the paint can be seen.
        OrbitRig(engine, manager, *rigs, "Closer Camera",
                 [](game::OrbitCamera& c, eng::Camera& view) {
                     c.distance = 7.5f;
                     c.height = 1.3f;
                     c.lookHeight = 0.9f;
                     c.orbitSpeed = 15.0f;
                     view.fieldOfView = 56.0f;
                 }),
    };
    for (const CameraRig& r : ring) {
        AddColorGrade(r.camera->object());
        manager.cameras.emplace_back(r.camera);
        manager.allCameras.emplace_back(r.rig);
        manager.gameCameras.emplace_back(r.camera);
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
    BuildPhotoControl(engine, *manager, *canvas, labels);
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
