/*
 * Plays the garage through scripted clicks and drags, then checks that what was bought and tuned
 * reaches the car on the road. The first test starts from a fresh store and compares the balance,
 * the stored keys and the widgets after each step. The second plays a purchase script from the
 * assets and judges it by the telemetry file it leaves behind. Each test has a store file of its
 * own, and the stored values are what links the garage to the driving scene.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "content/Assets.h"
#include "engine/core/Engine.h"
#include "engine/host/Telemetry.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/garage/GarageManager.h"
#include "game/garage/ModificationController.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

// Goes through the menu as a player would; the last line fails the script if the garage is not the
// scene reached.
const char* TO_GARAGE = R"(
wait 5.2
click English
click Continue
wait 3.2
click Garage
wait 4
expect-scene Garage
)";

const char* BODY = "ConfigurableJoints/Chassis/Vehicle/Car/Body";

class GarageFlow : public GameFixture {
  protected:
    game::GarageManager* Garage() { return engine->FindComponent<game::GarageManager>(); }
    int Money() { return store().GetInt("CashMoney"); }
    eng::SceneObject* PlayerCar() { return engine->FindByTag("Player"); }
};

// Reads the whole file at once; one that cannot be opened gives an empty string.
std::string ReadAsset(const std::string& relative) {
    std::ifstream in(content::AssetPath(relative));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The steps build on each other: a refused purchase, a paid one, a paint, free tuning and the
// drive. Each balance is written as a sum, so a wrong charge shows which step took it.
TEST_F(GarageFlow, FreshStoreBuysACarAndAPaintAndDrivesThemAway) {
    Launch(TempPath("store.db"));
    ASSERT_TRUE(RunScript(TO_GARAGE));
    game::GarageManager* m = Garage();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Money(), 571);
    EXPECT_EQ(m->selectedCarIndex, 0);
    EXPECT_FALSE(m->purchaseVehicleButton->IsActiveSelf()) << "car 0 is owned";

    ASSERT_TRUE(RunScript("click Next\nwait 0.5\n"));
    EXPECT_EQ(m->selectedCarIndex, 1);
    EXPECT_TRUE(m->purchaseVehicleButton->IsActiveSelf()) << "car 1 is locked";
    EXPECT_EQ(m->unlockPriceText->text, "$2,300");
    EXPECT_EQ(m->moneyText->text, "571$");

    // Counted before the refused click, so a new key of whatever name is noticed; the balance
    // check covers a changed value.
    const int keys = store().KeyCount();
    ASSERT_TRUE(RunScript("click Buy\nwait 0.3\n"));
    EXPECT_EQ(Money(), 571);
    EXPECT_EQ(store().GetInt("Lock Vehicle 1"), 0);
    EXPECT_EQ(store().KeyCount(), keys) << "a refused purchase writes nothing";

    // Written to the store behind the garage's back: the next purchase must go by the stored
    // 10000, not by the 571 it showed before, and leave 7700.
    store().SetInt("CashMoney", 10000);  // earned on the road or from an ad meanwhile
    ASSERT_TRUE(RunScript("click Buy\nwait 0.3\n"));
    EXPECT_EQ(Money(), 10000 - 2300);
    EXPECT_EQ(store().GetInt("Lock Vehicle 1"), 1);
    EXPECT_FALSE(m->purchaseVehicleButton->IsActiveSelf());

    ASSERT_TRUE(RunScript("click Customize\nclick Paint\nclick Paint 3\nclick Confirm\nwait 0.3\n"));
    EXPECT_EQ(Money(), 10000 - 2300 - 375);
    EXPECT_EQ(store().GetInt("Lock Paint 3 Vehicle 1"), 1);
    // Buttons and lock keys count from 1 but the stored choice from 0, so Paint 3 is saved as 2.
    EXPECT_FLOAT_EQ(store().GetFloat("Paint Vehicle 1"), 2.0f);

    // Confirming the owned item again, by its button and by the confirm step, charges nothing.
    ASSERT_TRUE(RunScript("click Paint 3\nwait 0.3\n"));
    m->CheckModificationsBeforePurchasing(2);
    m->WantingToBuyTheModification(2);
    m->WantingToBuyTheModificationCheck();
    // The result is checked besides the balance, because a refusal for lack of money would leave
    // the balance alone too.
    EXPECT_EQ(m->lastPurchase(), game::GarageManager::PurchaseResult::AlreadyOwned);
    EXPECT_EQ(Money(), 10000 - 2300 - 375);

    ASSERT_TRUE(
        RunScript("click Suspension\ndrag Height 150 0\ndrag Angle -120 0\nclick Alignment\ndrag Camber 160 "
                  "0\nwait 0.3\n"));
    // Kept for comparison with the car in the driving scene. Height and camber were dragged right
    // and the angle left, hence the signs expected below.
    const float height = store().GetFloat("Height Vehicle 1");
    const float angle = store().GetFloat("Angle Vehicle 1");
    const float camber = store().GetFloat("Camber Vehicle 1");
    // No slider was dragged for this one; its stored value must still reach the car.
    const float damper = store().GetFloat("Damper Vehicle 1");
    EXPECT_GT(height, 0.0f);
    EXPECT_LT(angle, 0.0f);
    EXPECT_GT(camber, 0.0f);
    EXPECT_FLOAT_EQ(height, m->suspensionSliders[0]->value());
    EXPECT_FLOAT_EQ(camber, m->suspensionSliders[3]->value());
    EXPECT_EQ(Money(), 10000 - 2300 - 375) << "tuning is free";

    ASSERT_TRUE(RunScript("click Back\nclick Drive\nwait 6\nexpect-scene Main\nwait 2.5\n"));
    eng::SceneObject* car = PlayerCar();
    ASSERT_NE(car, nullptr) << "the driving scene spawns the selected car";
    auto* mods = car->GetComponent<game::ModificationController>();
    ASSERT_NE(mods, nullptr);
    ASSERT_EQ(mods->paintTextures.size(), 7u);
    const eng::Material& body = *car->Find(BODY)->GetComponent<eng::MeshRenderer>()->sharedMaterials.at(0);
    // Index 2 again, the stored value of Paint 3.
    EXPECT_EQ(body.mainTexture(), mods->paintTextures[2]);
    EXPECT_EQ(body.mainTextureScale(), eng::Vec2(4.0f));
    // The angle is negative but is compared as a rotation from 0 to 360, so -5 would be expected
    // as 355.
    EXPECT_NEAR(car->Find("ConfigurableJoints/Chassis/Vehicle")->transform().localEulerDegrees().x,
                eng::math::Repeat(angle, 360.0f), 1e-2f);
    for (const auto& wheel : mods->allWheelColliders) EXPECT_FLOAT_EQ(wheel->wheelCamber, camber);
    EXPECT_FLOAT_EQ(car->GetComponent<game::VehicleController>()->suspensionProfile, damper);
}

TEST_F(GarageFlow, PurchaseScriptShowsTheMoneyAndTheCarOnTheRoadInTelemetry) {
    Launch(TempPath("store.db"));
    const std::string telemetry = TempPath("telemetry.jsonl");
    std::string error;
    ASSERT_TRUE(engine->Module<eng::Telemetry>().Open(telemetry, error)) << error;
    ASSERT_TRUE(RunScript(ReadAsset("scripts/garage_purchase.txt"), 90.0));
    // Adds a line for the moment the script ends, so the file holds the final state.
    engine->Module<eng::Telemetry>().WriteLine();

    std::ifstream in(telemetry);
    std::string line;
    // Both stay null until a matching line turns up, which the assertions below tell apart from
    // wrong values.
    nlohmann::json lastGarage, lastRoad;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line);
        // Later lines overwrite earlier ones, leaving the last state seen in the garage and the
        // last on the road.
        if (j.contains("garage")) lastGarage = j["garage"];
        if (j.value("scene", "") == "Main" && j.contains("modifications")) lastRoad = j["modifications"];
    }
    ASSERT_FALSE(lastGarage.is_null());
    EXPECT_EQ(lastGarage["car"], 1);
    // The same two prices as in the test above, taken from a larger balance: 5711299 - 2300 - 375
    // = 5708624.
    EXPECT_EQ(lastGarage["storedCashMoney"], 5711299 - 2300 - 375);
    EXPECT_EQ(lastGarage["carOwned"], true);
    ASSERT_FALSE(lastRoad.is_null()) << "no telemetry of the car on the road";
    EXPECT_EQ(lastRoad["selected"][0], 2.0);
    EXPECT_EQ(lastRoad["bodyTexture"], "Paint Chequer");
    // Ties the camber reported on the road to the one the script left in the store, whatever its
    // value.
    EXPECT_FLOAT_EQ(lastRoad["wheelCamber"].get<float>(), store().GetFloat("Camber Vehicle 1"));
}
