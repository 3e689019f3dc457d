#include "game/ads/AppOpenAds.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/AdService.h"
#include "engine/services/Services.h"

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
    if (listener_ != 0) eng::Advertising(engine()).RemoveAppStateListener(listener_);
    listener_ = 0;
    if (appOpenAd) appOpenAd->Destroy();
    appOpenAd.reset();
}

bool AppOpenAds::Fresh() const {
    return engine().time.realTime < expireTime;
}

void AppOpenAds::LoadAppOpenAd() {
    if (appOpenAd) {
        appOpenAd->Destroy();
        appOpenAd.reset();
    }
    eng::Log::Info("Loading app open ad.");
    eng::Ref<AppOpenAds> self(this);
    eng::Advertising(engine()).LoadAppOpen(
        appOpenAdID, eng::AdRequest{},
        [self](std::shared_ptr<eng::FullScreenAd> ad, const eng::AdError* error) {
            AppOpenAds* a = self.Get();
            if (!a) {
                if (ad) ad->Destroy();
                return;
            }
            if (error || !ad) {
                eng::Log::Error("App open ad failed to load an ad with error : " +
                                (error ? error->Describe() : std::string("no ad")));
                return;
            }
            eng::Log::Info("App open ad loaded with response : " + ad->GetResponseInfo().Describe());
            if (a->appOpenAd && a->appOpenAd != ad) a->appOpenAd->Destroy();
            a->appOpenAd = ad;
            a->expireTime = a->engine().time.realTime + AD_LIFETIME_SECONDS;
            ad->events.onPaid = [](const eng::AdValue& v) {
                eng::Log::Info("App open ad paid " + std::to_string(v.valueMicros) + " " + v.currencyCode +
                               ".");
            };
            ad->events.onImpressionRecorded = [] { eng::Log::Info("App open ad recorded an impression."); };
            ad->events.onClicked = [] { eng::Log::Info("App open ad was clicked."); };
            ad->events.onFullScreenContentOpened = [] {
                eng::Log::Info("App open ad full screen content opened.");
            };
            ad->events.onFullScreenContentClosed = [] {
                eng::Log::Info("App open ad full screen content closed.");
            };
            ad->events.onFullScreenContentFailed = [](const eng::AdError& e) {
                eng::Log::Error("App open ad failed to open full screen content with error : " +
                                e.Describe());
            };
            if (a->shouldAdShow) {
                a->ShowAppOpenAd();
                a->shouldAdShow = false;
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
