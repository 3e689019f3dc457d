/*
 * Runs the garage scene: it shows the stored car on the display spot and lets the player browse
 * cars, preview and buy items and move tuning sliders. The store holds the lasting state; the
 * vectors of selections and locks are working copies, matched by position with lists of store
 * keys. CallDatabaseEntries reads the store into the copies, AdjustingTheModification puts them on
 * the car and the sliders, and UpdateLockStatus sets the buttons, so the three run in that order.
 * A preview changes a copy and nothing in the store, which is why rereading the store undoes it.
 * Car and item purchases both pass through Purchase, which leaves its outcome in lastPurchase_.
 */
#include "game/garage/GarageManager.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/host/Telemetry.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ads/AdManager.h"
#include "game/ads/SceneAds.h"
#include "game/garage/GarageFormat.h"
#include "game/garage/ModificationController.h"
#include "game/shell/InterfaceTexts.h"
#include "game/shell/Loading.h"
#include "game/vehicle/FlareManager.h"
#include "game/vehicle/VehicleController.h"

namespace game {

namespace {

using Sel = ModificationController::Selection;

// Selection positions of the three slider groups, paired with their slider index.
const std::vector<std::pair<int, int>> SUSPENSION_SLIDERS{
    {0, Sel::Height}, {1, Sel::Angle}, {2, Sel::Damper}};
// Sliders 3 to 5 belong to the same suspensionSliders list as the group above; they are split off
// so that each group can be saved by its own request.
const std::vector<std::pair<int, int>> ALIGNMENT_SLIDERS{{3, Sel::Camber}, {4, Sel::Offset}, {5, Sel::Size}};
// The numbering starts again at 0 because these two index reflectionSliders, not
// suspensionSliders.
const std::vector<std::pair<int, int>> MATERIAL_SLIDERS{{0, Sel::Metallic}, {1, Sel::Glossiness}};

constexpr int ITEM_TYPE_COUNT = 8;  // the kinds sold item by item: panels 0..7

// Any value but 0 counts as a bought car, while an item needs exactly 1. Purchase writes 1, which
// satisfies both tests.
bool CarLockBought(int lockValue) {
    return lockValue != 0;
}
bool ItemLockBought(int lockValue) {
    return lockValue == 1;
}

// An index outside the list and an empty link both give null, so callers need a single check and
// may pass -1.
template <class T>
T* At(const std::vector<eng::Ref<T>>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].Get()
                                                               : nullptr;
}

// Compares before writing because OnFrame calls this every frame; an unchanged label is left
// untouched.
void SetText(const eng::Ref<eng::Text>& ref, const std::string& text) {
    if (eng::Text* t = ref.Get(); t && t->text != text) t->text = text;
}

// Compares the object's own flag, not whether its parents are active, so a panel under a hidden
// parent is still switched correctly.
void SetActive(eng::SceneObject* object, bool active) {
    if (object && object->IsActiveSelf() != active) object->SetActive(active);
}

// The whole text must be a number: "250" passes, while "250x" and an empty text fail. A failed
// parse may still have written to out (250 for "250x"), so only the return value tells whether it
// may be used. A minus sign is accepted, which leaves the range check to the caller.
bool ParsePrice(const std::string& text, int& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    auto result = std::from_chars(first, last, out);
    return result.ec == std::errc() && result.ptr == last;
}

}  // namespace

// These words are also the type names AdjustingTheModification compares with, so renaming one here
// needs the same change there. The list is built on the first call and the reference stays valid
// afterwards.
const std::vector<std::string>& GarageManager::ItemTypeTexts() {
    static const std::vector<std::string> texts{"Paints", "Colors", "Wheels", "Spoilers",
                                                "Neons",  "Hoods",  "Roofs",  "Glasses"};
    return texts;
}

// Lifecycle ----------------------------------------------------------------------------------

void GarageManager::OnCreate() {
    eng::Engine& e = engine();
    if (eng::SceneObject* o = e.FindByTag("AdManager")) adManager = o->GetComponent<AdManager>();
    const size_t cars = vehiclePrefabs.size();
    // Placeholders of the right length: UpdateDatabaseDisplay fills in the prices and lock keys,
    // and the locks are read once a car is shown.
    carPrices.assign(cars, 0);
    lockedCarsData.assign(cars, std::string());
    selectedCarLocks.assign(cars, 0);
    // A negative total would turn into a huge size when cast to size_t, hence the lower bound of
    // 0.
    modificationPrices.assign(static_cast<size_t>(std::max(totalModificationValues, 0)), 0);
    LoadGameSettings(e.store());
    language = InterfaceTexts::LanguageFromStore(e.store().GetInt("Language"));

    // The garage's state for scripted runs to check.
    eng::Ref<GarageManager> self(this);
    // The provider outlives this call, so it captures a link instead of a raw pointer and adds
    // nothing once the link no longer leads to a manager.
    telemetryId_ = e.Module<eng::Telemetry>().AddProvider([self](nlohmann::json& line) {
        GarageManager* m = self.Get();
        if (!m) return;
        nlohmann::json& out = line["garage"];
        out["car"] = m->selectedCarIndex;
        out["cashMoney"] = m->cashMoney;
        // The stored balance is reported beside the cached one so that a script can tell when the
        // two differ.
        out["storedCashMoney"] = m->engine().store().GetInt("CashMoney");
        const int i = m->selectedCarIndex;
        out["carOwned"] = i >= 0 && i < static_cast<int>(m->selectedCarLocks.size()) &&
                          m->selectedCarLocks[static_cast<size_t>(i)] != 0;
        out["activeFeature"] = m->activeFeature;
        out["selected"] = m->selectedModifications;
    });
}

// An id of 0 stands for no registered provider. Clearing it after the removal makes a second call
// harmless, and the module is looked up again because it may already be gone.
void GarageManager::OnDestroy() {
    if (telemetryId_ == 0) return;
    if (auto* t = engine().FindModule<eng::Telemetry>()) t->RemoveProvider(telemetryId_);
    telemetryId_ = 0;
}

// UpdateDatabaseDisplay must run before InstantiateCars: it builds the car lock keys, and showing
// a car reads the locks through them. With the keys still empty, the car's ownership could not be
// looked up.
void GarageManager::OnStart() {
    UpdateLanguage("Everything");
    ApplyGameSettings("Everything");
    UpdateDatabaseDisplay();
    InstantiateCars();
    StartRoutine(OpeningRoutine());
}

