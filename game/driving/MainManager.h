#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/driving/DriftScoring.h"
#include "game/shell/GameSettings.h"

namespace eng {
class Camera;
class Dropdown;
class Graphic;
class Image;
class RectTransform;
class Scrollbar;
class Slider;
class Toggle;
class Text;
}  // namespace eng

namespace game {

class AdManager;
class CharacterManager;
class ModificationController;
class SteeringWheel;
class TouchInputController;
class VehicleController;

// The driving scene's manager. It places the car chosen in the garage, finds the objects the
// rest of the scene needs, opens the scene behind a dark page, runs the per-frame duties
// (camera switching, control-scheme widgets, dashboard) and leaves through the scene loader.
// It owns the virtual control bus: on-screen controls send short command texts, the manager
// keeps one flag per command and smooths the direction flags into two axes, and the car,
// cameras and characters poll those public fields. Settings (GameSettings) and drift scoring
// (DriftScoring) are the two shared halves it derives from. Found by the tag "Manager".
class MainManager : public eng::Component, public GameSettings, public DriftScoring {
  public:
    // Control scheme: 0 buttons, 1 steering wheel, 2 automatic, 3 accelerometer.
    enum class ControllerType { Buttons, Steering, Automatic, Accelerometer };
    // Positions of the camera rigs.
    enum class CameraType { Normal, Overhead, Drift, Interior, Show, Cinematic, Photo, Orbit, Closer };
    enum class WeatherType { Sunny, Rainy, Snowy, Canny, Mixed };

