/*
 * Runs GarageManager inside a real Engine against a bare garage scene and an SQLite store, and
 * checks prices, purchases, tuning, browsing and menus. BuildTestGarage creates the widgets and
 * wires them into the manager's public lists. The fixture registers that builder as the scene
 * "Garage", and Open loads it after writing the starting money. Tests then call the manager's
 * methods as the buttons would, and read the results back from the store, the widgets and the
 * spawned car. Keys that should influence opening, such as "Vehicle", have to be stored before
 * Open.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/garage/GarageManager.h"
#include "game/garage/ModificationController.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"
#include "tests/game/garage/GarageTestCar.h"

using namespace eng;
using game::GarageManager;
using Result = game::GarageManager::PurchaseResult;

namespace {

// The order is part of the test: the position is the item type used in lock indexes. The first
// eight features have seven items each, giving 56 locks, while the last three are tuned with
// sliders and have none.
const std::vector<std::string> FEATURES{"Paint", "Color", "Wheel",      "Spoiler",   "Neon",    "Hood",
                                        "Roof",  "Glass", "Suspension", "Alignment", "Material"};
// With three cars, stepping back from car 0 lands on 2 and stepping forward lands on 1, so a wrong
// direction cannot pass unnoticed.
constexpr int CARS = 3;

// The garage's widgets and objects, bare: what GarageManager reads and writes, without art.
void BuildTestGarage(Engine& e) {
    SceneObject* canvas = &UiFactory::CreateCanvas(e, "Canvas")->object();
    SceneObject* managerObject = e.CreateObject("GarageManager");
    auto* m = managerObject->AddComponent<GarageManager>();
    for (int i = 0; i < CARS; ++i) m->vehiclePrefabs.push_back("Test Car " + std::to_string(i));
    // Position matters here: panel 5 is the opening overlay that hides itself, and panels 0 and 1
    // are the ones the steering test closes.
    for (int i = 0; i < 6; ++i) m->menuPanels.emplace_back(e.CreateObject("Menu " + std::to_string(i)));
    for (const std::string& f : FEATURES) {
        SceneObject* panel = e.CreateObject(f);
        // Panels start closed and carry the feature's name, because ToggleFeature is given that
        // name to choose the panel.
        panel->SetActive(false);
        m->modificationPanels.emplace_back(panel);
    }
    // 8000 samples at a rate of 8000 last one second, so a sound started by a purchase is still
    // playing when the test asks right afterwards.
    auto clip = AudioClip::FromFloats("beep", 8000, std::vector<float>(8000, 0.1f));
    // Index 0 must be the success sound and index 1 the refusal, as Played relies on these
    // positions.
    for (const char* name : {"Success", "Refusal"}) {
        auto* source = e.CreateObject(name)->AddComponent<AudioSource>();
        source->clip = clip;
        m->purchaseSounds.emplace_back(source);
    }
    auto* hydraulic = e.CreateObject("Hydraulic")->AddComponent<AudioSource>();
    hydraulic->clip = clip;
    m->hydraulicSound = hydraulic;
    m->loadingPanel = e.CreateObject("Loading Panel");
    SceneObject* camera = e.CreateObject("Main Camera");
    camera->AddComponent<Camera>();
    m->mainCamera = camera;
    auto text = [&](const std::string& name) {
        return UiFactory::CreateText(*canvas, name, "", {0, 0}, {100, 40});
    };
    m->moneyText = text("Money");
    m->bestDriftScoreText = text("Best Drift");
    m->vehicleNameText = text("Car Name");
    m->maxSpeedText = text("Top Speed");
    m->motorTorqueText = text("Torque");
    m->unlockPriceText = text("Car Price");
    m->purchaseVehicleButton = e.CreateObject("Buy");
    m->spawnArea = e.CreateObject("Spawn Area");
    for (int i = 0; i < 2; ++i) {
        m->performanceSliders.emplace_back(UiFactory::CreateSlider(*canvas, "Figure " + std::to_string(i),
                                                                   {0, 0}, {200, 30}, 0.0f, 5000.0f));
    }
    // In slider order: height, angle, damper, camber, offset and size. Each range has to contain
    // the values the tests set and the test car's defaults, for example size 1.2 within 0.5 to
    // 1.5.
    const float ranges[6][2] = {{-1, 1}, {-10, 10}, {-1, 1}, {-10, 10}, {0.5f, 1.5f}, {0.5f, 1.5f}};
    for (int i = 0; i < 6; ++i) {
        m->suspensionSliders.emplace_back(UiFactory::CreateSlider(
            *canvas, "Tuning " + std::to_string(i), {0, 0}, {200, 30}, ranges[i][0], ranges[i][1]));
    }
    for (int i = 0; i < 2; ++i) {
        m->reflectionSliders.emplace_back(
            UiFactory::CreateSlider(*canvas, "Surface " + std::to_string(i), {0, 0}, {200, 30}, 0.0f, 1.0f));
    }
    // One marker for each of the eleven decimal digits in the longer value that
    // LockDigitsDriveTheMarkers uses.
    for (int i = 0; i < 11; ++i) m->lockedItems.emplace_back(e.CreateObject("Marker " + std::to_string(i)));
    // Eight item types times seven items; button and price text i belong to type i / 7, item i %
    // 7.
    for (int i = 0; i < 56; ++i) {
        m->unlockButtons.emplace_back(e.CreateObject("Lock " + std::to_string(i)));
        m->modificationPriceText.emplace_back(text("Price " + std::to_string(i)));
    }
}

// Shared set-up for the tests. SetUp only prepares the store, the car templates and the scenes; m
// stays null until Open has loaded the garage. Since m points into the loaded scene, each Open
// looks it up again, which lets a test reopen the garage in a loop.
class GarageManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        // An in-memory database starts empty for each test, so no keys carry over from one test to
        // the next.
        engine.SetStore(Store::Open(":memory:"));
        garage_test::RegisterTestCars(engine, CARS);
        engine.scenes().Register("Garage", BuildTestGarage);
        // An empty scene is enough as a destination, because the drive test checks just the active
        // scene's name.
        engine.scenes().Register("Main", [](Engine&) {});
    }
    void TearDown() override { Log::SetEcho(true); }

    // A first-run store: 571 money and car 0 owned.
    void Open(int money = 571) {
        // The money is written before the scene loads because the manager keeps its own copy in
        // cashMoney. Other keys already in the store are left alone, so a test can choose the car
        // first.
        store().SetInt("CashMoney", money);
        store().SetInt("Lock Vehicle 0", 1);
        ASSERT_TRUE(engine.scenes().LoadScene("Garage"));
        Frames(1);
        m = engine.FindComponent<GarageManager>();
        ASSERT_NE(m, nullptr);
    }
    // Time advances in steps of a sixtieth of a second, so Frames(125) is a little over two
    // seconds.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
    }
    Store& store() { return engine.store(); }
    // Reports what is playing now, not what the last call started: a sound from an earlier
    // purchase still counts until StopSounds or the end of the clip.
    bool Played(int sound) { return m->purchaseSounds[static_cast<size_t>(sound)]->isPlaying(); }
    void StopSounds() {
        for (auto& s : m->purchaseSounds) s->Stop();
    }
    // Opens a feature, previews item k (0-based) and confirms its purchase, as the item button
    // and the confirm button do.
    void BuyItem(int type, int k) {
        // Toggling a feature that is already open would close it, so a second purchase in the same
        // panel skips this step.
        if (m->activeFeature != FEATURES[static_cast<size_t>(type)])
            m->ToggleFeature(FEATURES[static_cast<size_t>(type)]);
        // The order matters: the preview sets the selected value, the next call shows it on the
        // car, then the lock index is recorded, and the last call decides the purchase from both.
        // Type 6 with k 1 gives lock 7 * 6 + 1 = 43, "Roof 2".
        m->CheckModificationsBeforePurchasing(k);
        m->AdjustingTheModification(GarageManager::ItemTypeTexts()[static_cast<size_t>(type)]);
        m->WantingToBuyTheModification(7 * type + k);
        m->WantingToBuyTheModificationCheck();
    }
    const Material& BodyMaterial() {
        // Looked up afresh on each call, so it follows the car now shown. The path must match the
        // tree that the test car builds.
        return *m->spawnedVehicle->Find("ConfigurableJoints/Chassis/Vehicle/Car/Body")
                    ->GetComponent<MeshRenderer>()
                    ->sharedMaterials.at(0);
    }

    Engine engine;
    GarageManager* m = nullptr;
};

}  // namespace

TEST_F(GarageManagerTest, PricesFollowTheTablesForEveryCarAndItem) {
    Open();
    ASSERT_EQ(m->carPrices.size(), static_cast<size_t>(CARS));
    // The expected prices are 1000, 2300 and 3600.
    for (int i = 0; i < CARS; ++i) {
        EXPECT_EQ(m->carPrices[static_cast<size_t>(i)], 1000 + 1300 * i);
        EXPECT_EQ(m->lockedCarsData[static_cast<size_t>(i)], "Lock Vehicle " + std::to_string(i));
    }
    // One entry per item type in FEATURES order: the price of the first item and the rise per
    // item. Paint 3 is t = 0, k = 2, so 105 + 2 * 135 = 375; Glass 7 is t = 7, k = 6, so 100 + 6 *
    // 50 = 400.
    const int first[8] = {105, 100, 100, 100, 100, 100, 100, 100};
    const int step[8] = {135, 130, 100, 120, 50, 135, 140, 50};
    ASSERT_EQ(m->modificationPrices.size(), 56u);
    for (int t = 0; t < 8; ++t) {
        for (int k = 0; k < 7; ++k) {
            const int i = 7 * t + k;
            EXPECT_EQ(m->modificationPrices[static_cast<size_t>(i)], first[t] + k * step[t]) << i;
            EXPECT_EQ(m->modificationPriceText[static_cast<size_t>(i)]->text,
                      "$" + std::to_string(first[t] + k * step[t]));
        }
    }
    EXPECT_EQ(m->modificationPrices[2], 375);   // Paint 3
    EXPECT_EQ(m->modificationPrices[55], 400);  // Glass 7
}

TEST_F(GarageManagerTest, ShowsTheStoredCarWithItsFiguresKeysAndLocks) {
    // Stored before Open, since the manager chooses the car to show while opening.
    store().SetInt("Vehicle", 1);
    Open();
    EXPECT_EQ(m->selectedCarIndex, 1);
    ASSERT_TRUE(m->spawnedVehicle);
    EXPECT_EQ(m->spawnedVehicle->name, "Test Car 1");
    EXPECT_EQ(m->vehicleNameText->text, "Test Car 1");
    EXPECT_EQ(m->maxSpeedText->text, "- 200 Mph");
    EXPECT_EQ(m->motorTorqueText->text, "- 3000 Torque");
    EXPECT_EQ(m->unlockPriceText->text, "$2,300");
    EXPECT_EQ(m->moneyText->text, "571$");
    EXPECT_TRUE(m->purchaseVehicleButton->IsActiveSelf()) << "car 1 is locked";
    EXPECT_FALSE(m->loadingPanel->IsActiveSelf());
    EXPECT_EQ(m->modificationData.at(10), "Damper Vehicle 1");
    // Lock keys number items from 1 while indexes count from 0. Index 41 is type 5, item 6, and so
    // reads "Hoods 7".
    EXPECT_EQ(m->lockedModificationData.at(0), "Lock Paint 1 Vehicle 1");
    EXPECT_EQ(m->lockedModificationData.at(2), "Lock Paint 3 Vehicle 1");
    EXPECT_EQ(m->lockedModificationData.at(7 * 5 + 6), "Lock Hoods 7 Vehicle 1");
    EXPECT_EQ(m->lockedModificationData.at(55), "Lock Glass 7 Vehicle 1");
    // Shown once: the car's defaults are seeded, and the sliders show them.
    EXPECT_FLOAT_EQ(store().GetFloat("Size Vehicle 1"), 1.2f);
    // Slider 5 shows the size and slider 2 the damper; the numbers are wheelScale and suspDamper
    // from the test car.
    EXPECT_FLOAT_EQ(m->suspensionSliders[5]->value(), 1.2f);
    EXPECT_FLOAT_EQ(m->suspensionSliders[2]->value(), 0.5f);
    EXPECT_EQ(m->spawnedVehicle->transform().parent(), &m->spawnArea->transform());
}

TEST_F(GarageManagerTest, BrowsingWrapsAroundTheCatalogueBothWays) {
    Open();
    // Backwards from car 0 must wrap to car 2, and the step forwards below must wrap from 2 to 0
    // again.
    m->MoveDatabaseVehicle(false);
    EXPECT_EQ(m->selectedCarIndex, CARS - 1);
    EXPECT_EQ(store().GetInt("Vehicle"), CARS - 1);
    // The count is taken after a frame has passed, so that the engine can finish removing the
    // replaced car.
    Frames(1);
    EXPECT_EQ(engine.FindComponents<game::ModificationController>().size(), 1u) << "the old car is gone";
    m->MoveDatabaseVehicle(true);
    EXPECT_EQ(m->selectedCarIndex, 0);
    m->MoveDatabaseVehicle(true);
    EXPECT_EQ(m->selectedCarIndex, 1);
    EXPECT_EQ(m->spawnedVehicle->name, "Test Car 1");
}

TEST_F(GarageManagerTest, StoredCarOutsideTheCatalogueFallsBackToCarZero) {
    // The catalogue holds indexes 0 to 2, so 40 stands for a saved choice that no longer fits it.
    store().SetInt("Vehicle", 40);
    Open();
    EXPECT_EQ(m->selectedCarIndex, 0);
    EXPECT_EQ(store().GetInt("Vehicle"), 40) << "shown as car 0, kept until the player browses";
    EXPECT_EQ(m->spawnedVehicle->name, "Test Car 0");
}

TEST_F(GarageManagerTest, BuyingACarWithoutEnoughMoneyChangesNothing) {
    store().SetInt("Vehicle", 1);
    // Car 1 costs 2300, so 1200 is short by 1100.
    Open(1200);
    // Reading a missing key as an int gives 0, just like a stored 0, so the key count is what
    // shows that the refused purchase wrote no new key.
    const int keys = store().KeyCount();
    m->WantingToBuyTheVehicle();
    EXPECT_EQ(m->lastPurchase(), Result::NotEnoughMoney);
    EXPECT_TRUE(Played(1));
    EXPECT_FALSE(Played(0));
    EXPECT_EQ(store().GetInt("CashMoney"), 1200);
    EXPECT_EQ(store().GetInt("Lock Vehicle 1"), 0);
    EXPECT_EQ(store().KeyCount(), keys);
    EXPECT_TRUE(m->purchaseVehicleButton->IsActiveSelf());
}

TEST_F(GarageManagerTest, BuyingACarTakesExactlyItsPriceOnceAndKeepsMoneyEarnedSinceOpening) {
    store().SetInt("Vehicle", 1);
    Open();
    // A rewarded ad paid out while the garage was open; the garage's own copy is stale.
    store().SetInt("CashMoney", 571 + 7500);
    EXPECT_EQ(m->cashMoney, 571);
    // The purchase must read the balance from the store: the stale copy of 571 would not cover
    // 2300, while the stored 8071 does and leaves 5771.
    m->WantingToBuyTheVehicle();
    EXPECT_EQ(m->lastPurchase(), Result::Bought);
    EXPECT_EQ(store().GetInt("CashMoney"), 571 + 7500 - 2300);
    EXPECT_EQ(m->cashMoney, 571 + 7500 - 2300);
    EXPECT_EQ(store().GetInt("Lock Vehicle 1"), 1);
    EXPECT_FALSE(m->purchaseVehicleButton->IsActiveSelf());
    EXPECT_TRUE(Played(0));
    EXPECT_EQ(store().GetInt("Vehicle"), 1) << "buying does not change the selection";

    StopSounds();
    m->WantingToBuyTheVehicle();
    EXPECT_EQ(m->lastPurchase(), Result::AlreadyOwned);
    EXPECT_EQ(store().GetInt("CashMoney"), 571 + 7500 - 2300);
    // The label is compared after a frame, by which time it must read "5771$".
    Frames(1);
    EXPECT_EQ(m->moneyText->text, std::to_string(571 + 7500 - 2300) + "$");
}

// The lock key counts from 1 and the stored choice from 0: item k = 2 unlocks "Lock Paint 3
// Vehicle 0" and stores 2.0 under "Paint Vehicle 0". The balance falls from 1000 to 625 and must
// stay there on the second attempt.
TEST_F(GarageManagerTest, BuyingAnItemTakesItsPriceSelectsAndStoresItAndNeverChargesTwice) {
    Open(1000);
    BuyItem(0, 2);  // "Paint 3"
    EXPECT_EQ(m->lastPurchase(), Result::Bought);
    EXPECT_EQ(store().GetInt("CashMoney"), 1000 - 375);
    EXPECT_EQ(store().GetInt("Lock Paint 3 Vehicle 0"), 1);
    EXPECT_FLOAT_EQ(store().GetFloat("Paint Vehicle 0"), 2.0f);
    EXPECT_FLOAT_EQ(m->selectedModifications[0], 2.0f);
    EXPECT_FALSE(m->unlockButtons[2]->IsActiveSelf());
    EXPECT_TRUE(m->unlockButtons[3]->IsActiveSelf());
    EXPECT_EQ(BodyMaterial().mainTexture(), m->modificationController->paintTextures[2]);

    // Silenced first, so that the success sound checked below can only come from the second
    // purchase. Choosing an item that is already owned counts as a success.
    StopSounds();
    BuyItem(0, 2);
    EXPECT_EQ(m->lastPurchase(), Result::AlreadyOwned);
    EXPECT_EQ(store().GetInt("CashMoney"), 1000 - 375);
    EXPECT_TRUE(Played(0));
}

// A purchase whose store transaction cannot be committed (here the file refuses the lock's
// write, as a full disk would) is rolled back whole: it must say so, charge nothing and unlock
// nothing, for a car as for an item.
TEST_F(GarageManagerTest, APurchaseTheStoreCannotSaveChargesNothingAndSaysSo) {
    struct Case {
        const char* what;
        const char* lockKey;
    } cases[] = {{"car 1", "Lock Vehicle 1"}, {"Paint 3", "Lock Paint 3 Vehicle 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = (std::filesystem::temp_directory_path() / "sideslip-garage-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why it gets the string's writable
        // buffer; afterwards folder holds the real name.
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        const std::string path = folder + "/store.db";
        // This test needs a file rather than memory, because a second SQLite connection has to
        // install triggers in the same database.
        engine.SetStore(Store::Open(path));
        ASSERT_TRUE(store().Persistent());
        store().SetInt("Vehicle", 1);
        Open(5000);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        // The trigger fails just the write of this one key. The write of the money can still
        // succeed within the transaction, so an unchanged balance shows that the whole transaction
        // was rolled back.
        const std::string refuse =
            std::string("WHEN NEW.key = '") + c.lockKey + "' BEGIN SELECT RAISE(ABORT, 'disk full'); END;";
        // Both an insert and an update trigger are created, so the write is refused whether the
        // key is new or already there. Triggers are stored in the database file, so they also bind
        // the game's connection after this one closes.
        ASSERT_EQ(sqlite3_exec(raw,
                               ("CREATE TRIGGER refuse_insert BEFORE INSERT ON prefs " + refuse +
                                "CREATE TRIGGER refuse_update BEFORE UPDATE ON prefs " + refuse)
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
        std::vector<std::string> errors;
        // The callback holds a reference to errors, which belongs to this pass of the loop, so the
        // listener has to be removed before the pass ends.
        const int listener =
            Log::AddListener([&](LogLevel level, const std::string& text, const std::string&) {
                if (level == LogLevel::Error) errors.push_back(text);
            });

        if (std::string(c.what) == "car 1") {
            m->WantingToBuyTheVehicle();
            EXPECT_TRUE(m->purchaseVehicleButton->IsActiveSelf()) << "still for sale";
        } else {
            BuyItem(0, 2);
            EXPECT_TRUE(m->unlockButtons[2]->IsActiveSelf()) << "still for sale";
            EXPECT_FLOAT_EQ(store().GetFloat("Paint Vehicle 1"), 0.0f) << "not selected";
        }
        Log::RemoveListener(listener);
        EXPECT_EQ(m->lastPurchase(), Result::NotSaved);
        EXPECT_TRUE(Played(1));
        EXPECT_FALSE(Played(0));
        EXPECT_EQ(store().GetInt("CashMoney"), 5000);
        // The manager's own copy must be unchanged as well, or the garage would show a balance
        // that differs from the store.
        EXPECT_EQ(m->cashMoney, 5000);
        EXPECT_EQ(store().GetInt(c.lockKey), 0);
        bool told = false;
        for (const std::string& e : errors) told = told || e.find("could not be saved") != std::string::npos;
        EXPECT_TRUE(told) << "no message says the purchase was not saved";

        // What the file holds, read afresh as the next launch would.
        engine.SetStore(nullptr);
        // The engine has let go of its store by now, so these values come from the file and not
        // from anything held in memory.
        auto reopened = Store::Open(path);
        EXPECT_EQ(reopened->GetInt("CashMoney"), 5000);
        EXPECT_EQ(reopened->GetInt(c.lockKey), 0);
        // Closes the file before its folder is deleted, and the engine gets an in-memory store
        // again for the next pass.
        reopened.reset();
        engine.SetStore(Store::Open(":memory:"));
        std::filesystem::remove_all(folder);
    }
}

TEST_F(GarageManagerTest, RefusedItemRevertsThePreviewAndStoresNothing) {
    // Paint 2 costs 105 + 135 = 240, so 239 is the largest balance that must still be refused.
    Open(239);
    m->ToggleFeature("Paint");
    m->CheckModificationsBeforePurchasing(1);
    m->AdjustingTheModification("Paints");
    EXPECT_EQ(BodyMaterial().mainTexture(), m->modificationController->paintTextures[1]) << "previewed";
    // Counted after the preview, so the comparison below covers the purchase alone.
    const int keys = store().KeyCount();
    m->WantingToBuyTheModification(1);  // "Paint 2", 240
    m->WantingToBuyTheModificationCheck();
    EXPECT_EQ(m->lastPurchase(), Result::NotEnoughMoney);
    EXPECT_TRUE(Played(1));
    EXPECT_EQ(store().GetInt("CashMoney"), 239);
    EXPECT_EQ(store().KeyCount(), keys);
    EXPECT_FLOAT_EQ(m->selectedModifications[0], 0.0f);
    // Stored paint 0 means the car's own bodyTexture, not paintTextures[0].
    EXPECT_EQ(BodyMaterial().mainTexture(), m->modificationController->bodyTexture)
        << "back to the stored paint";
}

// A purchase needs an open feature with items, and a lock index that names the item being
// previewed. Lock 16 is item 2 of type 2, a wheel, while Paint is open; lock 5 is a paint, but
// item 5 rather than the previewed 2.
TEST_F(GarageManagerTest, ItemPurchasesThatDoNotMatchTheOpenFeatureAreRefused) {
    struct Case {
        const char* what;
        const char* feature;  // "" = none open
        int preview;
        int lock;
    } cases[] = {
        {"no feature open", "", 2, 2},
        {"a tuning panel open", "Suspension", 2, 2},
        {"lock of another kind", "Paint", 2, 7 * 2 + 2},
        {"lock of another item", "Paint", 2, 5},
    };
    for (const Case& c : cases) {
        // Reopening gives each case a fresh manager with no feature open. The dearest item costs
        // 100 + 6 * 140 = 940, so with 5000 no refusal can be due to lack of money.
        Open(5000);
        if (*c.feature) m->ToggleFeature(c.feature);
        m->CheckModificationsBeforePurchasing(c.preview);
        m->WantingToBuyTheModification(c.lock);
        m->WantingToBuyTheModificationCheck();
        EXPECT_EQ(m->lastPurchase(), Result::Invalid) << c.what;
        EXPECT_EQ(store().GetInt("CashMoney"), 5000) << c.what;
        for (int i = 0; i < 56; ++i)
            ASSERT_EQ(store().GetInt(m->lockedModificationData[static_cast<size_t>(i)]), 0) << c.what;
    }
}

TEST_F(GarageManagerTest, OutOfRangePositionsAndValuesAreIgnored) {
    Open(5000);
    m->ToggleFeature("Wheel");
    // Valid locks run from 0 to 55; -1 and 56 are the first values outside on either side.
    for (int lock : {-1, 56, 1000}) {
        m->WantingToBuyTheModification(lock);
        EXPECT_EQ(m->modificationLockCount, 0) << lock;
    }
    // Items run from 0 to 6, so 7 is the first value too high. Neither the selection nor the store
    // may change, and HasKey shows that not even a 0 was written.
    for (int value : {-1, 7, 99}) {
        m->CheckModificationsBeforePurchasing(value);
        EXPECT_FLOAT_EQ(m->selectedModifications[2], 0.0f) << value;
        m->SaveDatabaseModification(value);
        EXPECT_FALSE(store().HasKey("Wheel Vehicle 0")) << value;
    }
    // A panel beyond the sixteen selection positions.
    auto* extra = engine.CreateObject("Extra");
    // The scene has eleven panels, so resizing leaves positions 11 to 15 empty, and ToggleFeature
    // has to get past them. "Extra" at position 16 is one beyond the last of the sixteen
    // selections, which must not grow to fit it.
    m->modificationPanels.resize(17);
    m->modificationPanels[16] = extra;
    m->ToggleFeature("Extra");
    m->CheckModificationsBeforePurchasing(1);
    m->SaveDatabaseModification(1);
    EXPECT_EQ(m->selectedModifications.size(), 16u);
}

// The open feature decides the key, and the value is the item's index from 0. Storing a choice
// takes no money; the following call shows the chosen spoiler and hides the standard one.
TEST_F(GarageManagerTest, OwnedItemIsChosenByStoringItsValue) {
    Open();
    m->ToggleFeature("Spoiler");
    m->SaveDatabaseModification(3);
    EXPECT_FLOAT_EQ(store().GetFloat("Spoiler Vehicle 0"), 3.0f);
    m->AdjustingTheModification("Spoilers");
    EXPECT_TRUE(m->spoilerParts[3]->IsActiveSelf());
    EXPECT_FALSE(m->spoilerParts[0]->IsActiveSelf());
    EXPECT_EQ(store().GetInt("CashMoney"), 571);
}

TEST_F(GarageManagerTest, TuningSlidersAreStoredFreeAndDriveTheCar) {
    Open();
    m->suspensionSliders[0]->SetValue(0.1f);
    m->suspensionSliders[1]->SetValue(3.0f);
    m->suspensionSliders[2]->SetValue(-0.4f);
    m->suspensionSliders[3]->SetValue(5.0f);
    m->suspensionSliders[4]->SetValue(1.1f);
    m->suspensionSliders[5]->SetValue(0.9f);
    m->reflectionSliders[0]->SetValue(0.3f);
    m->reflectionSliders[1]->SetValue(0.8f);
    // Moving a slider is not enough: these calls write the slider values to the store under the
    // shown car's keys.
    for (const char* type : {"SuspensionLocks", "AlignmentLocks", "MaterialLocks"})
        m->SaveDatabasePurchase(type);
    struct Stored {
        const char* key;
        float value;
    } expected[] = {{"Height Vehicle 0", 0.1f},   {"Angle Vehicle 0", 3.0f},     {"Damper Vehicle 0", -0.4f},
                    {"Camber Vehicle 0", 5.0f},   {"Offset Vehicle 0", 1.1f},    {"Size Vehicle 0", 0.9f},
                    {"Metallic Vehicle 0", 0.3f}, {"Glossiness Vehicle 0", 0.8f}};
    for (const Stored& s : expected) EXPECT_FLOAT_EQ(store().GetFloat(s.key), s.value) << s.key;
    EXPECT_EQ(store().GetInt("CashMoney"), 571);

    // The stored values reach the car here. Height becomes the local y of the Vehicle node, damper
    // the controller's suspensionProfile, and offset the wheelSide of each wheel.
    for (const char* type : {"Suspensions", "Alignments", "Materials"}) m->AdjustingTheModification(type);
    Frames(1);
    SceneObject* car = m->spawnedVehicle.Get();
    EXPECT_NEAR(car->Find("ConfigurableJoints/Chassis/Vehicle")->transform().localPosition().y, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(car->GetComponent<game::VehicleController>()->suspensionProfile, -0.4f);
    for (const auto& w : m->modificationController->allWheelColliders) EXPECT_FLOAT_EQ(w->wheelSide, 1.1f);
    EXPECT_FLOAT_EQ(BodyMaterial().GetFloat("_Metallic"), 0.3f);
}

TEST_F(GarageManagerTest, RandomColourIsStoredForTheShownCarAndShownAsColourSix) {
    store().SetInt("Vehicle", 2);
    Open();
    m->SaveDatabasePurchase("ColorLocks");
    // The fallback of -1 lies outside the range checked below, so a missing key fails instead of
    // passing as 0.
    const float h = store().GetFloat("Hue Color Vehicle 2", -1.0f);
    const float s = store().GetFloat("Saturation Color Vehicle 2", -1.0f);
    const float v = store().GetFloat("Value Color Vehicle 2", -1.0f);
    for (float x : {h, s, v}) {
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 1.0f);
    }
    EXPECT_EQ(m->generatedColor, Color::FromHsv(h, s, v));
    EXPECT_EQ(store().GetInt("CashMoney"), 571);
    m->ToggleFeature("Color");
    // Value 6 is the last colour item, and it shows the generated colour rather than a fixed one.
    m->SaveDatabaseModification(6);
    m->AdjustingTheModification("Colors");
    EXPECT_EQ(BodyMaterial().color(), Color::FromHsv(h, s, v));
}

TEST_F(GarageManagerTest, ResetRestoresTheDefaultsAndKeepsWhatWasBought) {
    // Roof 2 costs 100 + 140 = 240, leaving 4760, and the reset must not give that back.
    Open(5000);
    BuyItem(6, 1);  // "Roof 2"
    m->suspensionSliders[0]->SetValue(0.3f);
    m->SaveDatabasePurchase("SuspensionLocks");
    m->SaveDatabasePurchase("ColorLocks");
    const float hue = store().GetFloat("Hue Color Vehicle 0");
    const int money = store().GetInt("CashMoney");

    m->ResetModificationSelections();
    // Positions 0 to 7 are the item choices. The fallback of -1 tells a stored 0 from a key that
    // is missing.
    for (int p = 0; p < 8; ++p)
        EXPECT_FLOAT_EQ(store().GetFloat(m->modificationData[static_cast<size_t>(p)], -1.0f), 0.0f) << p;
    EXPECT_FLOAT_EQ(store().GetFloat("Height Vehicle 0"), 0.05f);
    // The test car's wheelCaster of 2.0 is the default behind the camber key.
    EXPECT_FLOAT_EQ(store().GetFloat("Camber Vehicle 0"), 2.0f);
    EXPECT_FLOAT_EQ(store().GetFloat("Size Vehicle 0"), 1.2f);
    EXPECT_FLOAT_EQ(store().GetFloat("Metallic Vehicle 0", -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(store().GetFloat("Glossiness Vehicle 0"), 0.9f);
    EXPECT_EQ(store().GetInt("Lock Roof 2 Vehicle 0"), 1);
    EXPECT_EQ(store().GetInt("CashMoney"), money);
    EXPECT_FLOAT_EQ(store().GetFloat("Hue Color Vehicle 0"), hue);
    EXPECT_FLOAT_EQ(m->suspensionSliders[0]->value(), 0.05f);
    EXPECT_TRUE(m->roofParts[0]->IsActiveSelf());
}

TEST_F(GarageManagerTest, HiddenTopUpNeedsElevenPresses) {
    Open();
    // Ten presses must leave the balance alone; the eleventh changes both the store and the
    // manager's copy.
    for (int i = 0; i < 10; ++i) m->IncreaseMoney();
    EXPECT_EQ(store().GetInt("CashMoney"), 571);
    m->IncreaseMoney();
    EXPECT_EQ(store().GetInt("CashMoney"), 5711299);
    EXPECT_EQ(m->cashMoney, 5711299);
}

TEST_F(GarageManagerTest, ToggleFeatureShowsOnlyTheNamedPanelAndClosesItAgain) {
    Open();
    m->ToggleFeature("Wheel");
    for (const auto& p : m->modificationPanels) EXPECT_EQ(p->IsActiveSelf(), p->name == "Wheel") << p->name;
    m->ToggleFeature("Glass");
    for (const auto& p : m->modificationPanels) EXPECT_EQ(p->IsActiveSelf(), p->name == "Glass") << p->name;
    // Naming the open panel again closes it, whereas naming another one swaps them, as the step
    // before shows.
    m->ToggleFeature("Glass");
    for (const auto& p : m->modificationPanels) EXPECT_FALSE(p->IsActiveSelf()) << p->name;
    m->ToggleFeature("");
    EXPECT_EQ(m->activeFeature, "");
}

TEST_F(GarageManagerTest, WebAddressesGetASchemeAndGoThroughTheApplication) {
    Open();
    std::vector<std::string> opened;
    // Replaces the real opener, so nothing leaves the test and the exact addresses can be
    // compared. The empty address must not reach it, hence three results from four calls.
    engine.application.urlOpener = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    m->OpenWebSite("");
    m->OpenWebSite("sideslip.example/privacy");
    m->OpenWebSite("https://sideslip.example/");
    m->OpenWebSite("http://sideslip.example/more");
    EXPECT_EQ(opened,
              (std::vector<std::string>{"http://sideslip.example/privacy", "https://sideslip.example/",
                                        "http://sideslip.example/more"}));
}

TEST_F(GarageManagerTest, LockDigitsDriveTheMarkers) {
    Open();
    auto* mods = m->modificationController.Get();
    for (auto& marker : m->lockedItems) marker->SetActive(true);
    // Read as decimal digits from the left, one per marker: 2 hides the marker and 1 leaves it
    // shown. The value does not fit in 32 bits, so the field has to be wider.
    mods->unlockBitmask = 21222222222;
    m->UpdateLockStatus("DigitionLocks");
    for (size_t i = 0; i < m->lockedItems.size(); ++i)
        EXPECT_EQ(m->lockedItems[i]->IsActiveSelf(), i == 1) << i;

    for (auto& marker : m->lockedItems) marker->SetActive(true);
    mods->unlockBitmask = 212;  // shorter than the markers: the rest stay as they are
    m->UpdateLockStatus("DigitionLocks");
    for (size_t i = 0; i < m->lockedItems.size(); ++i)
        EXPECT_EQ(m->lockedItems[i]->IsActiveSelf(), i != 0 && i != 2) << i;
}

TEST_F(GarageManagerTest, FrontWheelsTurnWhileAMenuIsOpenAndTheCarStaysOnItsSpot) {
    Open();
    Frames(1);
    EXPECT_FLOAT_EQ(m->modificationController->steerAngle, 20.0f);
    // Both panels are closed before the wheels are expected to straighten from 20 degrees to 0.
    m->menuPanels[0]->SetActive(false);
    m->menuPanels[1]->SetActive(false);
    Frames(2);
    EXPECT_FLOAT_EQ(m->modificationController->steerAngle, 0.0f);
    m->spawnArea->transform().SetPosition({2.0f, 0.0f, -1.0f});
    Frames(1);
    // Just x and z are compared with the moved spawn area; height is not part of this check.
    const Vec3 at = m->spawnedVehicle->transform().position();
    EXPECT_FLOAT_EQ(at.x, 2.0f);
    EXPECT_FLOAT_EQ(at.z, -1.0f);
}

TEST_F(GarageManagerTest, DriveLeavesForTheDrivingSceneAfterTheFixedWait) {
    Open();
    m->LoadedLevel("Main");
    m->LoadedLevel("Start");  // a second press while leaving is ignored
    // 150 frames are 2.5 seconds, still before the change; 90 more make 4 seconds, by which time
    // "Main" must be active. Had the second press counted, the scene would not be "Main".
    Frames(static_cast<int>(2.5 * 60));
    EXPECT_EQ(engine.scenes().activeSceneName(), "Garage");
    Frames(static_cast<int>(1.5 * 60));
    EXPECT_EQ(engine.scenes().activeSceneName(), "Main");
}

TEST_F(GarageManagerTest, OpeningOverlayHidesAfterTwoSeconds) {
    Open();
    EXPECT_TRUE(m->menuPanels[5]->IsActiveSelf());
    // Together with the frame run by Open this makes 126 frames, or 2.1 seconds, just past the
    // two-second limit.
    Frames(125);
    EXPECT_FALSE(m->menuPanels[5]->IsActiveSelf());
}
