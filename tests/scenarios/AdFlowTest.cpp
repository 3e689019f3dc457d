/*
 * Plays the game by script and checks how full-screen ads, banners and rewarded ads act on time,
 * money and the screen. The fuel-break tests drive to the Main scene, set the ad manager's
 * countdown close to a phase limit and step frames while watching what changes. The other tests
 * start from the garage and check which ad unit follows each scene change, and how many rewards a
 * day may pay. `ads()` and `network()` read the running game, so they are used only after
 * `Launch`.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "engine/services/HouseAdNetwork.h"
#include "engine/store/Store.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ads/AdManager.h"
#include "game/driving/MainManager.h"
#include "tests/support/GameFixture.h"

using game::AdManager;

namespace {

// The closing expect-scene makes a click that went astray fail here, and not in some later check.
constexpr const char* TO_DRIVING =
    "wait 5.5\nclick English\nclick Continue\nwait 3.5\nclick Drive\nwait 7\nexpect-scene Main\n";
constexpr const char* TO_GARAGE =
    "wait 5.5\nclick English\nclick Continue\nwait 3.5\nclick Garage\nwait 7\nexpect-scene Garage\n";

class AdFlow : public testing_support::GameFixture {
  protected:
    AdManager& ads() { return *AdManager::adManagerInstance.Get(); }
    eng::HouseAdNetwork& network() { return engine->Module<eng::HouseAdNetwork>(); }
};

}  // namespace

TEST_F(AdFlow, FuelBreakSlowsTheGameRefuelsToAHundredShowsAnAdAndContinuesAtFullSpeed) {
    // Narrows the random interval to 40 to 41 s, so the clock restarted after the break can be
    // compared with a known lower limit.
    settings = {{"ads.minAdDelay", "40"}, {"ads.maxAdDelay", "41"}};
    Launch();
    ASSERT_TRUE(RunScript(TO_DRIVING));
    ASSERT_NE(AdManager::adManagerInstance.Get(), nullptr);
    AdManager& m = ads();
    m.adDisplayDuration = 8.0f;  // the clock as it would stand after 172 s of driving

    std::set<std::string> texts;
    float slowest = 1.0f, maxPercent = 0.0f;
    bool adSeen = false, fuelMessage = false;
    // The clock counts down to zero. The limit of 1800 frames ends the loop if it ever stops doing
    // so.
    for (int frame = 0; frame < 60 * 30 && m.adDisplayDuration > 0.0f; ++frame) {
        RunFrames(1);
        slowest = std::min(slowest, engine->time.timeScale);
        // Each message stands for a short time only, so every frame's text is collected and the
        // set is searched after the loop.
        if (m.adLoadingText.Get()) texts.insert(m.adLoadingText->text);
        if (m.fuelingMessage.Get() && m.fuelingMessage->object().IsActiveSelf()) fuelMessage = true;
        maxPercent = std::max(maxPercent, m.fuelDisplayDuration);
        adSeen = adSeen || network().shownFullScreen() != nullptr;
    }
    EXPECT_TRUE(fuelMessage) << "no low-fuel countdown";
    EXPECT_FLOAT_EQ(slowest, 0.1f);
    EXPECT_FLOAT_EQ(maxPercent, 100.0f);
    EXPECT_TRUE(texts.count("Getting Fuel, please wait. 0%"));
    EXPECT_TRUE(texts.count("Ad loading, please wait. 100%"));
    EXPECT_TRUE(texts.count("AD IS BEING DISPLAYED, PLEASE WAIT!"));
    EXPECT_TRUE(adSeen) << "no house ad in front during the break";
    // The clock has run out, yet the break is not over: the fuel flag and the hidden HUD stay
    // until the player presses the exit button below.
    EXPECT_TRUE(m.mainManager->isOutOfFuel);
    EXPECT_FALSE(m.mainManager->canvas->IsActiveSelf()) << "the HUD stays up during the break";

    // The break waits for the player; the card closes by itself in headless runs.
    ASSERT_TRUE(RunScript("wait 2\nclick Exit Button\nwait 0.5\n"));
    EXPECT_EQ(m.adLoadingText->text, "Fuel was taken, happy travel!");
    EXPECT_FLOAT_EQ(engine->time.timeScale, 1.0f);
    EXPECT_FALSE(m.advertPanel->IsActiveSelf());
    EXPECT_FALSE(m.mainManager->isOutOfFuel);
    EXPECT_TRUE(m.mainManager->canvas->IsActiveSelf());
    EXPECT_GE(m.adDisplayDuration, 39.0f);  // a fresh interval of 40 s, already counting
    EXPECT_FALSE(engine->audioListener.paused);
}

// The break's card holds the driving scene: no game time passes and the car stands still
// behind it, while the break's real-time clock runs on; once the card goes the scene runs at
// the break's tenth again, and at full pace after the player continues.
TEST_F(AdFlow, ACardInFrontHoldsTheDrivingSceneWhichThenResumesAtItsOwnPace) {
    settings = {{"ads.minAdDelay", "40"}, {"ads.maxAdDelay", "41"}};
    Launch();
    // The gas pedal is held so that the car would move if the scene ran. Without it, standing
    // still behind the card would prove nothing.
    ASSERT_TRUE(RunScript(std::string(TO_DRIVING) + "press Gas\nwait 3\n"));
    AdManager& m = ads();
    ASSERT_TRUE(m.mainManager.Get() && m.mainManager->spawnedVehicle.Get());
    const eng::Transform& car = m.mainManager->spawnedVehicle->transform();
    // Just above 5 s, where the refuelling phase starts, so the break begins soon after.
    m.adDisplayDuration = 5.5f;
    for (int frame = 0; frame < 60 * 20 && !network().shownFullScreen(); ++frame) RunFrames(1);
    ASSERT_NE(network().shownFullScreen(), nullptr) << "no card in the break";
    RunFrames(1);  // held from the frame after the card came up
    // `at` is a copy while `car` is a reference, so the later subtraction compares the old
    // position with the current one.
    const eng::Vec3 at = car.position();
    const double gameTime = engine->time.time;
    RunSeconds(3.2);
    ASSERT_NE(network().shownFullScreen(), nullptr) << "the card is still in front";
    // Exact equality is meant: not one step of game time may be added while the card is up.
    EXPECT_EQ(engine->time.time, gameTime) << "game time ran behind the card";
    EXPECT_LT(glm::length(car.position() - at), 1e-4f) << "the car moved behind the card";
    EXPECT_EQ(m.adLoadingText->text, "Fuel was taken, happy travel!") << "the break ends on real time";
    // The scale still reads 0.1 although game time stands still, so the hold is something apart
    // from the time scale, and the break's pace is there to return to.
    EXPECT_FLOAT_EQ(engine->time.timeScale, 0.1f);

    for (int frame = 0; frame < 60 * 10 && network().shownFullScreen(); ++frame) RunFrames(1);
    ASSERT_EQ(network().shownFullScreen(), nullptr) << "the card closes by itself in headless runs";
    // The hold began one frame after the card appeared, so one frame is also allowed for it to end
    // before measuring.
    RunFrames(1);
    double from = engine->time.time;
    RunSeconds(1.0);
    // One real second at a scale of 0.1 gives 0.1 s of game time.
    EXPECT_NEAR(engine->time.time - from, 0.1, 0.01) << "back at the break's tenth";
    ASSERT_TRUE(RunScript("click Exit Button\nwait 0.5\n"));
    from = engine->time.time;
    RunSeconds(1.0);
    EXPECT_NEAR(engine->time.time - from, 1.0, 0.02) << "full pace after the break";
}

TEST_F(AdFlow, ALongFrameCannotCarryTheFuelClockAcrossAPhase) {
    Launch();
    ASSERT_TRUE(RunScript(TO_DRIVING));
    AdManager& m = ads();
    m.adDisplayDuration = 5.3f;
    bool sawRefuelling = false, sawLoading = false;
    for (int i = 0; i < 40 && m.adDisplayDuration > 2.0f; ++i) {
        // Subtracting the full 5 s from 5.3 would leave 0.3 and jump over both phases. The clock
        // must instead be seen in 3 to 5 s (refuelling) and then in 2 to 3 s (loading).
        engine->Frame(5.0f);  // a stall or a resume from suspension
        const float d = m.adDisplayDuration;
        sawRefuelling = sawRefuelling || (d > 3.0f && d <= 5.0f);
        sawLoading = sawLoading || (d > 2.0f && d <= 3.0f);
    }
    EXPECT_TRUE(sawRefuelling);
    EXPECT_TRUE(sawLoading);
    EXPECT_FLOAT_EQ(engine->time.timeScale, 0.1f) << "the refuelling step was skipped";
}

TEST_F(AdFlow, SceneChangesAlternateTheTwoFullScreenUnitsAndBannersFollowTheScene) {
    Launch();
    ASSERT_TRUE(RunScript(TO_GARAGE));
    AdManager& m = ads();
    EXPECT_TRUE(m.isInitialized);
    ASSERT_TRUE(m.bannerTop && m.bannerBottom);
    EXPECT_TRUE(m.bannerTopStatus && m.bannerTop->visible()) << "the garage shows both banners";
    EXPECT_TRUE(m.bannerBottomStatus && m.bannerBottom->visible());

    std::vector<int> shown;
    // The run starts in the garage, so the order must alternate: Drive leads to Main, and the way
    // back goes through the pause menu.
    for (const char* next : {"Main", "Garage", "Main", "Garage"}) {
        const std::string press =
            std::string(next) == "Main" ? "click Drive\n" : "click Pause\nclick Garage\n";
        ASSERT_TRUE(RunScript(press + "wait 9\nexpect-scene " + next + "\n")) << next;
        // Stored as a number so that the whole sequence can be compared at once and printed on
        // failure.
        shown.push_back(static_cast<int>(m.lastShown));
        EXPECT_TRUE(m.bannerTop && m.bannerTop->visible()) << next;
    }
    const int interstitial = static_cast<int>(AdManager::LastShownAd::Interstitial);
    const int intermediate = static_cast<int>(AdManager::LastShownAd::Intermediate);
    EXPECT_EQ(shown, (std::vector<int>{interstitial, intermediate, interstitial, intermediate}));

    m.DisplayBanner("Banner Top Hide");
    EXPECT_FALSE(m.bannerTop->visible());
    m.isInternet = false;
    m.DisplayBanner("Banner Top Show");  // without internet every request hides
    EXPECT_FALSE(m.bannerTop->visible());
    EXPECT_FALSE(m.bannerBottom->visible());
}

TEST_F(AdFlow, TenRewardedAdsADayTheEleventhRefusedAndANewCountOnTheNextDateAndAMonthLater) {
    settings = {{"ads.rewardDelay", "1"}, {"ads.autoClose", "1.5"}, {"date", "2026-01-31"}};
    Launch();
    ASSERT_TRUE(RunScript(TO_GARAGE));
    const int start = store().GetInt("CashMoney");
    auto view = [] {
        // The 3 s wait is longer than both the 1 s reward delay and the 1.5 s automatic close set
        // above, so the ad is gone before Close Reward is clicked.
        return std::string("click Free Money\nwait 1\nclick Show Rewarded\nwait 3\nclick Close Reward\n");
    };
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += view();
    ASSERT_TRUE(RunScript(ten, 200.0));
    EXPECT_EQ(store().GetInt("AdWatchCount"), 10);
    EXPECT_EQ(store().GetInt("CashMoney"), start + 10 * AdManager::REWARD_MONEY);

    // The same clicks must still go through, but count and balance stay where the tenth view left
    // them.
    ASSERT_TRUE(RunScript(view()));  // the eleventh
    EXPECT_EQ(store().GetInt("AdWatchCount"), 10);
    EXPECT_EQ(store().GetInt("CashMoney"), start + 10 * AdManager::REWARD_MONEY);
    ASSERT_TRUE(RunScript("click Free Money\nwait 0.5\n"));
    auto* limit = engine->Find("Modal Canvas/Reward Screen/Reward Box/Reward Result 1");
    ASSERT_NE(limit, nullptr);
    EXPECT_TRUE(limit->IsActiveSelf()) << "the daily-limit panel";
    ASSERT_TRUE(RunScript("click Close Reward\n"));

    // Both dates have day number 1, so `Today` holds 1 before and after the second change. A fresh
    // count in March shows that the day number alone does not decide.
    for (const char* date : {"2026-02-01", "2026-03-01"}) {
        // The next date, and the same day number a month later, each start a fresh count.
        ASSERT_TRUE(RunScript(std::string("date ") + date + "\n" + ten, 200.0)) << date;
        EXPECT_EQ(store().GetInt("AdWatchCount"), 10) << date;
        EXPECT_EQ(store().GetInt("Today"), 1) << date;
    }
    // Three dates with ten paid views each make 30 rewards; the refused eleventh adds none.
    EXPECT_EQ(store().GetInt("CashMoney"), start + 30 * AdManager::REWARD_MONEY);
}
