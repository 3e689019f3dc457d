#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "game/garage/ModificationEffects.h"
#include "game/shell/GameSettings.h"

namespace eng {
class AudioSource;
class SceneObject;
class Slider;
class Text;
}  // namespace eng

namespace game {

class AdManager;
class ModificationController;

// The garage's single manager: shows one car of the catalogue at a time on the display spot
// under a slowly drifting camera, keeps prices, locks and money in step with the store, sells
// cars and modification items, saves the free tuning sliders, and leaves for the driving scene
// through the scene loader. Every purchase reads the money from the store and writes the new
// total in the same store transaction, so money earned elsewhere is never overwritten.
class GarageManager : public eng::Component, public GameSettings {
  public:
    // What a purchase did. NotSaved: the store could not commit it, so nothing was charged or
    // unlocked.
    enum class PurchaseResult { None, Bought, AlreadyOwned, NotEnoughMoney, Invalid, NotSaved };

    static constexpr int CAR_BASE_PRICE = 1000;  // car 0
    static constexpr int CAR_PRICE_STEP = 1300;  // per catalogue position
    static constexpr int CHEAT_MONEY = 5711299;
    static constexpr int CHEAT_PRESSES = 11;
    static constexpr int OVERLAY_PANEL = 5;  // menuPanels entry shown while opening and quitting

    eng::Ref<AdManager> adManager;  // found by tag "AdManager"
    // Garage menus; while 0 or 1 is open the front wheels are turned for display.
    std::vector<eng::Ref<eng::SceneObject>> menuPanels;
    // One panel per feature, named with the feature name; the first eight sell items.
    std::vector<eng::Ref<eng::SceneObject>> modificationPanels;
    std::vector<eng::Ref<eng::AudioSource>> purchaseSounds;  // 0 success, 1 refusal
    eng::Ref<eng::SceneObject> loadingPanel;
    eng::Ref<eng::SceneObject> mainCamera;
    eng::Ref<eng::Text> moneyText;
    eng::Ref<eng::Text> bestDriftScoreText;
    eng::Ref<eng::AudioSource> hydraulicSound;
    float waitTwoSeconds = 2.0f;  // opening delay, seconds
    std::string activeFeature = "MenuUI";
    std::string levelName = "Start";
    bool upDown = false;
    bool leftRight = true;
    float positionZ = 4.0f;  // camera sway, metres
    float positionY = 0.7f;
    int cashMoney = 0;
    int cheatMoneyCount = 0;
    int modificationCountPerType = 7;
    int totalModificationValues = 56;
    int modificationTypeIndex = 0;
    int totalModificationData = 16;
    std::vector<int> priceIncrements{135, 130, 100, 120, 50, 135, 140, 50};
    std::vector<std::string> initialPrices{"105", "100", "100", "100", "100", "100", "100", "100"};
    std::vector<std::string> modificationNames{"Paint ", "Color ", "Wheel ", "Spoiler ",
                                               "Neon ",  "Hoods ", "Roof ",  "Glass "};
    std::vector<std::string> allModifications{"Paint",  "Color", "Wheel",    "Spoiler",   "Neon",   "Hood",
                                              "Roof",   "Glass", "Height",   "Angle",     "Damper", "Camber",
                                              "Offset", "Size",  "Metallic", "Glossiness"};
    std::vector<std::string> vehiclePrefabs;  // car template names, in the driving scene's order
    std::vector<eng::Ref<eng::Slider>> performanceSliders;  // 0 top speed, 1 torque (display only)
    eng::Ref<eng::SceneObject> spawnArea;
    eng::Ref<eng::Text> vehicleNameText;
    eng::Ref<eng::Text> maxSpeedText;
    eng::Ref<eng::Text> motorTorqueText;
    eng::Ref<eng::SceneObject> purchaseVehicleButton;
    eng::Ref<eng::Text> unlockPriceText;
    eng::Ref<eng::SceneObject> spawnedVehicle;
    eng::Ref<ModificationController> modificationController;
    int selectedCarIndex = 0;
    std::vector<int> carPrices;
    std::vector<std::string> lockedCarsData;
    std::vector<int> selectedCarLocks;
    std::string carDataKey = "Vehicle";
    // Choices for paint, wheels and underglow; when empty the shown car's own are used.
    std::vector<eng::TexturePtr> paintTextures;
    PartList wheelModels;
    std::vector<eng::MaterialPtr> neonMaterials;
    std::vector<eng::Ref<eng::Slider>> suspensionSliders;  // height, angle, damper, camber, offset, size
    std::vector<eng::Ref<eng::Slider>> reflectionSliders;  // metallic, glossiness
    PartList lockedItems;
    PartList unlockButtons;  // one per item, shown while the item is not bought
    std::vector<eng::Ref<eng::Text>> modificationPriceText;
    std::vector<int> modificationPrices;
    PartList paintParts, colorParts, wheelParts, spoilerParts, neonParts, hoodParts, roofParts, glassParts,
        chassisParts;
    std::vector<std::string> lockedModificationData;
    std::vector<int> selectedModificationLocks;
    int modificationLockCount = 0;
    int modificationLockCheck = 0;
    std::vector<std::string> modificationData;
    std::vector<float> selectedModifications;
    eng::Color generatedColor = eng::Color::Black();
    float suspDistance = 0.0f, suspAngle = 0.0f, suspDamper = 0.0f;
    float wheelOffset = 0.0f, wheelScale = 0.0f, wheelCaster = 0.0f;
    bool hasAppliedInitialSettings = true;
    std::string language = "English";
    std::vector<eng::Ref<eng::Text>> languageText;
    std::vector<std::string> languageEnglish;
    std::vector<std::string> languageTurkish;