eng::Routine GarageManager::OpeningRoutine() {
    engine().time.timeScale = 1.0f;
    co_await eng::Wait(waitTwoSeconds);
    // ChangeLevel pauses the listener when a scene is left; this lets sound through again, at the
    // same moment as the overlay is lifted.
    engine().audioListener.paused = false;
    SetActive(At(menuPanels, OVERLAY_PANEL), false);
    DisplayBanner("Banner Ad Show");
}

eng::Engine& GarageManager::SettingsEngine() {
    return engine();
}

// Without a camera object, or without a camera component on it, the list is empty, so callers get
// no null entries.
std::vector<eng::Camera*> GarageManager::SettingsCameras() {
    std::vector<eng::Camera*> cameras;
    if (eng::SceneObject* camera = mainCamera.Get()) {
        if (auto* c = camera->GetComponent<eng::Camera>()) cameras.push_back(c);
    }
    return cameras;
}

void GarageManager::OnFrame() {
    // The labels are refreshed from the cached values, so code that changes cashMoney or
    // selectedCarIndex need not touch them itself.
    SetText(moneyText, GarageFormat::Money(cashMoney));
    SetText(unlockPriceText, GarageFormat::CarPrice(CarPrice(selectedCarIndex)));

    // The camera sways slowly along the car (and optionally up and down) so the scene lives.
    const float p = eng::math::PingPong(engine().time.time * 0.25f, 1.0f);
    // The sway value p climbs from 0 to 1 in four seconds and falls back in the next four: at 2 s
    // it is 0.5, and at 6 s it is 0.5 again on the way down.
    if (eng::SceneObject* camera = mainCamera.Get()) {
        const eng::Text* name = vehicleNameText.Get();
        // The car is recognised by the text of its name label, which UpdateSelectedVehicle fills
        // from the object's name. Renaming the template would therefore also drop this special
        // camera place.
        if (name && name->text == "Korsvik V8") {
            if (leftRight) positionZ = 5.75f - 0.15f * p;
            camera->transform().SetPosition({6.477692f, 1.872164f, positionZ});
        } else {
            // With p at 0.5 the camera stands at z = 4.075. When a sway is switched off, the
            // position keeps its last value, since both branches share positionZ.
            if (leftRight) positionZ = 4.0f + 0.15f * p;
            if (upDown) positionY = 0.7f + 0.05f * p;
            camera->transform().SetPosition({4.37286f, positionY, positionZ});
        }
    }

    // Worked out anew each frame instead of on opening or closing a panel, so a car that has just
    // replaced another takes up the pose as well.
    if (ModificationController* controller = modificationController.Get()) {
        const eng::SceneObject* first = At(menuPanels, 0);
        const eng::SceneObject* second = At(menuPanels, 1);
        const bool display = (first && first->IsActiveSelf()) || (second && second->IsActiveSelf());
        controller->steerAngle = display ? 20.0f : 0.0f;
    }

    // Only x and z are pulled back to the spot. The height is kept as it is, because the jump and
    // the suspension move the car up and down.
    eng::SceneObject* car = spawnedVehicle.Get();
    eng::SceneObject* spot = spawnArea.Get();
    if (car && spot) {
        const eng::Vec3 at = car->transform().position();
        const eng::Vec3 anchor = spot->transform().position();
        if (at.x != anchor.x || at.z != anchor.z) car->transform().SetPosition({anchor.x, at.y, anchor.z});
    }
}

// Display ------------------------------------------------------------------------------------

int GarageManager::CarPrice(int carIndex) const {
    // An index outside the table prices at 0, which Purchase would accept as a price; callers that
    // buy must therefore check the index first, as WantingToBuyTheVehicle does.
    if (carIndex < 0 || carIndex >= static_cast<int>(carPrices.size())) return 0;
    return carPrices[static_cast<size_t>(carIndex)];
}

// With an empty catalogue even index 0 is invalid, which InstantiateCars relies on after falling
// back to car 0.
bool GarageManager::CarIndexValid(int index) const {
    return index >= 0 && index < static_cast<int>(vehiclePrefabs.size());
}

void GarageManager::UpdateDatabaseDisplay() {
    eng::Store& store = engine().store();
    store.Refresh();
    cashMoney = store.GetInt("CashMoney");
    SetText(bestDriftScoreText, GarageFormat::BestDrift(store.GetFloat("BestDriftScore", 0.0f)));
    SetSliderRangeQuietly(At(suspensionSliders, 0), -1.0f, 1.0f);

    const size_t cars = vehiclePrefabs.size();
    carPrices.resize(cars);
    lockedCarsData.resize(cars);
    // Resizing keeps the locks already read; an added entry starts at 0, meaning not bought.
    selectedCarLocks.resize(cars, 0);
    for (size_t i = 0; i < cars; ++i) {
        // This text is a store key. Ownership hangs on the car's position in the catalogue, so
        // reordering the cars would hand a bought lock to a different car and, through the line
        // below, change the prices too.
        lockedCarsData[i] = "Lock Vehicle " + std::to_string(i);
        carPrices[i] = CAR_BASE_PRICE + CAR_PRICE_STEP * static_cast<int>(i);
    }

    // Item k of type t costs the type's first price plus k steps.
    const int perType = std::max(modificationCountPerType, 1);
    modificationPrices.assign(static_cast<size_t>(std::max(totalModificationValues, 0)), 0);
    // Positions run through the types one after another. With 10 items per type, position 23 is
    // item 3 of type 2 and costs that type's first price plus three steps. The member
    // modificationTypeIndex serves as the loop's scratch value and is set back to 0 afterwards.
    for (int i = 0; i < static_cast<int>(modificationPrices.size()); ++i) {
        modificationTypeIndex = i / perType;
        const auto t = static_cast<size_t>(modificationTypeIndex);
        int first = 100;
        if (t >= initialPrices.size() || !ParsePrice(initialPrices[t], first) || first < 0) {
            eng::Log::Error("Garage price table has no valid first price for item type " +
                            std::to_string(modificationTypeIndex) + "; the item is not for sale.");
            first = -1;
        }
        // A type without an increment gets step 0, so its items share one price; a negative step
        // is treated the same way below, which keeps later items from becoming cheaper than the
        // first.
        const int step = t < priceIncrements.size() ? priceIncrements[t] : 0;
        // The price -1 marks an item as not for sale: its label shows a dash, and Purchase refuses
        // negative prices.
        const int price = first < 0 ? -1 : first + (i % perType) * std::max(step, 0);
        modificationPrices[static_cast<size_t>(i)] = price;
        if (eng::Text* label = At(modificationPriceText, i)) {
            label->text = price < 0 ? "-" : GarageFormat::ItemPrice(price);
        }
    }
    modificationTypeIndex = 0;
    SetText(unlockPriceText, GarageFormat::CarPrice(CarPrice(selectedCarIndex)));
}