    eng::Ref<AdManager> adManager;        // the persistent ad manager (tag "AdManager")
    eng::Ref<VehicleController> vehicle;  // the driven car (tag "Player")
    // Edition flag: the drift label without grace seconds, no burnout buttons, the other rev scale.
    bool tessaroGames = false;
    std::vector<std::string> vehicles;  // car template names, in the garage's order
    eng::Ref<eng::SceneObject> spawnArea;
    std::string vehicleDatabase = "Vehicle";  // store key of the selected car index
    eng::Ref<eng::SceneObject> spawnedVehicle;
    eng::Ref<ModificationController> modificationController;
    std::vector<eng::Ref<eng::SceneObject>> buttonImage;  // [1] the enter-car button
    eng::Ref<eng::SceneObject> character;
    eng::Ref<eng::SceneObject> vehicleCameras;
    // Car-relative point for the on-foot character; where the car is placed at the start.
    eng::Ref<eng::SceneObject> characterSpawnPosition;
    eng::Ref<eng::SceneObject> interactionCharacter;  // the driver figure (tag "Character")
    eng::Ref<CharacterManager> characterManager;      // picks the walker in use
    float vehicleCharacterDistance = 0.0f;            // m
    eng::Ref<eng::SceneObject> walkingUI;             // the on-foot controls of the HUD
    // Parts of the HUD that only serve the car (the dashboard, the car's buttons): hidden on foot.
    std::vector<eng::Ref<eng::SceneObject>> drivingUI;
    int ControllerChoise = 0;
    eng::Ref<SteeringWheel> steeringWheel;
    eng::Ref<eng::SceneObject> buttonUI, steeringUI, automaticUI, accelerometerUI;
    float vertical = 0.0f;         // smoothed throttle axis, -1..1
    float horizontal = 0.0f;       // smoothed steering axis, -1..1
    bool mobileController = true;  // on-screen controls; false reads the keyboard
    bool isReverse = false;        // the gear lever is in reverse
    bool isHuman = false;          // the player is on foot
    bool jump = false, crouch = false, run = false;
    bool walk = false;  // read by the on-foot character; no command sets it
    bool gas = false, reverse = false, left = false, right = false, handbrake = false, brake = false;
    bool shiftUp = false, shiftDown = false, burnout = false;
    bool pause = false;
    bool kamera = false;  // request to switch to the next camera
    bool reset = false, lights = false, ignition = false, slowy = false, boost = false;
    bool leftindicator = false, rightindicator = false, middleindicator = false;
    // Per-scheme widgets, one entry per control scheme.
    std::vector<eng::Ref<eng::SceneObject>> gasButtons, gearShifter;
    std::vector<eng::Ref<eng::Scrollbar>> gearScrollbar;  // three-position gear levers
    std::vector<eng::Ref<eng::SceneObject>> reverseButtons, brakeButtons, automaticButtons;
    int transmission = 0;                                // which scheme's lever decides for all
    std::vector<eng::Ref<eng::Camera>> cameras;          // same positions as allCameras
    std::vector<eng::Ref<eng::SceneObject>> allCameras;  // camera rigs; their names are the titles
    eng::Ref<eng::Text> cameraText;
    eng::Ref<eng::SceneObject> photoButton;  // the photo control, shown in the photo camera
    eng::Ref<eng::Camera> interiorCamera;
    int CameraTypeChoise = 0;
    int whichCamera = 0;
    float cameraTimer = 2.0f;  // seconds of title left (counts down at twice the frame time)
    bool cameraTextActive = true;
    eng::Ref<eng::SceneObject> target, interior, chassis, follow;  // found by tags
    eng::Ref<eng::Text> gear;
    eng::Ref<eng::Image> fuelShifter;
    eng::Ref<eng::Image> boostShifter;
    eng::Ref<eng::RectTransform> RPMNeedle, KMHNeedle;
    eng::Ref<eng::SceneObject> speedKMH;  // its three children are the digits
    eng::Ref<eng::Text> numberOneSpeed, numberTwoSpeed, numberThreeSpeed;
    std::vector<eng::Ref<eng::SceneObject>> burnouts;
    std::vector<eng::Ref<eng::Graphic>> UIElements;  // stay visible when the HUD is hidden
    eng::Ref<eng::SceneObject> canvas;
    eng::Ref<eng::SceneObject> boostEdge, darkPage, pausePanel;
    eng::Ref<eng::Text> steeringAngle;
    eng::Ref<TouchInputController> touchManager;
    bool isInVehicle = false;  // the driver figure is shown
    std::string levelName = "Garage";
    std::vector<eng::Ref<eng::Graphic>> uiElements;      // every HUD graphic and,
    std::vector<eng::Vec4> originalColors;               // in the same order, its colour at the start
    float waitTwoSeconds = 2.0f;                         // seconds of the scene's timed waits
    std::vector<eng::Ref<eng::Graphic>> _uiElementsSet;  // exempt from HUD hiding
    bool transparentMode = false;
    std::vector<eng::Ref<eng::SceneObject>> weatherAudios;   // by sound index
    std::vector<eng::Ref<eng::SceneObject>> weatherEffects;  // 0 rain, 1 snow
    int currentWeather = 0;                                  // a WeatherType; other values change nothing
    // The weather the scene opens with instead of the stored one (scripts: --set currentWeather);
    // negative: the player's choice. The player's choice in the store is left as it is.
    int scriptedWeather = -1;
    eng::Ref<eng::SceneObject> wheelContent;  // the tuning panel
    // The six driver-aid rows of the tuning panel, in the aid order (anti-lock, stability, steer,
    // traction, drift, turn): switch, strength slider and its "0.0" label.
    std::vector<eng::Ref<eng::Toggle>> wheelSystemToggle;
    std::vector<eng::Ref<eng::Slider>> wheelSystemSlider;
    std::vector<eng::Ref<eng::Text>> wheelSystemValue;
    eng::Ref<eng::Dropdown> typeDropdown, engineDropdown, steeringDropdown, controllerDropdown;
    std::vector<eng::AudioClipPtr> lowEngineClips, highEngineClips;
    std::vector<eng::Ref<eng::SceneObject>> allBoost;  // 0..3 manual boost, 4..7 automatic boost
    std::vector<eng::Ref<eng::Camera>> gameCameras;    // cameras the graphics settings apply to
    std::string language = "English";
    std::vector<eng::Ref<eng::Text>> languageText;
    std::vector<std::string> languageEnglish, languageTurkish;

    static constexpr float OPENING_SECONDS = 2.0f;
    static constexpr float LEVEL_CHANGE_SECONDS = 3.0f;  // the wait without an ad manager
    static constexpr int CAMERA_RIG_COUNT = 9;
    static constexpr float WEATHER_EFFECT_HEIGHT = 7.43f;  // m above the reference point
    static constexpr float ENTER_DISTANCE = 3.0f;          // m from the car within which one may get in

    // What a weather mode switches: the ambient sound by index into weatherAudios, and whether
    // the rain and the snow effects fall.
    struct WeatherMode {
        int sound;
        bool rain, snow;
    };
    // The mode of a currentWeather value; false for a value that names no mode.
    static bool WeatherModeFor(int weather, WeatherMode& mode);