    // The modification type texts of the eight item kinds, in type order.
    static const std::vector<std::string>& ItemTypeTexts();

    // Garage controls.
    void MoveDatabaseVehicle(bool moveToTheNextVehicle);
    void WantingToBuyTheVehicle();
    void FlipTheVehicle(bool moveTheVehicle);
    void JumpTheCar();
    void RefreshMoney();
    void IncreaseMoney();
    void ToggleFeature(const std::string& featureName);
    void OpenWebSite(const std::string& siteName);
    void LoadedLevel(const std::string& name);
    void DisplayBanner(const std::string& bannerStatus);
    void UpdateLanguage(const std::string& languageType);

    // Modification controls.
    void AdjustingTheModification(const std::string& modificationType);
    void CheckModificationsBeforePurchasing(int modificationCount);
    void WantingToBuyTheModification(int lockPosition);
    void WantingToBuyTheModificationCheck();
    void CancelModificationsBeforePurchasing();
    void SaveDatabaseModification(int modificationCount);
    void SaveDatabasePurchase(const std::string& databaseType);
    void ResetModificationSelections();

    // Steps of showing a car.
    void InstantiateCars();
    void SetUpLocksVehicleAndModifications(eng::SceneObject& currentCar, int carIndex);
    void UpdateDabaseVehicle();
    void CallDatabaseEntries(const std::string& databaseType);
    void UpdateLockStatus(const std::string& lockStatusType);
    void UpdateSelectedVehicle();
    void UpdateDatabaseDisplay();
    void ChangeLevel();

    // Price of a catalogue car; 0 for a position outside the catalogue.
    int CarPrice(int carIndex) const;
    // Whether item lockPosition (0..55) of the shown car is bought.
    bool IsModificationOwned(int lockPosition) const;
    // Position of the open feature's panel in modificationPanels, or -1.
    int OpenFeaturePosition() const;
    PurchaseResult lastPurchase() const { return lastPurchase_; }
    bool leaving() const { return leaving_; }

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

  protected:
    eng::Engine& SettingsEngine() override;
    std::vector<eng::Camera*> SettingsCameras() override;

  private:
    eng::Routine OpeningRoutine();
    // Buys lockKey for price in one store transaction: the money is read from the store, and
    // nothing is charged for a lock that already counts as bought (isBought).
    PurchaseResult Purchase(const std::string& lockKey, int price, bool (*isBought)(int lockValue));
    void PlayPurchaseSound(bool success);
    void StoreSliderValues(const std::vector<std::pair<int, int>>& sliderToPosition,
                           const std::vector<eng::Ref<eng::Slider>>& sliders);
    float Selection(int position) const;
    int ItemSelection(int position) const;
    void ShowSlider(const std::vector<eng::Ref<eng::Slider>>& sliders, int index, float value);
    void SetSliderRangeQuietly(eng::Slider* slider, float min, float max);
    // A tuning selection as the car shows it: clamped into its control's range.
    float ShownTuning(int position) const;
    bool CarIndexValid(int index) const;

    PurchaseResult lastPurchase_ = PurchaseResult::None;
    // Set while the garage changes a slider's range itself, so its save listener stores nothing.
    bool quietSliders_ = false;
    // What each tuning slider showed when the garage last set it: a slider still showing it was
    // not moved by the player, and its stored value is kept.
    std::unordered_map<const eng::Slider*, float> shownSliderValues_;
    bool leaving_ = false;
    int telemetryId_ = 0;
};

}  // namespace game