// Showing a car ------------------------------------------------------------------------------

void GarageManager::InstantiateCars() {
    eng::Engine& e = engine();
    eng::Store& store = e.store();
    SetActive(loadingPanel.Get(), true);
    // The index comes from the store rather than from a parameter, so whoever wants another car
    // shown has to store its index before calling this.
    selectedCarIndex = store.GetInt(carDataKey);
    if (!CarIndexValid(selectedCarIndex)) {
        eng::Log::Warning("Stored car " + std::to_string(selectedCarIndex) + " is not in the catalogue of " +
                          std::to_string(vehiclePrefabs.size()) + " cars; showing car 0.");
        // Shown, not stored: opening the garage writes nothing, and the driving scene falls back
        // to the same car 0 on its own.
        selectedCarIndex = 0;
    }

    // The old car goes first and its links are cleared at once, so a failure further down leaves
    // the manager without a car instead of pointing at a destroyed one.
    if (eng::SceneObject* previous = spawnedVehicle.Get()) e.Destroy(previous);
    spawnedVehicle.Reset();
    modificationController.Reset();

    // The fallback to car 0 does not help when the catalogue is empty, so the index is checked a
    // second time before it is used.
    if (!CarIndexValid(selectedCarIndex)) {
        SetActive(loadingPanel.Get(), false);
        return;
    }
    const std::string& templateName = vehiclePrefabs[static_cast<size_t>(selectedCarIndex)];
    eng::SceneObject* car =
        e.Instantiate(templateName, eng::Vec3(0.0f, 0.23f, 0.0f), eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!car) {
        eng::Log::Error("Garage cannot show car " + std::to_string(selectedCarIndex) + ": no template \"" +
                        templateName + "\".");
        SetActive(loadingPanel.Get(), false);
        return;
    }
    // The suffix has to go because the object's name becomes the visible car name and is also what
    // OnFrame compares to choose the camera place.
    const std::string clone = "(Clone)";
    if (const size_t at = car->name.find(clone); at != std::string::npos) car->name.erase(at, clone.size());
    if (eng::SceneObject* spot = spawnArea.Get()) car->transform().SetParent(&spot->transform(), true);
    spawnedVehicle = car;

    // The set-up builds the store keys for this car and must come before the update, which reads
    // the store through them.
    SetUpLocksVehicleAndModifications(*car, selectedCarIndex);
    UpdateDabaseVehicle();
}

void GarageManager::SetUpLocksVehicleAndModifications(eng::SceneObject& currentCar, int carIndex) {
    ModificationController* controller = currentCar.GetComponent<ModificationController>();
    modificationController = controller;
    // Emptied before the component check, so a car without one is left with no keys or selections
    // of the previous car.
    modificationData.clear();
    selectedModifications.clear();
    lockedModificationData.clear();
    selectedModificationLocks.clear();
    if (!controller) {
        eng::Log::Warning("Car \"" + currentCar.name +
                          "\" has no modification component; it is shown as it is.");
        return;
    }

    // Discovery runs only when both lists are empty. A car with either of them filled is taken as
    // already set up, and its lists are used as they stand.
    if (controller->paintParts.empty() && controller->colorParts.empty()) {
        eng::Log::Error("Vehicle parts not found, automatically uploaded.");
        controller->DiscoverParts();
    }
    // Copied after the possible discovery so that the parts it found are included.
    paintParts = controller->paintParts;
    colorParts = controller->colorParts;
    wheelParts = controller->wheelParts;
    spoilerParts = controller->spoilerParts;
    neonParts = controller->neonParts;
    hoodParts = controller->hoodParts;
    roofParts = controller->roofParts;
    glassParts = controller->glassParts;
    chassisParts = controller->chassisParts;

    // These are the car's starting figures, copied before the stored modifications are loaded into
    // the controller. ResetModificationSelections writes them back later as the defaults.
    suspDistance = controller->suspDistance;
    suspAngle = controller->suspAngle;
    suspDamper = controller->suspDamper;
    wheelOffset = controller->wheelOffset;
    wheelScale = controller->wheelScale;
    wheelCaster = controller->wheelCaster;

    // The index is appended to the text in place, so this method must run once per spawned car: a
    // second run on car 3 would end the text in 33.
    controller->loadDefaultDatabase += std::to_string(carIndex);
    controller->LoadedDatabaseModification(carIndex);

    const std::string n = std::to_string(carIndex);
    // The position in this list is the selection position used throughout: key p belongs to
    // selectedModifications[p]. The order of allModifications must therefore match the Selection
    // positions.
    for (const std::string& prefix : allModifications) modificationData.push_back(prefix + " Vehicle " + n);
    const int perType = std::max(modificationCountPerType, 1);
    for (int i = 0; i < totalModificationValues; ++i) {
        // Item numbers in the key start at 1, and the type's word brings its own trailing space.
        // With 10 items per type and no name for type 1, position 12 of car 3 gives "Lock Item 3
        // Vehicle 3".
        const auto t = static_cast<size_t>(i / perType);
        const std::string word = t < modificationNames.size() ? modificationNames[t] : std::string("Item ");
        lockedModificationData.push_back("Lock " + word + std::to_string(i % perType + 1) + " Vehicle " + n);
    }
    // Zeros until CallDatabaseEntries fills them in. The length comes from a setting of its own
    // and can differ from the number of keys.
    selectedModifications.assign(static_cast<size_t>(std::max(totalModificationData, 0)), 0.0f);
    selectedModificationLocks.assign(lockedModificationData.size(), 0);
}

