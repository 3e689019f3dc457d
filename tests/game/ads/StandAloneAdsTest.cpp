// The stand-alone app-open and interstitial holders and the pulsing close image, as the player
// meets them: a card in front when an ad is held and may be shown, nothing when not.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/HouseAdNetwork.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFactory.h"
#include "game/ads/AppOpenAds.h"
#include "game/ads/CloseImage.h"
#include "game/ads/InterstitialAds.h"

using eng::AdFormat;
using eng::AppState;
using eng::HouseAdBehaviour;

namespace {

class StandAloneAds : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::SetEcho(false);
        logId = eng::Log::AddListener(
            [this](eng::LogLevel, const std::string& m, const std::string&) { lines.push_back(m); });
        net().behaviour.latencySeconds = 0.1f;
        net().behaviour.outcome = HouseAdBehaviour::Outcome::Fill;
    }
    void TearDown() override {
        eng::Log::RemoveListener(logId);
        eng::Log::SetEcho(true);
    }
    eng::HouseAdNetwork& net() { return engine.Module<eng::HouseAdNetwork>(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0f / 50.0f);
    }
    bool Logged(const std::string& text) const {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    int LoggedStart(const std::string& start) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
    }
    size_t Requests(AdFormat format) const {
        const auto& r = const_cast<StandAloneAds*>(this)->net().requests();
        return static_cast<size_t>(
            std::count_if(r.begin(), r.end(), [format](const auto& q) { return q.format == format; }));
    }
    bool CardInFront() { return net().shownFullScreen() != nullptr; }
    // An app-open ad loaded straight from the network, as the holder would hold it.
    std::shared_ptr<eng::FullScreenAd> AppOpenAd() {
        std::shared_ptr<eng::FullScreenAd> got;
        net().LoadAppOpen("app-open", eng::AdRequest{},
                          [&got](std::shared_ptr<eng::FullScreenAd> ad, const eng::AdError*) { got = ad; });
        Frames(10);
        return got;
    }

    eng::Engine engine;
    std::vector<std::string> lines;
    int logId = -1;
};

}  // namespace

// The first request only loads (nothing in front, "not ready"); once the ad is held a request
// shows it; closing the card loads the next one, which the following request shows.
TEST_F(StandAloneAds, InterstitialShowsOnlyWhatItHoldsAndReloadsAfterEachCard) {
    auto* ads = engine.CreateObject("Interstitial")->AddComponent<game::InterstitialAds>();
    ads->interstitialAdID = "unit-i";
    Frames(1);
    ads->ShowInterstitialAd();
    Frames(1);
    EXPECT_FALSE(CardInFront());
    EXPECT_TRUE(Logged("Interstitial ad is not ready yet."));
    ASSERT_EQ(Requests(AdFormat::Interstitial), 1u);
    EXPECT_EQ(net().requests()[0].unitId, "unit-i");
    Frames(10);
    ASSERT_TRUE(ads->interstitialAd);

    for (int card = 0; card < 2; ++card) {
        SCOPED_TRACE(card);
        ads->ShowInterstitialAd();
        EXPECT_TRUE(CardInFront());
        EXPECT_TRUE(Logged("Showing interstitial ad."));
        Frames(2);
        EXPECT_TRUE(Logged("Interstitial ad full screen content opened."));
        ASSERT_TRUE(net().CloseFullScreen(true));
        Frames(2);
        EXPECT_FALSE(CardInFront());
        EXPECT_EQ(Requests(AdFormat::Interstitial), 2u + card) << "the next ad is loaded on close";
        Frames(10);
        ASSERT_TRUE(ads->interstitialAd && ads->interstitialAd->CanShow());
    }
}

// Without fill nothing is ever shown: each request while no ad is held starts a load, each
// failed load is logged. A request while a load is in flight starts another; the ad of the load
// that completes last is kept and shown.
TEST_F(StandAloneAds, InterstitialWithoutAnAdShowsNothingAndKeepsTheLastLoad) {
    auto* ads = engine.CreateObject("Interstitial")->AddComponent<game::InterstitialAds>();
    net().behaviour.outcome = HouseAdBehaviour::Outcome::NoFill;
    Frames(1);
    for (int i = 0; i < 2; ++i) {
        ads->ShowInterstitialAd();
        Frames(10);
        EXPECT_FALSE(CardInFront());
        EXPECT_FALSE(ads->interstitialAd);
    }
    EXPECT_EQ(Requests(AdFormat::Interstitial), 2u);
    EXPECT_EQ(LoggedStart("Interstitial ad failed to load an ad with error : "), 2);

    net().behaviour.outcome = HouseAdBehaviour::Outcome::Fill;
    ads->ShowInterstitialAd();
    ads->ShowInterstitialAd();  // the first load is still in flight
    EXPECT_EQ(Requests(AdFormat::Interstitial), 4u);
    Frames(10);
    ASSERT_TRUE(ads->interstitialAd);
    const std::string kept = ads->interstitialAd->GetResponseInfo().responseId;
    ads->ShowInterstitialAd();
    ASSERT_TRUE(CardInFront());
    EXPECT_EQ(net().shownFullScreen()->GetResponseInfo().responseId, kept);
    EXPECT_EQ(LoggedStart("Interstitial ad loaded with response : "), 2);

    // A card that fails to open is replaced by a fresh load too.
    ASSERT_TRUE(net().CloseFullScreen(true));
    Frames(10);
    ASSERT_TRUE(ads->interstitialAd);
    net().behaviour.openFails = true;
    ads->ShowInterstitialAd();
    Frames(2);
    EXPECT_FALSE(CardInFront());
    EXPECT_EQ(LoggedStart("Interstitial ad failed to open full screen content with error : "), 1);
    EXPECT_EQ(Requests(AdFormat::Interstitial), 6u);
}

