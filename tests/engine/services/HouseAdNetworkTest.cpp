#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/HouseAdNetwork.h"
#include "engine/ui/Text.h"

using namespace eng;

namespace {

class HouseAdNetworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        net().behaviour.latencySeconds = 0.1f;
    }
    void TearDown() override { Log::SetEcho(true); }
    HouseAdNetwork& net() { return engine.Module<HouseAdNetwork>(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
    }
    std::shared_ptr<FullScreenAd> LoadInterstitial() {
        std::shared_ptr<FullScreenAd> got;
        net().LoadInterstitial("unit", AdRequest{},
                               [&got](std::shared_ptr<FullScreenAd> ad, const AdError*) { got = ad; });
        Frames(12);
        return got;
    }
    Engine engine;
};

}  // namespace

TEST_F(HouseAdNetworkTest, CompletionsAndEventsNeverRunInsideTheCallThatCausedThem) {
    bool initialised = false, loaded = false;
    net().Initialize([&](const AdInitStatus* s) { initialised = s != nullptr; });
    std::shared_ptr<FullScreenAd> ad;
    net().LoadInterstitial("unit", AdRequest{}, [&](std::shared_ptr<FullScreenAd> a, const AdError*) {
        loaded = true;
        ad = a;
    });
    EXPECT_FALSE(initialised);
    EXPECT_FALSE(loaded);
    Frames(12);
    ASSERT_TRUE(initialised);
    ASSERT_TRUE(ad);
    bool opened = false;
    ad->events.onFullScreenContentOpened = [&] { opened = true; };
    ad->Show();
    EXPECT_FALSE(opened) << "opened inside Show";
    Frames(1);
    EXPECT_TRUE(opened);
}

TEST_F(HouseAdNetworkTest, ScriptedOutcomesDecideEveryLoad) {
    struct Case {
        HouseAdBehaviour::Outcome outcome;
        bool filled;
        int code;
    } cases[] = {{HouseAdBehaviour::Outcome::Fill, true, 0},
                 {HouseAdBehaviour::Outcome::NoFill, false, 3},
                 {HouseAdBehaviour::Outcome::Error, false, 2}};
    for (const Case& c : cases) {
        net().behaviour.outcome = c.outcome;
        std::shared_ptr<FullScreenAd> ad;
        int code = -1;
        net().LoadRewarded("unit", AdRequest{}, [&](std::shared_ptr<RewardedAd> a, const AdError* e) {
            ad = a;
            code = e ? e->code : 0;
        });
        Frames(12);
        EXPECT_EQ(ad != nullptr, c.filled);
        EXPECT_EQ(code, c.code);
    }
    // A fill rate of 0 never fills at random.
    net().behaviour.outcome = HouseAdBehaviour::Outcome::Random;
    net().behaviour.fillRate = 0.0f;
    EXPECT_FALSE(LoadInterstitial());
}

TEST_F(HouseAdNetworkTest, FullScreenAdsAreSingleUseAndCloseOnlyAfterTheirCountdown) {
    net().behaviour.closeDelaySeconds = 1.0f;
    auto ad = LoadInterstitial();
    ASSERT_TRUE(ad);
    ASSERT_TRUE(ad->CanShow());
    int closed = 0, failed = 0;
    ad->events.onFullScreenContentClosed = [&] { ++closed; };
    ad->events.onFullScreenContentFailed = [&](const AdError&) { ++failed; };
    ad->Show();
    EXPECT_FALSE(ad->CanShow());
    Frames(2);
    EXPECT_FALSE(net().CloseFullScreen()) << "closed during the countdown";
    Frames(60);
    EXPECT_TRUE(net().CloseFullScreen());
    Frames(2);
    EXPECT_EQ(closed, 1);
    ad->Show();  // shown once already
    Frames(2);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(net().shownFullScreen(), nullptr);
}

TEST_F(HouseAdNetworkTest, AnAdDestroyedAndDroppedInsideItsOwnHandlerRaisesNothingMore) {
    net().behaviour.closeDelaySeconds = 0.0f;
    auto ad = LoadInterstitial();
    ASSERT_TRUE(ad);
    int later = 0;
    ad->events.onFullScreenContentOpened = [&] {
        ad->Destroy();
        ad.reset();  // the last owner lets go while its handler runs
    };
    ad->events.onImpressionRecorded = [&] { ++later; };
    ad->Show();
    Frames(3);
    EXPECT_EQ(ad, nullptr);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(net().shownFullScreen(), nullptr);
}

TEST_F(HouseAdNetworkTest, RewardIsEarnedOnlyByWatchingToTheEnd) {
    net().behaviour.rewardDelaySeconds = 1.0f;
    for (bool watch : {false, true}) {
        std::shared_ptr<RewardedAd> ad;
        net().LoadRewarded("unit", AdRequest{},
                           [&](std::shared_ptr<RewardedAd> a, const AdError*) { ad = a; });
        Frames(12);
        ASSERT_TRUE(ad);
        int rewards = 0;
        ad->Show([&](const AdReward&) { ++rewards; });
        Frames(watch ? 75 : 20);
        EXPECT_TRUE(net().CloseFullScreen());
        Frames(3);
        EXPECT_EQ(rewards, watch ? 1 : 0);
    }
}

TEST_F(HouseAdNetworkTest, BannerHiddenBeforeItsLoadStaysHiddenUntilShown) {
    auto banner = net().CreateBanner("unit", AdPosition::Top);
    int impressions = 0;
    banner->events.onImpressionRecorded = [&] { ++impressions; };
    banner->LoadAd(AdRequest{});
    banner->Hide();
    Frames(12);
    EXPECT_FALSE(banner->visible());
    EXPECT_EQ(impressions, 0);
    banner->Show();
    Frames(3);
    EXPECT_TRUE(banner->visible());
    EXPECT_EQ(impressions, 1);
    banner->Destroy();
    EXPECT_FALSE(banner->visible());
}

// A strip loaded before the player picked a language (the start scene's first run) speaks the
// new one as soon as the language changes: the same creative, still shown, not counted again.
TEST_F(HouseAdNetworkTest, ALoadedBannerFollowsTheLanguage) {
    net().behaviour.outcome = HouseAdBehaviour::Outcome::Fill;
    net().SetLanguage("English");
    auto banner = net().CreateBanner("unit", AdPosition::Top);
    int impressions = 0;
    banner->events.onImpressionRecorded = [&] { ++impressions; };
    banner->LoadAd(AdRequest{});
    Frames(12);
    auto headline = [&]() -> std::string {
        std::string shown;
        for (Text* t : engine.FindComponents<Text>(true))
            if (t->object().name == "Headline") shown += t->text;
        return shown;
    };
    ASSERT_EQ(headline(), net().creatives.front().headlineEnglish);
    EXPECT_EQ(impressions, 1);
    net().SetLanguage("Turkish");
    Frames(2);
    EXPECT_EQ(headline(), net().creatives.front().headlineTurkish);
    EXPECT_TRUE(banner->visible());
    EXPECT_EQ(impressions, 1);
    banner->Hide();
    net().SetLanguage("English");
    Frames(2);
    EXPECT_EQ(headline(), net().creatives.front().headlineEnglish);
    EXPECT_FALSE(banner->visible()) << "a hidden strip stays hidden";
}