// The order matters: the copies are read first, then applied to the car, then used for the
// buttons. The labels and slider limits come last, followed by hiding the loading panel.
void GarageManager::UpdateDabaseVehicle() {
    CallDatabaseEntries("Everything");
    AdjustingTheModification("Everything");
    UpdateLockStatus("Everything");
    UpdateSelectedVehicle();
}

// Reads one group of entries, or the lot for "Everything"; an unknown name reads nothing. It
// changes only the copies, so the caller still has to apply them to the car and the buttons.
void GarageManager::CallDatabaseEntries(const std::string& databaseType) {
    eng::Store& store = engine().store();
    const bool all = databaseType == "Everything";
    if (all || databaseType == "VehicleSelected") {
        const int stored = store.GetInt(carDataKey);
        // An invalid stored index is ignored here, which keeps the fallback car 0 chosen by
        // InstantiateCars.
        if (CarIndexValid(stored)) selectedCarIndex = stored;
    }
    if (all || databaseType == "ModificationSelected") {
        // The two lists get their lengths from separate settings, so the shorter one sets the
        // limit.
        const size_t count = std::min(selectedModifications.size(), modificationData.size());
        for (size_t p = 0; p < count; ++p) selectedModifications[p] = store.GetFloat(modificationData[p]);
    }
    if (all || databaseType == "VehicleLocks") {
        for (size_t i = 0; i < selectedCarLocks.size() && i < lockedCarsData.size(); ++i) {
            selectedCarLocks[i] = store.GetInt(lockedCarsData[i]);
        }
    }
    if (all || databaseType == "ModificationLocks") {
        for (size_t i = 0; i < selectedModificationLocks.size() && i < lockedModificationData.size(); ++i) {
            selectedModificationLocks[i] = store.GetInt(lockedModificationData[i]);
        }
    }
    if (all || databaseType == "VehicleColor") {
        // The colour keys use selectedCarIndex, which is why the car index is read earlier in this
        // method.
        const std::string n = std::to_string(selectedCarIndex);
        generatedColor = ModificationEffects::CustomColor(store.GetFloat("Hue Color Vehicle " + n),
                                                          store.GetFloat("Saturation Color Vehicle " + n),
                                                          store.GetFloat("Value Color Vehicle " + n));
    }
}

// Works from the copied locks and does not read the store, so after a change CallDatabaseEntries
// has to run first.
void GarageManager::UpdateLockStatus(const std::string& lockStatusType) {
    const bool all = lockStatusType == "Everything";
    if (all || lockStatusType == "VehicleLocks") {
        if (selectedCarIndex >= 0 && selectedCarIndex < static_cast<int>(selectedCarLocks.size())) {
            SetActive(purchaseVehicleButton.Get(),
                      selectedCarLocks[static_cast<size_t>(selectedCarIndex)] == 0);
        }
    }
    if (all || lockStatusType == "ModificationLocks") {
        for (size_t i = 0; i < unlockButtons.size(); ++i) {
            // A button with no matching lock entry counts as not bought and stays visible.
            const bool bought =
                i < selectedModificationLocks.size() && ItemLockBought(selectedModificationLocks[i]);
            SetActive(unlockButtons[i].Get(), !bought);
        }
    }
    if (all || lockStatusType == "DigitionLocks") {
        const ModificationController* controller = modificationController.Get();
        if (selectedCarIndex >= 0 && controller) {
            if (controller->unlockBitmask < 0) {
                eng::Log::Warning("Car lock digits " + std::to_string(controller->unlockBitmask) +
                                  " are negative; the lock markers are left as they are.");
            } else {
                // The decimal digits are read from left to right, one per marker, and a 2 hides
                // its marker. With 1221, markers 0 and 3 are shown and 1 and 2 are hidden. Markers
                // beyond the last digit keep their state.
                const std::string digits = std::to_string(controller->unlockBitmask);
                for (size_t i = 0; i < digits.size() && i < lockedItems.size(); ++i) {
                    SetActive(lockedItems[i].Get(), digits[i] != '2');
                }
            }
        }
    }
}

void GarageManager::UpdateSelectedVehicle() {
    eng::SceneObject* car = spawnedVehicle.Get();
    ModificationController* controller = modificationController.Get();
    if (!car || !controller) return;

    SetText(vehicleNameText, car->name);
    SetText(maxSpeedText, "- " + GarageFormat::Figure(controller->maxSpeed) + " Mph");
    SetText(motorTorqueText, "- " + GarageFormat::Figure(controller->engineTorque) + " Torque");
    // Set without notifying, because showing the car's figures is not a change made by the player.
    if (eng::Slider* s = At(performanceSliders, 0)) s->SetValueWithoutNotify(controller->maxSpeed);
    if (eng::Slider* s = At(performanceSliders, 1)) s->SetValueWithoutNotify(controller->engineTorque);
    // Narrows the wide range set before the car was loaded to this car's own limits. The shown
    // height may be clamped by it, but the selection and the stored value are not.
    SetSliderRangeQuietly(At(suspensionSliders, 0), controller->minSuspension, controller->maxSuspension);

    // On the display spot the car may only rise, fall and pitch (the jump and the stance).
    if (auto* body = car->GetComponent<eng::RigidBody>()) {
        body->interpolation = eng::Interpolation::None;
        body->SetCollisionDetection(eng::CollisionDetection::Discrete);
        body->SetFrozenAxes(eng::FrozenAxes::PositionX | eng::FrozenAxes::PositionZ |
                            eng::FrozenAxes::RotationY | eng::FrozenAxes::RotationZ);
    }
    if (eng::SceneObject* joints = car->Find("ConfigurableJoints")) {
        if (auto* body = joints->GetComponent<eng::RigidBody>()) {
            body->interpolation = eng::Interpolation::None;
            body->SetCollisionDetection(eng::CollisionDetection::Discrete);
        }
    }
    if (FlareManager* flares = controller->flareManager.Get()) {
        // The display spot is seen from close by and from the side: wider, brighter flares.
        flares->distanceMultiplier = 17.0f;
        flares->fadeAngle = 100.0f;
    }
    SetActive(loadingPanel.Get(), false);
}

// Browsing and the car -----------------------------------------------------------------------

