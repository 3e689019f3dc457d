/*
 * Holds a scene change back while a full-screen ad is up, and passes banner requests on.
 * BeginLeaving starts the ad and WaitForAd then polls isLevelChangeSafe on the shared ad manager.
 * SceneLoadStarted must clear that flag after each change, or the next wait would end at once.
 */
#include "game/ads/SceneAds.h"

#include "engine/core/Engine.h"
#include "game/ads/AdManager.h"

namespace game::SceneAds {

namespace {
constexpr float WAIT_LIMIT = 10.0f;  // counted at twice the frame time: 5 s
constexpr float AFTER_AD_SECONDS = 1.0f;
constexpr float FUEL_CLOCK_AFTER_SCENE_CHANGE = 180.0f;
}  // namespace

bool BeginLeaving(AdManager* ads) {
    if (!ads || !ads->isInternet) return false;
    ads->InitializeSDK();
    ads->ShowInterstitialAd();
    ads->adDisplayDuration = FUEL_CLOCK_AFTER_SCENE_CHANGE;
    return true;
}

eng::Routine WaitForAd(eng::Ref<AdManager> ads, std::function<void()> change) {
    float counter = 0.0f;
    for (;;) {
        // Looked up again on every pass, since the manager can go away between frames; that ends
        // the wait too.
        AdManager* m = ads.Get();
        if (!m || m->isLevelChangeSafe || counter >= WAIT_LIMIT) break;
        eng::Engine* e = eng::Engine::Current();
        // At 60 frames per second each pass adds 1/30, so 300 passes reach WAIT_LIMIT.
        counter += 2.0f * (e ? e->time.frameTime : 0.0f);
        co_await eng::NextFrame();
    }
    co_await eng::Wait(AFTER_AD_SECONDS);
    if (change) change();
}

void SceneLoadStarted(AdManager* ads) {
    if (ads) ads->isLevelChangeSafe = false;
}

void DisplayBanner(AdManager* ads, const std::string& bannerStatus) {
    if (!ads) return;
    if (bannerStatus == "Banner Ad Show") {
        ads->DisplayBanner("Banner Top Show");
        ads->DisplayBanner("Banner Bottom Show");
    } else if (bannerStatus == "Banner Ad Hide") {
        ads->DisplayBanner("Banner Top Hide");
        ads->DisplayBanner("Banner Bottom Hide");
    } else {
        ads->DisplayBanner(bannerStatus);
    }
}

}  // namespace game::SceneAds
