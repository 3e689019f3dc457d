/*
 * Runs the driving scene around one spawned car: button texts become control flags, physics steps
 * smooth them into axes and score the drift, and frames copy the state of the car to the widgets.
 * Creation reads the store, spawns the car and then looks up its parts, because the lookup does
 * nothing without a car. Getting in and out of the car and the opening are routines that wait
 * behind a dark page. Leaving through LoadedLevel or destruction settles the drift money before
 * anything else. Most references may be empty, so steps check them and skip what is absent.
 */
#include "game/driving/MainManager.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/host/Telemetry.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/ads/AdManager.h"
#include "game/ads/SceneAds.h"
#include "game/characters/CharacterManager.h"
#include "game/controls/SteeringWheel.h"
#include "game/driving/DrivingHud.h"
#include "game/garage/ModificationController.h"
#include "game/shell/InterfaceTexts.h"
#include "game/shell/Loading.h"
#include "game/vehicle/TrailerHitch.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"

namespace game {

namespace {

// Axis rate of the bus, units per second: a held control reaches full travel in 0.25 s.
constexpr float AXIS_RATE = 4.0f;

// Set and Clear give the same result however often a text arrives. Toggle depends on the present
// state, so the same text sent twice cancels itself.
enum class CommandKind { Set, Clear, Toggle };

// The member pointer names a flag without naming an object, so the tables can be constants and
// RunCommand applies a row to the manager it is given.
struct Command {
    const char* text;
    bool MainManager::*flag;
    CommandKind kind;
};

// Held controls send a pair of texts, one on press and one on release. SmoothControlAxes turns
// these four flags into the vertical and horizontal axes.
constexpr Command AXIS_COMMANDS[] = {
    {"Gas Active", &MainManager::gas, CommandKind::Set},
    {"Gas Inactive", &MainManager::gas, CommandKind::Clear},
    {"Reverse Active", &MainManager::reverse, CommandKind::Set},
    {"Reverse Inactive", &MainManager::reverse, CommandKind::Clear},
    {"Left Active", &MainManager::left, CommandKind::Set},
    {"Left Inactive", &MainManager::left, CommandKind::Clear},
    {"Right Active", &MainManager::right, CommandKind::Set},
    {"Right Inactive", &MainManager::right, CommandKind::Clear},
};

constexpr Command KEY_COMMANDS[] = {
    {"Brake Active", &MainManager::brake, CommandKind::Set},
    {"Brake Inactive", &MainManager::brake, CommandKind::Clear},
    {"Handbrake Active", &MainManager::handbrake, CommandKind::Set},
    {"Handbrake Inactive", &MainManager::handbrake, CommandKind::Clear},
    {"Burnout Active", &MainManager::burnout, CommandKind::Set},
    {"Burnout Inactive", &MainManager::burnout, CommandKind::Clear},
    {"Boost Active", &MainManager::boost, CommandKind::Set},
    {"Boost Inactive", &MainManager::boost, CommandKind::Clear},
    {"Run Active", &MainManager::run, CommandKind::Set},
    {"Run Inactive", &MainManager::run, CommandKind::Clear},
    {"Crouch Active", &MainManager::crouch, CommandKind::Set},
    {"Crouch Inactive", &MainManager::crouch, CommandKind::Clear},
    {"Jump Active", &MainManager::jump, CommandKind::Set},
    {"Jump Inactive", &MainManager::jump, CommandKind::Clear},
};

// "Left" and "Right" flip the indicators here, while steering uses "Left Active" and "Right
// Active" from the axis table. "Boost" flips the same flag that the key table sets and clears.
// Camera, Reset and Ignition only raise their flags: no row of this table lowers them again, so
// whoever handles the request has to.
constexpr Command INQUIRY_COMMANDS[] = {
    {"Camera", &MainManager::kamera, CommandKind::Set},
    {"Reset", &MainManager::reset, CommandKind::Set},
    {"Ignition", &MainManager::ignition, CommandKind::Set},
    {"Lights", &MainManager::lights, CommandKind::Toggle},
    {"Slowy", &MainManager::slowy, CommandKind::Toggle},
    {"Boost", &MainManager::boost, CommandKind::Toggle},
    {"ShiftUp", &MainManager::shiftUp, CommandKind::Toggle},
    {"ShiftDown", &MainManager::shiftDown, CommandKind::Toggle},
    {"Left", &MainManager::leftindicator, CommandKind::Toggle},
    {"Right", &MainManager::rightindicator, CommandKind::Toggle},
    {"Middle", &MainManager::middleindicator, CommandKind::Toggle},
};

template <size_t N>
void RunCommand(MainManager& m, const Command (&table)[N], const std::string& text) {
    // The comparison is exact, including case and spaces, and a text without a row changes
    // nothing. The loop does not stop at a match, so a text entered twice in one table would run
    // both rows.
    for (const Command& c : table) {
        if (text != c.text) continue;
        bool& flag = m.*(c.flag);
        switch (c.kind) {
            case CommandKind::Set:
                flag = true;
                break;
            case CommandKind::Clear:
                flag = false;
                break;
            case CommandKind::Toggle:
                flag = !flag;
                break;
        }
    }
}

// The six driver aids in the tuning panel's order.
// The six driver aids in the tuning panel's order: the key that inverts the flag, the flag and
// the strength on the car.
struct AidSwitch {
    const char* key;
    bool VehicleController::*flag;
    float VehicleController::*value;
};
// The row number is also the index into wheelSystemToggle, wheelSystemSlider and wheelSystemValue.
// Reordering the rows without reordering those lists would tie the widgets to the wrong aids.
constexpr AidSwitch AID_SWITCHES[] = {
    {"setAntiLockBrake", &VehicleController::setAntiLockBrake, &VehicleController::antiLockBrake},
    {"setElectronicStability", &VehicleController::setElectronicStability,
     &VehicleController::electronicStability},
    {"setSteerHelper", &VehicleController::setSteerHelper, &VehicleController::steerHelper},
    {"setTractionHelper", &VehicleController::setTractionHelper, &VehicleController::tractionHelper},
    {"setDriftHelper", &VehicleController::setDriftHelper, &VehicleController::driftHelper},
    {"setTurnHelper", &VehicleController::setTurnHelper, &VehicleController::turnHelper},
};
constexpr int AID_COUNT = static_cast<int>(std::size(AID_SWITCHES));

// An aid strength as the panel shows it: one decimal ("0.0").
std::string AidValueText(float v) {
    // A strength of 0.37 becomes "0.4". The size passed to snprintf cuts an extreme value short
    // instead of letting it run past the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return text;
}

}  // namespace

void MainManager::GetAxis(const std::string& axisName) {
    RunCommand(*this, AXIS_COMMANDS, axisName);
}

void MainManager::GetKey(const std::string& keyName) {
    RunCommand(*this, KEY_COMMANDS, keyName);
}

void MainManager::GeyKeyInquiry(const std::string& inquiryKeyName) {
    RunCommand(*this, INQUIRY_COMMANDS, inquiryKeyName);
}

// The vertical and horizontal axes are not zeroed here: they glide back to 0 over the next physics
// steps once their flags are down. slowy, lights and the walking flags keep their state.
void MainManager::ResetControls() {
    burnout = boost = gas = reverse = left = right = handbrake = brake = false;
}

// "transferData" copies the panel to the car, "callingData" copies the car to the panel, and a key
// from AID_SWITCHES flips that one flag. Other keys fall through the last loop without effect.
void MainManager::WheelSystem(const std::string& key) {
    VehicleController* car = TunedCar();
    if (!car) return;
    if (key == "transferData") {
        for (int i = 0; i < AID_COUNT; ++i) {
            eng::Toggle* toggle =
                i < static_cast<int>(wheelSystemToggle.size()) ? wheelSystemToggle[i].Get() : nullptr;
            eng::Slider* slider =
                i < static_cast<int>(wheelSystemSlider.size()) ? wheelSystemSlider[i].Get() : nullptr;
            // An aid is transferred only when both its toggle and its slider exist; otherwise its
            // flag and strength on the car stay as they were. The label is optional.
            if (!toggle || !slider) continue;
            SetWheelSystemValue(i, toggle->isOn(), slider->value());
            if (i < static_cast<int>(wheelSystemValue.size())) {
                if (eng::Text* label = wheelSystemValue[i].Get()) label->text = AidValueText(slider->value());
            }
        }
        return;
    }
    if (key == "callingData") {
        LoadAidWidgets(*car);
        return;
    }
    for (const AidSwitch& s : AID_SWITCHES) {
        // Only the flag on the car flips. The strength is kept, and the panel's widgets are not
        // updated on this path.
        if (key == s.key) car->*(s.flag) = !(car->*(s.flag));
    }
}

// Looks up the car and checks the index itself, so it can also be called directly and not just
// from the loop in WheelSystem. Valid indices run from 0 to AID_COUNT - 1.
void MainManager::SetWheelSystemValue(int i, bool state, float value) {
    VehicleController* car = TunedCar();
    if (!car || i < 0 || i >= AID_COUNT) return;
    car->*(AID_SWITCHES[i].flag) = state;
    car->*(AID_SWITCHES[i].value) = value;
}

// The reference kept by FindReferences wins; the tag search covers calls made before it is filled.
// The found car is not remembered here, and the result is null when there is no tagged object or
// it has no VehicleController.
VehicleController* MainManager::TunedCar() {
    if (VehicleController* car = vehicle.Get()) return car;
    eng::SceneObject* player = engine().FindByTag("Player");
    return player ? player->GetComponent<VehicleController>() : nullptr;
}

// The toggle and slider are set without notification, so filling the panel does not run change
// handlers that could write to the car while the loop is still going. The three lists are checked
// separately, so a short one only loses its own widgets.
void MainManager::LoadAidWidgets(VehicleController& car) {
    for (int i = 0; i < AID_COUNT; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (k < wheelSystemToggle.size()) {
            if (eng::Toggle* t = wheelSystemToggle[k].Get())
                t->SetIsOnWithoutNotify(car.*(AID_SWITCHES[i].flag));
        }
        const float value = car.*(AID_SWITCHES[i].value);
        if (k < wheelSystemSlider.size()) {
            if (eng::Slider* sl = wheelSystemSlider[k].Get()) sl->SetValueWithoutNotify(value);
        }
        if (k < wheelSystemValue.size()) {
            if (eng::Text* label = wheelSystemValue[k].Get()) label->text = AidValueText(value);
        }
    }
}

void MainManager::OnPhysicsStep() {
    const float dt = engine().time.frameTime;
    DriftUpdate(SampleCar(), dt, static_cast<float>(engine().time.time), language, tessaroGames,
                engine().store());
    BoostEdge(dt);
    SmoothControlAxes(dt);
}

void MainManager::SmoothControlAxes(float dt) {
    // Gas wins over reverse and left wins over right when both are held. With neither held the
    // target is 0, so the axis returns to the centre by itself.
    float verticalTarget = gas ? 1.0f : (reverse ? -1.0f : 0.0f);
    float horizontalTarget = left ? -1.0f : (right ? 1.0f : 0.0f);
    // With dt = 0.02 an axis moves at most 0.08 per step: rest to full gas takes 13 steps, and
    // full gas to full reverse 25.
    vertical = eng::math::MoveTowards(vertical, verticalTarget, AXIS_RATE * dt);
    horizontal = eng::math::MoveTowards(horizontal, horizontalTarget, AXIS_RATE * dt);
}

// Scene manager ---------------------------------------------------------------------------------

namespace {

// An index past the end and an empty reference both give null, so callers need a single check.
template <class T>
T* At(const std::vector<eng::Ref<T>>& list, size_t i) {
    return i < list.size() ? list[i].Get() : nullptr;
}

// Accepts null and acts only on a change, which lets the per-frame methods ask for the same state
// again and again without repeated SetActive calls.
void SetActive(eng::SceneObject* o, bool active) {
    if (o && o->IsActiveSelf() != active) o->SetActive(active);
}

void SetActiveAt(const std::vector<eng::Ref<eng::SceneObject>>& list, size_t i, bool active) {
    SetActive(At(list, i), active);
}

}  // namespace

// Car 0 needs no purchase entry, which makes it the fallback for both failures. The stored number
// is not corrected, so the warning comes back on the next call. With an empty vehicles list the
// result is still 0, so the caller must check for that before indexing.
int MainManager::SelectedVehicleIndex() {
    eng::Store& store = engine().store();
    const int stored = store.GetInt(vehicleDatabase);
    if (stored < 0 || stored >= static_cast<int>(vehicles.size())) {
        // The garage writes only catalogue positions; anything else is a damaged or foreign store.
        eng::Log::Warning("Stored car index " + std::to_string(stored) + " is not one of the " +
                          std::to_string(vehicles.size()) + " cars; driving car 0");
        return 0;
    }
    // The garage stores whatever car is shown, bought or not; only a bought one is driven.
    if (stored != 0 && store.GetInt("Lock Vehicle " + std::to_string(stored)) == 0) {
        eng::Log::Warning("Car " + std::to_string(stored) + " is not bought; driving car 0");
        return 0;
    }
    return stored;
}

void MainManager::OnCreate() {
    eng::Store& store = engine().store();
    LoadGameSettings(store);
    // The four control schemes are numbered 0 to 3, as SchemeWidgets compares them; a stored value
    // outside that range is pulled to the nearest one, so 7 becomes 3.
    ControllerChoise = std::clamp(store.GetInt("Controls"), 0, 3);
    isInVehicle = store.GetInt("Interactions") == 1;
    bestDriftScore = store.GetFloat("BestDriftScore", 0.0f);
    language = InterfaceTexts::LanguageFromStore(store.GetInt("Language"));
    // The car has to exist before the lookup, since FindReferences returns at once while
    // spawnedVehicle is empty.
    SpawnVehicle();
    FindReferences();

    // The callback holds a reference and checks it on each call instead of keeping a bare this, so
    // it adds nothing to the line once the reference reads empty. The id is kept for OnDestroy,
    // which removes the provider.
    eng::Ref<MainManager> self(this);
    telemetryId_ = engine().Module<eng::Telemetry>().AddProvider([self](nlohmann::json& line) {
        MainManager* m = self.Get();
        if (!m) return;
        line["driftScore"] = m->driftScore;
        line["driftTime"] = m->driftTime;
        line["driftMoney"] = m->driftMoney;
        line["bestDriftScore"] = m->bestDriftScore;
        line["ControllerChoise"] = m->ControllerChoise;
        line["whichCamera"] = m->whichCamera;
        line["onFoot"] = m->isHuman;
        line["vehicleCharacterDistance"] = m->vehicleCharacterDistance;
        line["enterButton"] =
            m->buttonImage.size() > 1 && m->buttonImage[1] && m->buttonImage[1]->IsActiveInTree();
    });
}

// The money may already have been settled by LoadedLevel. Settling again adds only dollars not
// credited yet, so the two paths can both run. The store and the telemetry module are looked for
// first because either may be absent during teardown.
void MainManager::OnDestroy() {
    // Closing the window or a quit request tears the scene down without LoadedLevel.
    if (engine().hasStore()) SettleOnLeave(engine().store());
    if (auto* telemetry = engine().FindModule<eng::Telemetry>()) telemetry->RemoveProvider(telemetryId_);
}

void MainManager::SpawnVehicle() {
    if (vehicles.empty()) {
        eng::Log::Error("The driving scene has no cars to spawn");
        return;
    }
    // Without a spawn mark the car appears at the origin.
    eng::Vec3 position{0.0f};
    if (eng::SceneObject* spawn = characterSpawnPosition.Get()) position = spawn->transform().position();
    const int index = SelectedVehicleIndex();
    eng::SceneObject* car =
        engine().Instantiate(vehicles[static_cast<size_t>(index)], position, eng::Quat(1, 0, 0, 0));
    if (!car) return;
    spawnedVehicle = car;
    car->name = "Vehicle";
    if (eng::SceneObject* area = spawnArea.Get()) car->transform().SetParent(&area->transform(), true);
    // From here on the spawn mark belongs to the car and moves with it. PlaceCharacter uses its
    // first child as the place where the walker stands after getting out.
    if (eng::SceneObject* spawn = characterSpawnPosition.Get())
        spawn->transform().SetParent(&car->transform(), true);
    // A hauler comes with its trailer on the ball.
    if (auto* hitch = car->GetComponent<TrailerHitch>()) hitch->Couple();
    modificationController = car->GetComponent<ModificationController>();
    // A car driven before the garage ever showed it has no stored tuning yet: seed its own
    // defaults the way the garage does, so the stored values exist from now on.
    if (ModificationController* mods = modificationController.Get()) {
        // Every key the car reads is the driven car's, also when that is the fallback car 0.
        mods->vehicleIndex = index;
        // The car number becomes part of the key, so car 3 turns a key "K" into "K3". The text is
        // appended to the member itself, so this must run once per spawned car: a second run would
        // give "K33". A stored 0 counts as not seeded yet.
        mods->loadDefaultDatabase += std::to_string(index);
        if (engine().store().GetInt(mods->loadDefaultDatabase) == 0) mods->LoadedDatabaseModification(index);
    }
}

// Runs on every frame but searches only for references that are still empty, so anything not found
// is tried again on the next frame and references set beforehand are kept.
void MainManager::FindReferences() {
    if (!spawnedVehicle.Get()) return;
    eng::Engine& e = engine();
    if (!adManager.Get()) {
        if (eng::SceneObject* o = e.FindByTag("AdManager")) adManager = o->GetComponent<AdManager>();
    }
    auto tagged = [&e](const char* tag) { return e.FindByTag(tag); };
    if (!vehicle.Get() || !target.Get()) {
        if (eng::SceneObject* player = tagged("Player")) {
            if (!vehicle.Get()) vehicle = player->GetComponent<VehicleController>();
            if (!target.Get()) target = player;
        }
    }
    if (!follow.Get()) follow = tagged("Follow");
    if (!interior.Get()) interior = tagged("Interior");
    if (!chassis.Get()) chassis = tagged("Chassis");
    if (!interactionCharacter.Get()) interactionCharacter = tagged("Character");
}

void MainManager::OnStart() {
    UpdateLanguage("Everything");
    ApplyGameSettings("Everything");
    ApplyScriptedWeather();
    // Comes after the language, settings and weather because it records the colours of the
    // graphics, which HideInspector later restores; colour changes made by those steps are thus
    // part of the record.
    UpdateDisplay();
    StartRoutine(OpeningRoutine());
}

eng::Routine MainManager::OpeningRoutine() {
    // A pause or slow motion in an earlier scene may have left the scale at 0.5, and
    // PerFrameChecks sets it only while the canvas is shown.
    engine().time.timeScale = 1.0f;
    // The car wears and drives on what the garage stored for it, once, before it is seen.
    if (ModificationController* mods = modificationController.Get()) mods->MainDatabaseSetup();
    co_await eng::Wait(waitTwoSeconds);
    engine().audioListener.paused = false;
    SetActive(darkPage.Get(), false);
    lights = false;
    kamera = true;
    DisplayBanner("Banner Ad Show");
}

// The lookup goes first so that the later steps can use a reference in the frame that finds it.
// SchemeWidgets comes before Dashboard because it decides isReverse, which the gear label reads.
void MainManager::OnFrame() {
    FindReferences();
    Weather();
    PerFrameChecks();
    Cameras();
    SchemeWidgets();
    Dashboard();
}

void MainManager::PerFrameChecks() {
    VehicleController* car = vehicle.Get();
    // The button reacts to the distance of the frame before, then the distance is measured anew.
    SetActiveAt(buttonImage, 1, car && isHuman && vehicleCharacterDistance < ENTER_DISTANCE);
    if (car && isHuman) MeasureWalker();
    if (car) {
        const bool show = !car->isMoving && !tessaroGames;
        for (auto& b : burnouts) SetActive(b.Get(), show);
        eng::SceneObject* first = At(burnouts, 0);
        // A button that disappears while pressed may not send its "Burnout Inactive", so the flag
        // is dropped along with it. The first button stands for the whole list; with an empty list
        // the flag is left alone.
        if (first && !first->IsActiveSelf()) burnout = false;
    }
    if (eng::SceneObject* c = canvas.Get(); c && c->IsActiveInTree()) {
        // Slow motion and pause share one scale, so both together still give 0.5 and not 0.25. The
        // game keeps running at half speed during a pause. While the canvas is hidden the scale is
        // left unchanged.
        engine().time.timeScale = (slowy || pause) ? 0.5f : 1.0f;
    }
}

void MainManager::SchemeWidgets() {
    // On foot the driving controls give way to the walking ones.
    const bool driving = mobileController && !isHuman;
    // The four scheme conditions exclude each other, so at most one scheme is up, and on foot none
    // is.
    SetActive(buttonUI.Get(), driving && ControllerChoise == 0);
    SetActive(steeringUI.Get(), driving && ControllerChoise == 1);
    SetActive(automaticUI.Get(), driving && ControllerChoise == 2);
    SetActive(accelerometerUI.Get(), driving && ControllerChoise == 3);
    SetActive(walkingUI.Get(), mobileController && isHuman);
    // The drift panel is one of them, and shows only while a drift is scored: showing it here
    // at rest would undo the scoring's own rule for the rest of the frame.
    for (const auto& part : drivingUI) {
        eng::SceneObject* o = part.Get();
        SetActive(o, !isHuman && (o != driftPanel.Get() || driftScore > 0.0f));
    }
    SetActiveAt(buttonImage, 0, spawnedVehicle.Get() && !isHuman);
    VehicleController* car = vehicle.Get();
    if (!car) return;
    // The number of reverse buttons sets how many levers are served; with none, neither isReverse
    // nor the gear flags of the car are updated here.
    for (size_t i = 0; i < reverseButtons.size(); ++i) {
        transmission = DrivingHud::TransmissionFor(ControllerChoise, transmission);
        // The lever of the active scheme decides for all of them. A negative transmission is
        // raised to 0 because the cast would turn it into a huge index, and one past the end gives
        // null and skips the round.
        eng::Scrollbar* decider = At(gearScrollbar, static_cast<size_t>(std::max(transmission, 0)));
        if (!decider) continue;
        const DrivingHud::LeverPosition position = DrivingHud::Lever(decider->value());
        // Copying the snapped value also covers the deciding lever, and this cannot change the
        // decision: 0.82 is Upper, is written back as 1, and 1 is again Upper in the next round.
        if (eng::Scrollbar* lever = At(gearScrollbar, i))
            lever->SetValueWithoutNotify(DrivingHud::LeverValue(position));
        const bool upper = position == DrivingHud::LeverPosition::Upper;
        const bool middle = position == DrivingHud::LeverPosition::Middle;
        // Upper shows reverse and brake, Lower shows gas and brake, and Middle shows gas and the
        // automatic button without a brake.
        SetActiveAt(gasButtons, i, !upper);
        SetActiveAt(reverseButtons, i, upper);
        SetActiveAt(brakeButtons, i, !middle);
        SetActiveAt(automaticButtons, i, middle);
        SetActiveAt(gearShifter, i, false);
        car->automaticGear = true;
        car->reverseGear = middle;
        if (upper) isReverse = true;
        if (position == DrivingHud::LeverPosition::Lower) isReverse = false;
        // In the middle position the car itself chooses the direction, so reverse is reported only
        // while the car is in reverse and the player's axis still points backwards.
        if (middle) isReverse = car->isReverse && vertical < 0.0f;
    }
}

void MainManager::Dashboard() {
    VehicleController* car = vehicle.Get();
    eng::Text* hundreds = numberOneSpeed.Get();
    eng::Text* tens = numberTwoSpeed.Get();
    eng::Text* units = numberThreeSpeed.Get();
    // The car and all three digits are required for any of the dashboard: if one is absent, the
    // gauge, gear label and needles also stay as they were.
    if (!car || !hundreds || !tens || !units) return;
    const DrivingHud::SpeedReadout speed = DrivingHud::Speed(car->carSpeed);
    if (eng::Image* gauge = boostShifter.Get()) gauge->fillAmount = eng::math::Clamp01(car->boostTimer);
    if (eng::Text* label = gear.Get()) {
        label->text = DrivingHud::GearLabel(isReverse, car->canControl, car->changingGear, car->currentGear);
    }
    hundreds->text = std::to_string(speed.hundreds);
    tens->text = std::to_string(speed.tens);
    units->text = std::to_string(speed.units);
    // Only z is replaced; x and y keep the tilt the needle was set up with.
    auto needle = [](eng::RectTransform* rt, float z) {
        if (!rt) return;
        eng::Vec3 euler = rt->transform().localEulerDegrees();
        rt->transform().SetLocalEulerDegrees({euler.x, euler.y, z});
    };
    needle(KMHNeedle.Get(), DrivingHud::SpeedNeedleZ(speed.shown));
    const eng::AudioSource* high = car->engineSoundHigh.Get();
    // Without a high engine sound the pitch counts as 0, which puts the needle at its start: -65
    // degrees, or -25 with tessaroGames.
    needle(RPMNeedle.Get(), DrivingHud::RevNeedleZ(high ? high->pitch : 0.0f, tessaroGames));
}

// The alpha on the image is itself the memory of the fade: each step reads it, moves it toward its
// target and writes it back. Another writer of this alpha would therefore change where the fade
// continues from.
void MainManager::BoostEdge(float dt) {
    eng::SceneObject* edge = boostEdge.Get();
    eng::Image* image = edge ? edge->GetComponent<eng::Image>() : nullptr;
    if (!image) return;
    const VehicleController* car = vehicle.Get();
    const bool boosting = car && car->boostKey && car->isMoving;
    image->color.w = DrivingHud::BoostEdgeAlpha(image->color.w, boosting, dt);
}

// The defaults of CarSample stand for whatever cannot be read. Without a car exists stays false;
// with fewer than four wheels, or wheel 3 in the air, contact stays false and the slip stays 0.
DriftScoring::CarSample MainManager::SampleCar() const {
    DriftScoring::CarSample sample;
    const VehicleController* car = vehicle.Get();
    if (!car) return sample;
    sample.exists = true;
    sample.spinNeutral = car->spinNeutral;
    sample.steerInput = car->steerInput;
    sample.isGround = car->isGround;
    const WheelAlignment* wheel = At(car->allWheelColliders, 3);
    const eng::PhysicsWheel* physics = wheel ? wheel->wheelCollider.Get() : nullptr;
    eng::WheelHit hit;
    if (physics && physics->GetGroundHit(hit)) {
        sample.rearWheelContact = true;
        sample.rearSidewaysSlip = hit.sidewaysSlip;
    }
    return sample;
}

void MainManager::LoadedLevel(const std::string& name) {
    // Every way out settles the drift money first: the leave wait is longer than nothing, and a
    // drift cashed during it would come after the scene's last save.
    SettleOnLeave(engine().store());
    if (name == "Exit") {
        engine().application.Quit(0);
        SetActive(darkPage.Get(), true);
        return;
    }
    // A second request while the first is under way would load twice.
    if (leaving_) return;
    leaving_ = true;
    const bool withAd = SceneAds::BeginLeaving(adManager.Get());
    // The target is kept in a member because ChangeLevel runs after this call has returned, when
    // the name argument may be gone. "Restart" is resolved to the running scene's name now, before
    // any loading begins.
    levelName = name == "Restart" ? engine().scenes().activeSceneName() : name;
    if (withAd) {
        StartRoutine(SceneAds::WaitForAd(adManager, [this] { ChangeLevel(); }));
        return;
    }
    // Without an ad manager or internet there is no full-screen ad to wait for: a fixed wait.
    Invoke([this] { ChangeLevel(); }, LEVEL_CHANGE_SECONDS);
}

void MainManager::ChangeLevel() {
    Loading::LoadScene(levelName);
    // Silences the scene change. OpeningRoutine lifts this when a driving scene starts, after its
    // wait and just before the dark page goes.
    engine().audioListener.paused = true;
    SceneAds::SceneLoadStarted(adManager.Get());
}

// Only the flag changes here; PerFrameChecks turns it into the time scale. The controls are
// released in both directions, so a button held as the pause begins or ends does not keep driving
// the car. An unknown name leaves the controls alone.
void MainManager::Pause(const std::string& pauseName) {
    if (pauseName == "Pause The Game") {
        pause = true;
    } else if (pauseName == "Play The Game") {
        pause = false;
    } else {
        return;
    }
    ResetControls();
}

void MainManager::DisplayBanner(const std::string& bannerStatus) {
    SceneAds::DisplayBanner(adManager.Get(), bannerStatus);
}

void MainManager::SetTypeChange() {
    VehicleController* car = vehicle.Get();
    if (!car) return;
    if (eng::Dropdown* d = typeDropdown.Get()) {
        // The clamp keeps the cast inside the enum's range used here: a list entry 5 is taken as
        // 2.
        car->driveType = static_cast<VehicleController::DriveType>(std::clamp(d->value(), 0, 2));
    }
    if (eng::Dropdown* d = controllerDropdown.Get()) {
        car->controllerType = static_cast<VehicleController::ControllerType>(std::clamp(d->value(), 0, 7));
    }
}

void MainManager::SetEngineChange() {
    VehicleController* car = vehicle.Get();
    eng::Dropdown* d = engineDropdown.Get();
    if (!car || !d) return;
    const int i = d->value();
    // An index without both a low and a high clip is ignored, not clamped, because the two sounds
    // are set as a pair and the present engine sound is a better result than half of another.
    if (i < 0 || i >= static_cast<int>(lowEngineClips.size()) ||
        i >= static_cast<int>(highEngineClips.size()))
        return;
    car->SetEngineSounds(lowEngineClips[static_cast<size_t>(i)], highEngineClips[static_cast<size_t>(i)]);
}

void MainManager::SetSteeringAngle() {
    if (SteeringWheel* wheel = steeringWheel.Get()) {
        // Starting at 150 the angle grows 180, 210 and so on up to 540; the next step would be
        // 570, past the limit, and wraps to 150. The label is refreshed afterwards so that it
        // shows the new angle.
        wheel->maxSteeringAngle += 30.0f;
        if (wheel->maxSteeringAngle > 550.0f) wheel->maxSteeringAngle = 150.0f;
    }
    UpdateLanguage("Steering");
}

void MainManager::HideInspector() {
    transparentMode = !transparentMode;
    // The exempt graphics are copied from UIElements on first use and again whenever the two sizes
    // differ. These keep their colour while the others are hidden.
    if (_uiElementsSet.empty() || _uiElementsSet.size() != UIElements.size()) _uiElementsSet = UIElements;
    auto exempt = [this](const eng::Graphic* g) {
        return std::any_of(_uiElementsSet.begin(), _uiElementsSet.end(),
                           [g](const auto& r) { return r.Get() == g; });
    };
    // uiElements and originalColors are filled together in UpdateDisplay and belong together by
    // index. Hiding changes only the alpha, but showing again writes the whole recorded colour.
    for (size_t k = 0; k < uiElements.size() && k < originalColors.size(); ++k) {
        eng::Graphic* g = uiElements[k].Get();
        if (!g || exempt(g)) continue;
        if (transparentMode) {
            g->color.w = 0.0f;
        } else {
            g->color = originalColors[k];
        }
    }
}

void MainManager::UpdateDisplay() {
    if (eng::SceneObject* popup = earning.Get(); popup && popup->transform().childCount() > 0) {
        earningText = popup->transform().GetChild(0)->object().GetComponent<eng::Text>();
    }
    if (eng::SceneObject* digits = speedKMH.Get()) {
        eng::Transform& t = digits->transform();
        auto digit = [&t](int i) -> eng::Text* {
            // The children are taken by position: hundreds, tens, units. A child that is not there
            // gives null, and Dashboard then writes nothing.
            return i < t.childCount() ? t.GetChild(i)->object().GetComponent<eng::Text>() : nullptr;
        };
        numberOneSpeed = digit(0);
        numberTwoSpeed = digit(1);
        numberThreeSpeed = digit(2);
    }
    // Both lists start afresh, so a repeated call does not record a graphic twice. Call this while
    // the interface is visible: in transparent mode an alpha of 0 would be recorded as the
    // original.
    uiElements.clear();
    originalColors.clear();
    for (eng::Graphic* g : object().GetComponentsInChildren<eng::Graphic>(true)) {
        uiElements.emplace_back(g);
        originalColors.push_back(g->color);
    }
    if (VehicleController* car = vehicle.Get()) {
        LoadAidWidgets(*car);
        if (eng::Dropdown* d = typeDropdown.Get()) d->SetValueWithoutNotify(static_cast<int>(car->driveType));
    }
    ShowOnlyCamera(whichCamera);
}

// The distance is measured between the two objects' origins in all three axes: a walker 3 to the
// side and 4 ahead is 5 away. Without a car or a selected walker the last distance stays.
void MainManager::MeasureWalker() {
    eng::SceneObject* car = spawnedVehicle.Get();
    eng::SceneObject* walker = characterManager ? characterManager->selectedCharacter.Get() : nullptr;
    if (!car || !walker) return;
    vehicleCharacterDistance = glm::length(walker->transform().position() - car->transform().position());
}

void MainManager::EnterExitVehicle(const std::string& enterExitName) {
    if (!spawnedVehicle.Get()) return;
    std::string query;
    if (enterExitName == "Enter Vehicle") {
        query = "Enter";
    } else if (enterExitName == "Exit Vehicle") {
        query = "Exit";
    } else {
        return;
    }
    // A second press while the page is dark would run both directions over each other and
    // leave the player half in the car.
    if (switchingVehicle_) return;
    // The banner covers the dark wait; GetOutCarGetIn hides it when the page is lifted.
    DisplayBanner("Banner Ad Show");
    StartRoutine(GetOutCarGetIn(query));
}

// Serves both getting out and getting in: it stops the car, moves the walkers to the place beside
// it and darkens the page. The caller lifts the page after its wait.
void MainManager::PlaceCharacter() {
    if (eng::SceneObject* car = spawnedVehicle.Get()) {
        if (auto* body = car->GetComponent<eng::RigidBody>()) body->SetVelocity(eng::Vec3(0.0f));
    }
    eng::SceneObject* root = character.Get();
    eng::SceneObject* spawn = characterSpawnPosition.Get();
    if (root && spawn && spawn->transform().childCount() > 0) {
        eng::Transform& place = *spawn->transform().GetChild(0);
        // A world position is written as a local one, so the two agree only while the parents of
        // root add no offset, rotation or scale.
        root->transform().SetLocalPosition(place.position());
        // Only the heading of the car counts: the walkers stand upright whatever the car does.
        const eng::Vec3 f = place.forward();
        // With the car standing on its nose or tail, forward has almost no horizontal part and
        // gives no heading. Below a length of about 0.001 the old rotation is kept.
        if (f.x * f.x + f.z * f.z > 1e-6f)
            root->transform().SetLocalRotation(eng::LookRotation({f.x, 0.0f, f.z}));
    }
    if (root) {
        eng::Transform& t = root->transform();
        auto zero = [](eng::Transform* x) {
            if (x) x->SetLocalPosition(eng::Vec3(0.0f));
        };
        // Offsets the children have gathered would otherwise be added to the new place of root.
        // The first two children, the first child of the first and the first two children of the
        // second are put back to zero.
        for (int i : {0, 1}) zero(i < t.childCount() ? t.GetChild(i) : nullptr);
        if (t.childCount() > 0 && t.GetChild(0)->childCount() > 0) zero(t.GetChild(0)->GetChild(0));
        if (t.childCount() > 1) {
            eng::Transform& second = *t.GetChild(1);
            for (int i : {0, 1}) zero(i < second.childCount() ? second.GetChild(i) : nullptr);
        }
        // The further walkers start from the same place.
        if (CharacterManager* walkers = characterManager.Get()) {
            for (auto& w : walkers->otherWalkers) {
                if (eng::SceneObject* o = w.Get()) o->transform().SetLocalPosition(eng::Vec3(0.0f));
            }
        }
    }
    SetActive(darkPage.Get(), true);
}

// The name is taken by value because the routine outlives the call: a reference to the caller's
// local query would be dangling after the first wait.
eng::Routine MainManager::GetOutCarGetIn(std::string queryName) {
    // Stays up across the wait, so EnterExitVehicle turns down further presses until the switch is
    // complete. Every path has to reach the line that lowers it.
    switchingVehicle_ = true;
    if (queryName == "Exit") {
        gas = reverse = handbrake = brake = slowy = boost = burnout = false;
        isHuman = true;
        // The walker is placed while still inactive and shown only afterwards, so it does not
        // appear at its former position.
        PlaceCharacter();
        SetActive(vehicleCameras.Get(), false);
        if (eng::Camera* inside = interiorCamera.Get()) SetActive(&inside->object(), false);
        SetActive(character.Get(), true);
        // PerFrameChecks tests the distance before it measures, so without a fresh value the first
        // frame on foot would judge the enter button by the previous walk.
        MeasureWalker();
        co_await eng::Wait(waitTwoSeconds);
        SetActive(darkPage.Get(), false);
        SetActive(interactionCharacter.Get(), false);
        DisplayBanner("Banner Ad Hide");
    } else if (queryName == "Enter") {
        gas = reverse = left = right = handbrake = brake = burnout = slowy = boost = false;
        PlaceCharacter();
        SetActive(character.Get(), false);
        SetActive(vehicleCameras.Get(), true);
        if (eng::Camera* inside = interiorCamera.Get()) {
            // The interior camera is switched separately from vehicleCameras and comes back only
            // if it was the chosen view; getting out left whichCamera unchanged.
            SetActive(&inside->object(), whichCamera == static_cast<int>(CameraType::Interior));
        }
        if (SteeringWheel* wheel = steeringWheel.Get()) wheel->ResetWheelAngle();
        co_await eng::Wait(waitTwoSeconds);
        SetActive(darkPage.Get(), false);
        // Lowered only after the wait, so the driving widgets return once the page is lifted.
        // Getting out raises the flag before its wait, which removes the driving widgets at once.
        isHuman = false;
        SetActive(interactionCharacter.Get(), true);
        DisplayBanner("Banner Ad Hide");
    }
    switchingVehicle_ = false;
}

void MainManager::SaveDatabase() {
    CreditDriftMoney(engine().store());
}

// "Everything" runs all the blocks and any other name just its own; an unknown name does nothing.
// The language member must be set beforehand, as OnCreate does.
void MainManager::UpdateLanguage(const std::string& languageType) {
    const bool all = languageType == "Everything";
    if (all || languageType == "Camera") {
        if (eng::Text* label = cameraText.Get(); label && label->enabled()) {
            label->text = InterfaceTexts::CameraTitle(label->text, language);
        }
    }
    if (all || languageType == "Settings") InterfaceTexts::TranslateSettingsLists(*this, language);
    if (all || languageType == "Wheels") {
        InterfaceTexts::TranslateWheelLists(engineDropdown.Get(), typeDropdown.Get(), language);
    }
    if (all || languageType == "Drift") {
        std::string rating;
        // The rating is entry 3, so the list needs at least four entries. When DriftRating returns
        // false the label keeps its last text.
        if (eng::Text* label = driftTexts.size() > 3 ? driftTexts[3].Get() : nullptr;
            label && InterfaceTexts::DriftRating(driftScore, language, rating)) {
            label->text = rating;
        }
    }
    if (all || languageType == "Steering") {
        InterfaceTexts::TranslateSteeringList(steeringDropdown.Get(), language);
        SteeringWheel* wheel = steeringWheel.Get();
        if (eng::Text* label = steeringAngle.Get(); label && wheel) {
            label->text = InterfaceTexts::SteeringAngleLabel(wheel->maxSteeringAngle, language);
        }
    }
    if (all || languageType == "Language") {
        InterfaceTexts::TranslateLabels(languageText, languageEnglish, languageTurkish, language);
    }
}

// Empty entries are dropped, so callers get no null pointers, but a position in the result need
// not match the position in gameCameras.
std::vector<eng::Camera*> MainManager::SettingsCameras() {
    std::vector<eng::Camera*> out;
    for (auto& c : gameCameras) {
        if (eng::Camera* camera = c.Get()) out.push_back(camera);
    }
    return out;
}

void MainManager::ApplyInteractions(bool on) {
    isInVehicle = on;
}

// With on set, entries 0 to 3 are shown and 4 to 7 hidden; off swaps the two groups. Entries from
// 8 upward are not touched.
void MainManager::ApplyManuelBoost(bool on) {
    // Missing entries (a shorter list) are skipped.
    for (size_t i = 0; i < allBoost.size() && i < 8; ++i) SetActiveAt(allBoost, i, i < 4 ? on : !on);
}

}  // namespace game