void GarageManager::MoveDatabaseVehicle(bool moveToTheNextVehicle) {
    const int count = static_cast<int>(vehiclePrefabs.size());
    if (count == 0) return;
    // The index wraps at both ends: with 5 cars, next from 4 gives 5 and so 0, and previous from 0
    // gives -1 and so 4.
    int index = selectedCarIndex + (moveToTheNextVehicle ? 1 : -1);
    if (index >= count) index = 0;
    if (index < 0) index = count - 1;
    for (const auto& panel : modificationPanels) SetActive(panel.Get(), false);
    // The panels are closed, so no feature is open any more.
    activeFeature.clear();
    // The next car's stored height is put on the slider before that car's limits are known.
    // Widening the range first keeps the previous car's limits from clamping it.
    SetSliderRangeQuietly(At(suspensionSliders, 0), -1.0f, 1.0f);
    // InstantiateCars takes the index from the store, so it has to be written before the call.
    engine().store().SetInt(carDataKey, index);
    InstantiateCars();
}

// Buys one lock for a price. The caller supplies the test for an already bought lock, because cars
// and items read lock values differently. Invalid means the request itself was unusable; a price
// of 0 is allowed and still writes the lock.
GarageManager::PurchaseResult GarageManager::Purchase(const std::string& lockKey, int price,
                                                      bool (*isBought)(int lockValue)) {
    eng::Store& store = engine().store();
    PurchaseResult result = PurchaseResult::Invalid;
    if (lockKey.empty() || price < 0) {
        eng::Log::Error("A purchase without a lock key or price was refused.");
    } else {
        // The transaction rereads what another process wrote; the money is spent only if the
        // file holds enough, and the lock lands with the charge or neither does.
        const bool stands = store.Transaction([&] {
            // Ownership is checked before the charge, so a repeated purchase costs nothing. With
            // 500 in hand and a price of 700, the charge would fall below the floor of 0, so it is
            // not made and the lock stays as it was.
            if (isBought(store.GetInt(lockKey))) {
                result = PurchaseResult::AlreadyOwned;
            } else if (!store.AddInt("CashMoney", -price, 0).done) {
                result = PurchaseResult::NotEnoughMoney;
            } else {
                store.SetInt(lockKey, 1);
                result = PurchaseResult::Bought;
            }
        });
        // A rolled-back transaction took the charge and the lock back with it: whatever the body
        // decided, nothing was bought (and a refused charge may have been the failed write, not
        // the balance).
        if (!stands) {
            result = PurchaseResult::NotSaved;
            eng::Log::Error("The purchase of " + lockKey +
                            " could not be saved; no money was taken and nothing was unlocked.");
        }
    }
    // Reread on every outcome, including refusals, because the balance in the store may have
    // changed elsewhere.
    cashMoney = store.GetInt("CashMoney");
    lastPurchase_ = result;
    return result;
}

// Entry 0 is the sound of success and entry 1 that of refusal; a missing entry simply stays
// silent.
void GarageManager::PlayPurchaseSound(bool success) {
    if (eng::AudioSource* sound = At(purchaseSounds, success ? 0 : 1)) sound->Play();
}

void GarageManager::WantingToBuyTheVehicle() {
    if (selectedCarIndex < 0 || selectedCarIndex >= static_cast<int>(lockedCarsData.size())) {
        // Set here too, so that a caller reading lastPurchase_ does not find the outcome of an
        // earlier purchase.
        lastPurchase_ = PurchaseResult::Invalid;
        return;
    }
    SaveDatabasePurchase("VehiclesLocks");
    // A car that turns out to be owned already counts as success: nothing was charged, and the
    // purchase button has to disappear just the same.
    const bool ok = lastPurchase_ == PurchaseResult::Bought || lastPurchase_ == PurchaseResult::AlreadyOwned;
    PlayPurchaseSound(ok);
    if (!ok) return;
    SetActive(purchaseVehicleButton.Get(), false);
    CallDatabaseEntries("VehicleLocks");
    UpdateLockStatus("VehicleLocks");
}

// Sets an absolute rotation instead of adding a turn, so repeated calls with the same argument
// leave the car where it is. Any pitch or roll is cleared as well.
void GarageManager::FlipTheVehicle(bool moveTheVehicle) {
    if (eng::SceneObject* car = spawnedVehicle.Get()) {
        car->transform().SetRotation(eng::QuatFromEuler({0.0f, moveTheVehicle ? 180.0f : 0.0f, 0.0f}));
    }
}

void GarageManager::JumpTheCar() {
    eng::SceneObject* car = spawnedVehicle.Get();
    auto* body = car ? car->GetComponent<eng::RigidBody>() : nullptr;
    if (!body) return;
    if (eng::AudioSource* sound = hydraulicSound.Get()) sound->Play();
    // An impulse changes the speed by its size divided by the mass: a body of 1000 kg leaves the
    // ground at 4 m/s. Vertical movement is free because UpdateSelectedVehicle does not freeze
    // that axis.
    body->AddForce({0.0f, 4000.0f, 0.0f}, eng::ForceMode::Impulse);
}

// Updates just the balance, without rebuilding prices and keys as UpdateDatabaseDisplay does; the
// label follows in the next OnFrame.
void GarageManager::RefreshMoney() {
    engine().store().Refresh();
    cashMoney = engine().store().GetInt("CashMoney");
}

void GarageManager::IncreaseMoney() {
    // The count is not set back here, so once the threshold is reached, each further call tops the
    // balance up again.
    ++cheatMoneyCount;
    if (cheatMoneyCount < CHEAT_PRESSES) return;
    // A top-up, never a cut: a balance above it stays as it is.
    eng::Store& store = engine().store();
    // Reading the balance and adding the difference happen in one transaction, so a change made by
    // another process cannot slip in between. A balance 300 short of CHEAT_MONEY gets 300.
    store.Transaction([&] {
        const int held = store.GetInt("CashMoney");
        if (held < CHEAT_MONEY) store.AddInt("CashMoney", CHEAT_MONEY - held);
    });
    cashMoney = store.GetInt("CashMoney");
}

// Naming the open feature again closes it, and another name switches over to that one. Panels are
// matched by object name, so those names must equal the feature names. A name without a panel
// closes them all and leaves OpenFeaturePosition at -1.
void GarageManager::ToggleFeature(const std::string& featureName) {
    if (featureName.empty()) return;
    activeFeature = activeFeature == featureName ? std::string() : featureName;
    for (const auto& ref : modificationPanels) {
        if (eng::SceneObject* panel = ref.Get())
            SetActive(panel, !activeFeature.empty() && panel->name == activeFeature);
    }
}