    // The scene's manager (the object tagged "Manager"), kept in `link` once found; null while
    // the scene has none.
    static MainManager* Find(eng::Engine& engine, eng::Ref<MainManager>& link);

    // Hold pairs for the axes: "Gas Active" / "Gas Inactive", "Reverse ...", "Left ...",
    // "Right ...". A text that matches none changes nothing.
    void GetAxis(const std::string& axisName);
    // Hold pairs for the keys: "Brake", "Handbrake", "Burnout", "Boost", "Run", "Crouch", "Jump",
    // each with " Active" / " Inactive".
    void GetKey(const std::string& keyName);
    // One-shot requests ("Camera", "Reset", "Ignition") and toggles ("Lights", "Slowy", "Boost",
    // "ShiftUp", "ShiftDown", "Left", "Right", "Middle").
    void GeyKeyInquiry(const std::string& inquiryKeyName);
    // Releases every driving hold flag (the screen is taken over by a pause or a break).
    void ResetControls();
    // Moves the driver-aid settings between the tuning panel and the car: "transferData",
    // "callingData", or one of the six aid switch names ("setAntiLockBrake" ...), which invert
    // that switch on the car.
    void WheelSystem(const std::string& key);
    // Writes aid i's flag and strength on the car; i outside 0..5 does nothing.
    void SetWheelSystemValue(int i, bool state, float value);

    // "Exit" quits; "Restart" reloads this scene; any other name is loaded after the wait.
    void LoadedLevel(const std::string& name);
    void ChangeLevel();
    // "Pause The Game" / "Play The Game"; both also release the driving hold flags.
    void Pause(const std::string& pauseName);
    // "Banner Ad Show" / "Banner Ad Hide" for both banners; nothing without an ad manager.
    void DisplayBanner(const std::string& bannerStatus);
    void SetTypeChange();
    void SetEngineChange();
    // Raises the steering wheel's limit by 30 degrees, wrapping above 550 to 150.
    void SetSteeringAngle();
    // Toggles the HUD between visible and transparent.
    void HideInspector();
    void UpdateDisplay();
    // "Exit Vehicle" gets out, "Enter Vehicle" gets in (with a car, and not while a change is
    // under way); any other text does nothing.
    void EnterExitVehicle(const std::string& enterExitName);
    // The 2-second change behind the dark page: "Exit" or "Enter".
    eng::Routine GetOutCarGetIn(std::string queryName);
    // Adds the drift money not yet credited to "CashMoney".
    void SaveDatabase();
    // "Everything", "Camera", "Settings", "Wheels", "Drift", "Steering" or "Language".
    void UpdateLanguage(const std::string& languageType);
    // The store index of the car to drive: the stored index when it names a car of the list,
    // else car 0 (logged).
    int SelectedVehicleIndex();

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnDestroy() override;

  protected:
    eng::Engine& SettingsEngine() override { return engine(); }
    std::vector<eng::Camera*> SettingsCameras() override;
    void ApplyControlScheme(int index) override { ControllerChoise = index; }
    void ApplyInteractions(bool on) override;
    void ApplyManuelBoost(bool on) override;
    void ApplyWeather(int index) override { currentWeather = index; }

  private:
    // Moves both axes toward the held direction flags by at most 4 per second.
    void SmoothControlAxes(float dt);
    VehicleController* TunedCar();
    void LoadAidWidgets(VehicleController& car);
    void SpawnVehicle();
    void FindReferences();
    eng::Routine OpeningRoutine();
    void PerFrameChecks();
    void Weather();
    // Where the weather effects hover: above the walker on foot, else the show camera while it
    // is active, else the car.
    eng::Vec3 WeatherReference(const eng::SceneObject& car) const;
    void ApplyScriptedWeather();
    void Cameras();
    void ShowOnlyCamera(int index);
    // Places on the camera ring, and the rig the next switch goes to (the drift camera when
    // the car asks for it and the ring has one); zero rigs leave whichCamera where it is.
    int CameraRingSize() const;
    int NextCameraIndex(bool driftRequest) const;
    void SchemeWidgets();
    void Dashboard();
    void BoostEdge(float dt);
    DriftScoring::CarSample SampleCar() const;

    void PlaceCharacter();
    void MeasureWalker();

    int telemetryId_ = 0;
    bool leaving_ = false;                    // a scene change has been started
    bool switchingVehicle_ = false;           // getting in or out is under way
    bool weatherPlaced_[2] = {false, false};  // the rain and snow have been placed since they came on
};

}  // namespace game
