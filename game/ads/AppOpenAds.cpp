/*
 * Keeps one app-open ad and offers it when the application returns to the foreground. The listener
 * added on creation passes each state change to the component, which shows a held ad only while
 * its lifetime lasts. Loading goes through the shared full-screen loader, whose arrival callback
 * sets the deadline that the freshness test reads. On destruction the listener goes first, then
 * the ad.
 */
#include "game/ads/AppOpenAds.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/AdService.h"
#include "engine/services/Services.h"
#include "game/ads/FullScreenUnit.h"

namespace game {

void AppOpenAds::OnCreate() {
    eng::Ref<AppOpenAds> self(this);
    listener_ = eng::Advertising(engine()).AddAppStateListener([self](eng::AppState state) {
        if (AppOpenAds* a = self.Get()) a->OnAppStateChanged(state);
    });
}

void AppOpenAds::OnStart() {
    eng::Log::Info("App open ads: the advertising SDK has finished initializing.");
}

void AppOpenAds::OnDestroy() {
    // Zero means no listener is registered, so a repeated call removes nothing twice.
    if (listener_ != 0) eng::Advertising(engine()).RemoveAppStateListener(listener_);
    listener_ = 0;
    if (appOpenAd) appOpenAd->Destroy();
    appOpenAd.reset();
}

bool AppOpenAds::Fresh() const {
    return engine().time.realTime < expireTime;
}

void AppOpenAds::LoadAppOpenAd() {
    LoadFullScreen<AppOpenAds>(*this, &AppOpenAds::appOpenAd,
                               {true, appOpenAdID, "App open ad", "Loading app open ad.", false},
                               [](AppOpenAds& a, eng::FullScreenAd& ad) {
                                   // Must precede the show below, which tests Fresh(). An ad
                                   // arriving at real time 100 s can be shown before 14500 s (100
                                   // + 4 * 3600).
                                   a.expireTime = a.engine().time.realTime + AD_LIFETIME_SECONDS;
                                   LogFullScreenEvents(ad, "App open ad", ".");
                                   // With the flag set, an ad is shown as it arrives; clearing it
                                   // leaves later arrivals to wait for a foreground change.
                                   if (a.shouldAdShow) {
                                       a.ShowAppOpenAd();
                                       a.shouldAdShow = false;
                                   }
                               });
}

void AppOpenAds::ShowAppOpenAd() {
    if (appOpenAd && appOpenAd->CanShow() && Fresh()) {
        appOpenAd->Show();
        eng::Log::Info("Showing app open ad.");
        return;
    }
    if (!appOpenAd) LoadAppOpenAd();
    eng::Log::Error("App open ad is not ready yet.");
}

void AppOpenAds::OnAppStateChanged(eng::AppState state) {
    eng::Log::Info(std::string("App State changed to : ") + eng::AppStateName(state));
    if (state == eng::AppState::Foreground && appOpenAd && Fresh()) ShowAppOpenAd();
}

void AppOpenAds::LogResponseInfo() {
    if (appOpenAd) eng::Log::Info(appOpenAd->GetResponseInfo().Describe());
}

}  // namespace game