void GarageManager::OpenWebSite(const std::string& siteName) {
    if (siteName.empty()) return;
    std::string address = siteName;
    // Searching backwards from position 0 tests only the start of the text, so a scheme appearing
    // later in the address does not count.
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) address = "http://" + address;
    engine().application.OpenURL(address);
}

// Leaving ------------------------------------------------------------------------------------

void GarageManager::LoadedLevel(const std::string& name) {
    // Handled before the check for a running scene change, so the player can still quit while one
    // is waiting.
    if (name == "Exit") {
        engine().application.Quit(0);
        SetActive(At(menuPanels, OVERLAY_PANEL), true);
        return;
    }
    if (leaving_) return;  // one scene change at a time; a second press would restart the wait
    leaving_ = true;
    const bool withAd = SceneAds::BeginLeaving(adManager.Get());
    // Stored before the wait begins because ChangeLevel reads it only when the wait is over. A
    // restart is turned into the active scene's name right here.
    levelName = name == "Restart" ? engine().scenes().activeSceneName() : name;
    if (withAd) {
        StartRoutine(SceneAds::WaitForAd(adManager, [this] { ChangeLevel(); }));
        return;
    }
    // Without an ad manager or internet there is no full-screen ad to wait for: the fixed 3 s.
    Invoke([this] { ChangeLevel(); }, 3.0f);
}

// The end of both waits in LoadedLevel. It relies on levelName being set, and the sound it pauses
// is let through again by the opening of the garage, if that is the scene being loaded.
void GarageManager::ChangeLevel() {
    Loading::LoadScene(levelName);
    engine().audioListener.paused = true;
    SceneAds::SceneLoadStarted(adManager.Get());
}

void GarageManager::DisplayBanner(const std::string& bannerStatus) {
    SceneAds::DisplayBanner(adManager.Get(), bannerStatus);
}

// Only the "Settings" and "Language" groups have texts here; other names except "Everything" do
// nothing. The language itself was read from the store in OnCreate.
void GarageManager::UpdateLanguage(const std::string& languageType) {
    const bool all = languageType == "Everything";
    if (all || languageType == "Settings") InterfaceTexts::TranslateSettingsLists(*this, language);
    if (all || languageType == "Language") {
        InterfaceTexts::TranslateLabels(languageText, languageEnglish, languageTurkish, language);
    }
}

// Modifications ------------------------------------------------------------------------------

float GarageManager::Selection(int position) const {
    // Positions outside the list read as 0, which also covers a car without a modification
    // component, whose list is empty.
    return position >= 0 && position < static_cast<int>(selectedModifications.size())
               ? selectedModifications[static_cast<size_t>(position)]
               : 0.0f;
}

// Selections are kept as floats because sliders and item choices share one list; item positions
// are turned back into an index here.
int GarageManager::ItemSelection(int position) const {
    return ModificationEffects::ItemIndex(Selection(position));
}

// Records what the slider really shows, not what was asked for. A stored 1.4 on a slider ending at
// 1 is recorded as 1, so StoreSliderValues sees the slider as unmoved and leaves 1.4 in the store.
void GarageManager::ShowSlider(const std::vector<eng::Ref<eng::Slider>>& sliders, int index, float value) {
    if (eng::Slider* s = At(sliders, index)) {
        s->SetValueWithoutNotify(value);
        shownSliderValues_[s] = s->value();
    }
}

void GarageManager::SetSliderRangeQuietly(eng::Slider* slider, float min, float max) {
    if (!slider) return;
    // A range change clamps the value and notifies the slider's save listener; that is the
    // garage adjusting its display, not the player moving the control.
    const bool wasQuiet = quietSliders_;
    // The earlier state is put back afterwards instead of plain false, so a call made while the
    // sliders are already quiet does not end that quiet too soon. SaveDatabasePurchase checks the
    // flag and skips the slider groups.
    quietSliders_ = true;
    slider->SetRange(min, max);
    quietSliders_ = wasQuiet;
    shownSliderValues_[slider] = slider->value();
}

// The value the car is given, limited to what its controller allows. The sliders and the store
// keep the unlimited selection, so a limit does not overwrite the player's choice.
float GarageManager::ShownTuning(int position) const {
    const ModificationController* controller = modificationController.Get();
    return controller ? controller->ClampTuning(position, Selection(position)) : Selection(position);
}

// Applies the copied selections of one type, or of all types for "Everything", to the car; an
// unknown name applies nothing. It writes nothing to the store, so previews and saved choices take
// the same path.
void GarageManager::AdjustingTheModification(const std::string& modificationType) {
    ModificationController* controller = modificationController.Get();
    if (!controller || selectedModifications.empty()) return;
    const bool all = modificationType == "Everything";
    auto is = [&](const char* type) { return all || modificationType == type; };
    // The garage's own lists take precedence, and the car's lists stand in only where the garage
    // has none.
    const auto& textures = paintTextures.empty() ? controller->paintTextures : paintTextures;
    const auto& models = wheelModels.empty() ? controller->wheelModels : wheelModels;
    const auto& neon = neonMaterials.empty() ? controller->neonMaterials : neonMaterials;

    if (is("Paints")) {
        ModificationEffects::ApplyPaint(paintParts, textures, ItemSelection(Sel::Paint),
                                        controller->bodyTexture, controller->bodyMaterial.Get());
    }
    if (is("Colors"))
        ModificationEffects::ApplyBodyColor(colorParts, ItemSelection(Sel::Color), generatedColor);
    if (is("Wheels")) ModificationEffects::ApplyWheels(wheelParts, models, ItemSelection(Sel::Wheel));
    if (is("Spoilers")) ModificationEffects::ShowVariant(spoilerParts, ItemSelection(Sel::Spoiler));
    if (is("Hoods")) ModificationEffects::ShowVariant(hoodParts, ItemSelection(Sel::Hood));
    if (is("Roofs")) ModificationEffects::ShowVariant(roofParts, ItemSelection(Sel::Roof));
    if (is("Neons")) ModificationEffects::ApplyUnderglow(neonParts, neon, ItemSelection(Sel::Neon));
    if (is("Glasses")) ModificationEffects::ApplyGlassTint(glassParts, ItemSelection(Sel::Glass));
    if (is("Suspensions")) {
        for (const auto& [slider, position] : SUSPENSION_SLIDERS)
            ShowSlider(suspensionSliders, slider, Selection(position));
        controller->ApplyStance(ShownTuning(Sel::Height), ShownTuning(Sel::Angle));
        // The damper value goes to the driving component, which a display car may lack; the height
        // and angle are applied either way.
        if (auto* vehicle = controller->GetComponent<VehicleController>()) {
            vehicle->suspensionProfile = ShownTuning(Sel::Damper);
        }
    }
    if (is("Alignments")) {
        for (const auto& [slider, position] : ALIGNMENT_SLIDERS)
            ShowSlider(suspensionSliders, slider, Selection(position));
        // Unlike the stance, these three are only set as fields on the controller, without a
        // further call here.
        controller->wheelCamber = ShownTuning(Sel::Camber);
        controller->wheelSide = ShownTuning(Sel::Offset);
        controller->wheelSize = ShownTuning(Sel::Size);
    }
    if (is("Materials")) {
        for (const auto& [slider, position] : MATERIAL_SLIDERS)
            ShowSlider(reflectionSliders, slider, Selection(position));
        ModificationEffects::ApplySurface(colorParts, ShownTuning(Sel::Metallic),
                                          ShownTuning(Sel::Glossiness));
    }
}