// Coming back to the foreground shows a held ad younger than four hours, once; with no ad, an
// old one or a used one nothing is shown and nothing is loaded.
TEST_F(StandAloneAds, AppOpenShowsAFreshHeldAdOnTheWayBackToTheForeground) {
    auto* ads = engine.CreateObject("App Open")->AddComponent<game::AppOpenAds>();
    ads->appOpenAdID = "app-open";
    Frames(1);
    net().NotifyAppState(AppState::Foreground);
    Frames(2);
    EXPECT_FALSE(CardInFront());
    EXPECT_TRUE(Logged("App State changed to : Foreground"));
    EXPECT_EQ(Requests(AdFormat::AppOpen), 0u) << "nothing starts the first load";

    struct Case {
        const char* what;
        double age;  // seconds since the ad arrived
        AppState state;
        bool shown;
    } cases[] = {
        {"fresh, back in front", 60.0, AppState::Foreground, true},
        {"fresh, going away", 60.0, AppState::Background, false},
        {"older than four hours", game::AppOpenAds::AD_LIFETIME_SECONDS + 1.0, AppState::Foreground, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ads->appOpenAd = AppOpenAd();
        ASSERT_TRUE(ads->appOpenAd);
        const size_t requests = net().requests().size();
        ads->expireTime = engine.time.realTime - c.age + game::AppOpenAds::AD_LIFETIME_SECONDS;
        net().NotifyAppState(c.state);
        Frames(1);
        EXPECT_EQ(CardInFront(), c.shown);
        EXPECT_EQ(net().requests().size(), requests) << "no load started";
        if (c.shown) {
            // The same ad again, already used: nothing in front, nothing loaded, not ready.
            ASSERT_TRUE(net().CloseFullScreen(true));
            Frames(2);
            lines.clear();
            net().NotifyAppState(AppState::Foreground);
            Frames(1);
            EXPECT_TRUE(Logged("App State changed to : Foreground"));
            EXPECT_FALSE(CardInFront());
            EXPECT_TRUE(Logged("App open ad is not ready yet."));
            EXPECT_EQ(net().requests().size(), requests);
        }
        ads->appOpenAd->Destroy();
    }

    // Gone with its object: the notifications no longer reach it.
    engine.Destroy(&ads->object());
    Frames(1);
    lines.clear();
    net().NotifyAppState(AppState::Foreground);
    Frames(1);
    EXPECT_FALSE(Logged("App State changed to : Foreground"));
}

// The pulse runs from minScale at 0 to maxScale at pulseDuration and back at twice that,
// never outside the two; the object is removed after destroyTime of game time.
TEST(CloseImage, PulsesBetweenItsScalesAndIsRemovedAfterItsDelay) {
    game::CloseImage close;
    struct Point {
        double t;
        float scale;
    } points[] = {{0.0, 0.8f}, {1.0, 1.0f}, {2.0, 1.2f}, {3.0, 1.0f}, {4.0, 0.8f}, {6.0, 1.2f}, {9.0, 1.0f}};
    for (const Point& p : points) EXPECT_NEAR(close.ScaleAt(p.t), p.scale, 1e-5f) << p.t;
    close.pulseDuration = 0.0f;
    EXPECT_FLOAT_EQ(close.ScaleAt(1.0), close.maxScale) << "no pulse, and no division by zero";

    for (float timeScale : {1.0f, 0.5f}) {
        SCOPED_TRACE(timeScale);
        eng::Engine engine;
        eng::Log::SetEcho(false);
        eng::SceneObject& canvas = eng::UiFactory::CreateCanvas(engine, "Canvas")->object();
        eng::Image* image = eng::UiFactory::CreateImage(canvas, "Close", {0, 0}, {120, 120});
        auto* pulse = image->object().AddComponent<game::CloseImage>();
        pulse->image = image;
        pulse->destroyTime = 4.5f;
        const eng::Ref<eng::SceneObject> object(&image->object());
        engine.time.timeScale = timeScale;
        float low = 10.0f, high = 0.0f, atTwo = 0.0f;
        double removedAt = -1.0;
        for (int frame = 0; frame < 600 && removedAt < 0.0; ++frame) {
            engine.Frame(0.02f);
            if (!object) {
                removedAt = engine.time.time;
                break;
            }
            const float s = image->transform().localScale().x;
            EXPECT_FLOAT_EQ(image->transform().localScale().y, s);
            low = std::min(low, s);
            high = std::max(high, s);
            if (std::abs(engine.time.time - 2.0) < 0.011) atTwo = s;
        }
        EXPECT_GE(low, 0.8f - 1e-4f);
        EXPECT_LE(high, 1.2f + 1e-4f);
        EXPECT_LT(low, 0.81f) << "reaches its smallest scale";
        EXPECT_GT(high, 1.19f) << "reaches its largest scale";
        EXPECT_NEAR(atTwo, 1.2f, 0.01f);
        EXPECT_NEAR(removedAt, 4.5, 0.05) << "removed after destroyTime of game time";
        eng::Log::SetEcho(true);
    }

    // Without an image the pulse never holds up a frame and the removal still comes.
    eng::Engine engine;
    auto* bare = engine.CreateObject("Close")->AddComponent<game::CloseImage>();
    const eng::Ref<eng::SceneObject> object(&bare->object());
    for (int frame = 0; frame < 95; ++frame) engine.Frame(0.02f);
    EXPECT_TRUE(object) << "still there at 1.9 s";
    for (int frame = 0; frame < 10; ++frame) engine.Frame(0.02f);
    EXPECT_FALSE(object) << "gone after 2 s";
    EXPECT_EQ(engine.time.frameCount, 105);
}
