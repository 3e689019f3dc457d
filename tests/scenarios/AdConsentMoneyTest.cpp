/*
 * Launches the game through the shared fixture with chosen consent settings and money moves, then
 * compares what the ad manager, the consent service, the ad network and the store ended up
 * holding. Each test fills `settings` before `Launch`, lets the game run for a while so that
 * start-up can finish, and only then reads the results. Objects are looked up again after every
 * launch instead of being carried over from the one before. The money test keeps its own running
 * total beside the stored balance and compares the two after every operation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/services/HouseAdNetwork.h"
#include "engine/services/LocalConsent.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "game/ads/AdManager.h"
#include "game/ads/GDPRManager.h"
#include "game/driving/DriftScoring.h"
#include "game/garage/GarageManager.h"
#include "tests/support/GameFixture.h"

using game::AdManager;

namespace {

class AdConsent : public testing_support::GameFixture {};

}  // namespace

TEST_F(AdConsent, EveryOutcomeStartsTheAdsAndDecidesPersonalisationAndThePrivacyButton) {
    // The two expected flags are independent, and the cases cover all four pairings. A failed
    // update and a failed form both give non-personalised ads, but only the failed form leaves the
    // privacy button on.
    struct Case {
        const char* name;
        std::map<std::string, std::string> settings;
        bool personalized;
        bool privacyButton;
    } cases[] = {
        {"required and obtained", {{"consent.geography", "eea"}, {"consent.answer", "consent"}}, true, true},
        {"required and refused", {{"consent.geography", "eea"}, {"consent.answer", "refuse"}}, false, true},
        {"not required", {{"consent.geography", "other"}}, true, false},
        {"update failed", {{"consent.geography", "eea"}, {"consent.update", "fail"}}, false, false},
        {"form failed", {{"consent.geography", "eea"}, {"consent.form", "fail"}}, false, true},
    };
    for (const Case& c : cases) {
        // Replaces the whole map, so an answer given in one case cannot linger into a case that
        // sets none.
        settings = c.settings;
        Launch();
        RunSeconds(3.0);
        AdManager* m = AdManager::adManagerInstance.Get();
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_TRUE(m->isInitialized) << c.name;
        const auto& requests = engine->Module<eng::HouseAdNetwork>().requests();
        std::vector<eng::AdFormat> formats;
        for (const auto& r : requests) {
            formats.push_back(r.format);
            EXPECT_EQ(r.personalized, c.personalized) << c.name << " " << r.unitId;
        }
        // Comparing whole vectors fixes both number and order: five requests in each case. Refusal
        // or failure therefore changes the personalisation flag on the requests, not how many ads
        // are asked for.
        EXPECT_EQ(formats, (std::vector<eng::AdFormat>{eng::AdFormat::Banner, eng::AdFormat::Banner,
                                                       eng::AdFormat::Interstitial,
                                                       eng::AdFormat::Interstitial, eng::AdFormat::AppOpen}))
            << c.name;
        ASSERT_TRUE(m->gdprManager.Get() && m->gdprManager->privacyButton.Get()) << c.name;
        EXPECT_EQ(m->gdprManager->privacyButton->object().IsActiveSelf(), c.privacyButton) << c.name;
    }
}

TEST_F(AdConsent, TheDecisionIsKeptInItsOwnTableAndTestModeForgetsIt) {
    const std::string path = TempPath("store.db");
    settings = {{"consent.geography", "eea"}, {"consent.answer", "refuse"}};
    // All three launches open this same file, which is what lets a decision from one launch be
    // seen by the next.
    Launch(path);
    RunSeconds(2.0);
    EXPECT_EQ(engine->Module<eng::LocalConsent>().choice(), eng::ConsentChoice::Refused);
    EXPECT_FALSE(store().HasKey("choice")) << "the decision leaked into the game's keys";

    settings = {{"consent.geography", "eea"}};  // nobody answers: a stored decision needs no form
    Launch(path);
    RunSeconds(2.0);
    auto& consent = engine->Module<eng::LocalConsent>();
    EXPECT_FALSE(consent.formShown());
    EXPECT_EQ(consent.choice(), eng::ConsentChoice::Refused);

    // Outside the EEA no consent is required, and a refusal is already stored. The form can
    // therefore only appear below if test mode overrides both.
    settings = {{"consent.geography", "other"},
                {"ads.testMode", "on"},
                {"ads.testDeviceId", "0123456789abcdef0123456789abcdef"}};
    Launch(path);
    RunSeconds(1.0);
    auto& fresh = engine->Module<eng::LocalConsent>();
    EXPECT_TRUE(fresh.formShown()) << "test mode asks again, as a player in the EEA";
    EXPECT_EQ(fresh.lastParameters().debugSettings.testDeviceHashedIds,
              (std::vector<std::string>{"0123456789abcdef0123456789abcdef"}));
    // The configured id must reach two places: the consent parameters as it is, and the ad network
    // with "SIMULATOR" in front of it.
    EXPECT_EQ(engine->Module<eng::HouseAdNetwork>().requestConfiguration().testDeviceIds,
              (std::vector<std::string>{"SIMULATOR", "0123456789abcdef0123456789abcdef"}));
}

TEST_F(AdConsent, NormalRunsUseTheEditionTableAndNoTestDevice) {
    Launch();
    RunSeconds(2.0);
    AdManager* m = AdManager::adManagerInstance.Get();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->testMode);
    EXPECT_TRUE(m->deviceID.empty());
    EXPECT_EQ(m->packageID, "com.sideslipgames.sideslip");
    EXPECT_TRUE(engine->Module<eng::HouseAdNetwork>().requestConfiguration().testDeviceIds.empty());
    m->productName = "sideslip";  // the key differs only in case: no row
    // A marker value: if the failed lookup still wrote to the ad ids, this text would be gone.
    m->bannerTopAdID = "kept";
    EXPECT_FALSE(m->ApplyEditionTable());
    EXPECT_EQ(m->bannerTopAdID, "kept");
}

// Every way money moves, in sequences: a rewarded ad, a car bought in the garage, a drift
// credited by the driving scene. The stored balance must always be what was earned minus what
// was spent, whatever copy of it a screen held.
TEST_F(AdConsent, MoneyIsAlwaysEarnedMinusSpentOverRewardsPurchasesAndDriftCredits) {
    // R grants a reward, D credits a drift, and B tries to buy the next car. The orders put each
    // operation first, last and between others.
    const std::vector<std::string> sequences{"R",   "B",    "RB",    "BR",     "RRB",
                                             "DRB", "RDBD", "BRBRB", "DDRRBB", "RBDRBD"};
    for (const std::string& seq : sequences) {
        Launch();
        ASSERT_TRUE(RunScript("wait 5.5\nclick English\nclick Continue\nwait 3.5\nclick Garage\nwait 7\n"));
        AdManager* ads = AdManager::adManagerInstance.Get();
        auto* garage = engine->FindComponent<game::GarageManager>();
        ASSERT_TRUE(ads && garage);
        // The baseline is whatever the store holds on reaching the garage, so no starting balance
        // is assumed.
        long expected = store().GetInt("CashMoney");
        game::DriftScoring drift;
        int car = 0;
        for (char op : seq) {
            if (op == 'R') {
                ads->GrantReward();
                expected += AdManager::REWARD_MONEY;
            } else if (op == 'D') {
                drift.driftMoney += 1234.0f;
                // Adds the amount the call reports, not 1234, so the total follows what was really
                // credited.
                expected += drift.CreditDriftMoney(store());
            } else {
                garage->MoveDatabaseVehicle(true);
                // Follows the garage's selection, which moves one car forward for each B, so that
                // the price read below belongs to the car on show.
                ++car;
                RunFrames(2);
                const int price = garage->CarPrice(car);
                garage->WantingToBuyTheVehicle();
                // A purchase can be turned down, for example for lack of money. The total then
                // stays as it was, and the check below proves that the refusal cost nothing.
                if (garage->lastPurchase() == game::GarageManager::PurchaseResult::Bought) expected -= price;
            }
            RunFrames(2);
            EXPECT_EQ(store().GetInt("CashMoney"), expected) << seq << " after " << op;
            // Drifts are credited while the garage is closed; rewards and purchases happen in it.
            if (op != 'D') {
                // In "DRB" nothing is compared after D, but after R the garage's own copy must
                // include the drift credit as well as the reward.
                EXPECT_EQ(garage->cashMoney, store().GetInt("CashMoney"))
                    << seq << ": the garage shows a stale balance";
            }
        }
    }
}