// Gives the open panel's index, or -1 when no panel matches. That index doubles as the selection
// position and, for the first eight panels, as the item type, so the panel order must match both.
// With duplicate names the first panel wins.
int GarageManager::OpenFeaturePosition() const {
    if (activeFeature.empty()) return -1;
    for (size_t i = 0; i < modificationPanels.size(); ++i) {
        const eng::SceneObject* panel = modificationPanels[i].Get();
        if (panel && panel->name == activeFeature) return static_cast<int>(i);
    }
    return -1;
}

// Answers from the copied locks, so a lock just written shows up only after CallDatabaseEntries
// has read it. A position outside the list counts as not owned.
bool GarageManager::IsModificationOwned(int lockPosition) const {
    return lockPosition >= 0 && lockPosition < static_cast<int>(selectedModificationLocks.size()) &&
           ItemLockBought(selectedModificationLocks[static_cast<size_t>(lockPosition)]);
}

void GarageManager::CheckModificationsBeforePurchasing(int modificationCount) {
    const int p = OpenFeaturePosition();
    if (p < 0 || p >= static_cast<int>(selectedModifications.size())) return;
    // Only item panels have a limited choice, from 0 up to the number of items per type. The
    // remaining panels accept the number as it comes.
    if (p < ITEM_TYPE_COUNT && (modificationCount < 0 || modificationCount >= modificationCountPerType)) {
        eng::Log::Warning("Preview of item " + std::to_string(modificationCount) +
                          " ignored: not an item of " + activeFeature + ".");
        return;
    }
    // Remembers the previewed item so that the purchase can confirm it is the one being bought.
    // Below, only the copy changes, so CancelModificationsBeforePurchasing can bring the stored
    // choice back.
    modificationLockCheck = modificationCount;
    selectedModifications[static_cast<size_t>(p)] = static_cast<float>(modificationCount);
}

// Notes which lock is meant, counted across all types; no money moves until
// WantingToBuyTheModificationCheck. With 10 items per type, 23 stands for item 3 of type 2.
void GarageManager::WantingToBuyTheModification(int lockPosition) {
    if (lockPosition < 0 || lockPosition >= totalModificationValues) {
        eng::Log::Warning("Item lock position " + std::to_string(lockPosition) + " ignored: outside 0.." +
                          std::to_string(totalModificationValues - 1) + ".");
        return;
    }
    modificationLockCount = lockPosition;
    eng::Log::Info("The modification purchasing process has been started.");
}

// Completes a purchase begun by a preview and a chosen lock position. With 10 items per type,
// panel 2 open and item 3 previewed, only position 23 passes: 33 belongs to type 3, and 24 is a
// different item.
void GarageManager::WantingToBuyTheModificationCheck() {
    const int p = OpenFeaturePosition();
    const int perType = std::max(modificationCountPerType, 1);
    const bool lockable = p >= 0 && p < ITEM_TYPE_COUNT && At(modificationPanels, p) &&
                          At(modificationPanels, p)->IsActiveSelf();
    // The item bought must be the one previewed, of the open kind: a stray lock position would
    // otherwise charge one item's price for another's choice.
    const bool consistent = lockable && modificationLockCount / perType == p &&
                            modificationLockCount % perType == modificationLockCheck;
    // The key and the price come from separate lists, so the position has to exist in both. A car
    // without a modification component has no lock keys and ends here.
    const bool known = modificationLockCount >= 0 &&
                       modificationLockCount < static_cast<int>(lockedModificationData.size()) &&
                       modificationLockCount < static_cast<int>(modificationPrices.size());
    if (!lockable || !consistent || !known) {
        lastPurchase_ = PurchaseResult::Invalid;
        PlayPurchaseSound(false);
        CancelModificationsBeforePurchasing();
        eng::Log::Warning("The modification could not be purchased: no item of the open feature is chosen.");
        return;
    }
    SaveDatabasePurchase("ModificationLocks");
    if (lastPurchase_ != PurchaseResult::Bought && lastPurchase_ != PurchaseResult::AlreadyOwned) {
        PlayPurchaseSound(false);
        CancelModificationsBeforePurchasing();
        // The other refusals are logged inside Purchase, which leaves only the shortage of money
        // to be reported here.
        if (lastPurchase_ == PurchaseResult::NotEnoughMoney)
            eng::Log::Info("The modification could not be purchased because there was not enough money.");
        return;
    }
    PlayPurchaseSound(true);
    SetActive(At(unlockButtons, modificationLockCount), false);
    // The choice is stored only after the lock is bought; until then it was just a preview. The
    // locks are reread afterwards so that the copies and buttons agree with the store.
    SaveDatabaseModification(modificationLockCheck);
    CallDatabaseEntries("ModificationLocks");
    UpdateLockStatus("ModificationLocks");
}

// Drops a preview by rereading the stored choices and applying them to the car again. Nothing is
// written, so it may also be called when there was no preview.
void GarageManager::CancelModificationsBeforePurchasing() {
    CallDatabaseEntries("Everything");
    AdjustingTheModification("Everything");
}

// Stores a choice for the open feature. It does not look at the locks itself; the purchase path
// calls it once the item is owned. Without an open panel, or without a key for its position,
// nothing is stored.
void GarageManager::SaveDatabaseModification(int modificationCount) {
    const int p = OpenFeaturePosition();
    if (p < 0 || p >= static_cast<int>(selectedModifications.size()) ||
        p >= static_cast<int>(modificationData.size())) {
        return;
    }
    if (p < ITEM_TYPE_COUNT && (modificationCount < 0 || modificationCount >= modificationCountPerType)) {
        eng::Log::Warning("Choice " + std::to_string(modificationCount) + " ignored: not an item of " +
                          activeFeature + ".");
        return;
    }
    selectedModifications[static_cast<size_t>(p)] = static_cast<float>(modificationCount);
    engine().store().SetFloat(modificationData[static_cast<size_t>(p)],
                              static_cast<float>(modificationCount));
    CallDatabaseEntries("ModificationSelected");
}

// Saves a slider group in one transaction, writing only the sliders that differ from what was last
// shown. A slider that has no recorded value yet counts as moved and is stored.
void GarageManager::StoreSliderValues(const std::vector<std::pair<int, int>>& sliderToPosition,
                                      const std::vector<eng::Ref<eng::Slider>>& sliders) {
    eng::Store& store = engine().store();
    store.Transaction([&] {
        for (const auto& [slider, position] : sliderToPosition) {
            const eng::Slider* s = At(sliders, slider);
            if (!s || position >= static_cast<int>(selectedModifications.size()) ||
                position >= static_cast<int>(modificationData.size())) {
                continue;
            }
            // A slider of the group the player did not move keeps its stored value, even one the
            // slider can only show clamped.
            if (auto shown = shownSliderValues_.find(s);
                shown != shownSliderValues_.end() && shown->second == s->value())
                continue;
            // The new value becomes the reference for the next call, so an unchanged slider is not
            // written again.
            shownSliderValues_[s] = s->value();
            selectedModifications[static_cast<size_t>(position)] = s->value();
            store.SetFloat(modificationData[static_cast<size_t>(position)], s->value());
        }
    });
}

// Saves by group name. The car group is spelled "VehiclesLocks" here but "VehicleLocks" in
// CallDatabaseEntries and UpdateLockStatus, so the names cannot be swapped. Nothing is returned:
// purchases leave their outcome in lastPurchase_.
void GarageManager::SaveDatabasePurchase(const std::string& databaseType) {
    eng::Store& store = engine().store();
    if (databaseType == "VehiclesLocks") {
        if (selectedCarIndex < 0 || selectedCarIndex >= static_cast<int>(lockedCarsData.size())) return;
        Purchase(lockedCarsData[static_cast<size_t>(selectedCarIndex)], CarPrice(selectedCarIndex),
                 CarLockBought);
    } else if (databaseType == "ModificationLocks") {
        if (modificationLockCount < 0 ||
            modificationLockCount >= static_cast<int>(lockedModificationData.size()) ||
            modificationLockCount >= static_cast<int>(modificationPrices.size())) {
            lastPurchase_ = PurchaseResult::Invalid;
            return;
        }
        Purchase(lockedModificationData[static_cast<size_t>(modificationLockCount)],
                 modificationPrices[static_cast<size_t>(modificationLockCount)], ItemLockBought);
    } else if (quietSliders_ && (databaseType == "SuspensionLocks" || databaseType == "AlignmentLocks" ||
                                 databaseType == "MaterialLocks")) {
        // The slider moved because its range was changed, not because the player touched it, so
        // there is nothing to save.
        return;
    } else if (databaseType == "SuspensionLocks") {
        StoreSliderValues(SUSPENSION_SLIDERS, suspensionSliders);
    } else if (databaseType == "AlignmentLocks") {
        StoreSliderValues(ALIGNMENT_SLIDERS, suspensionSliders);
    } else if (databaseType == "MaterialLocks") {
        StoreSliderValues(MATERIAL_SLIDERS, reflectionSliders);
    } else if (databaseType == "ColorLocks") {
        eng::Random& random = engine().random;
        // The order of the three draws matters for a repeatable run: swapping them would give
        // different colours from the same random sequence.
        const float hue = random.Value();
        const float saturation = random.Value();
        const float value = random.Value();
        const std::string n = std::to_string(selectedCarIndex);
        store.Transaction([&] {
            store.SetFloat("Hue Color Vehicle " + n, hue);
            store.SetFloat("Saturation Color Vehicle " + n, saturation);
            store.SetFloat("Value Color Vehicle " + n, value);
        });
        // Only the colour value is renewed; the body takes it on when AdjustingTheModification
        // next applies "Colors".
        generatedColor = ModificationEffects::CustomColor(hue, saturation, value);
    }
}

// Puts the car's choices and tuning back to their defaults, in the store first and then on the
// car. Locks are not touched, so bought items stay bought. If a key is missing, as for a car
// without a modification component, nothing is written.
void GarageManager::ResetModificationSelections() {
    if (modificationData.size() < static_cast<size_t>(ModificationController::SELECTION_COUNT)) return;
    eng::Store& store = engine().store();
    auto key = [&](int p) { return modificationData[static_cast<size_t>(p)]; };
    store.Transaction([&] {
        // The loop relies on the item positions from Paint to Glass following one another without
        // a gap.
        for (int p = Sel::Paint; p <= Sel::Glass; ++p) store.SetFloat(key(p), 0.0f);
        store.SetFloat(key(Sel::Height), suspDistance);
        store.SetFloat(key(Sel::Angle), suspAngle);
        store.SetFloat(key(Sel::Damper), suspDamper);
        // The default for the camber position is the figure copied from the controller's
        // wheelCaster.
        store.SetFloat(key(Sel::Camber), wheelCaster);
        store.SetFloat(key(Sel::Offset), wheelOffset);
        store.SetFloat(key(Sel::Size), wheelScale);
        store.SetFloat(key(Sel::Metallic), 0.0f);
        store.SetFloat(key(Sel::Glossiness), 0.9f);
    });
    // Read back instead of set directly, so the copies, the sliders and the car all follow what
    // the store now holds.
    CallDatabaseEntries("Everything");
    AdjustingTheModification("Everything");
}

}  // namespace game
