#include "game/ads/InterstitialAds.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/AdService.h"
#include "engine/services/Services.h"

namespace game {

void InterstitialAds::OnStart() {
    eng::Log::Info("Interstitial ads: the advertising SDK has finished initializing.");
}

void InterstitialAds::OnDestroy() {
    if (interstitialAd) interstitialAd->Destroy();
    interstitialAd.reset();
}

void InterstitialAds::ShowInterstitialAd() {
    if (interstitialAd && interstitialAd->CanShow()) {
        interstitialAd->Show();
        eng::Log::Info("Showing interstitial ad.");
        return;
    }
    if (!interstitialAd) LoadInterstitialAd();
    eng::Log::Error("Interstitial ad is not ready yet.");
}

void InterstitialAds::LoadInterstitialAd() {
    if (interstitialAd) {
        interstitialAd->Destroy();
        interstitialAd.reset();
    }
    eng::Log::Info("Loading the interstitial ad.");
    eng::Ref<InterstitialAds> self(this);
    eng::Advertising(engine()).LoadInterstitial(
        interstitialAdID, eng::AdRequest{},
        [self](std::shared_ptr<eng::FullScreenAd> ad, const eng::AdError* error) {
            InterstitialAds* a = self.Get();
            if (!a) {
                if (ad) ad->Destroy();
                return;
            }
            if (error || !ad) {
                eng::Log::Error("Interstitial ad failed to load an ad with error : " +
                                (error ? error->Describe() : std::string("no ad")));
                return;
            }
            eng::Log::Warning("Interstitial ad loaded with response : " + ad->GetResponseInfo().Describe());
            // The load that completes last is the one kept; the earlier ad is released.
            if (a->interstitialAd && a->interstitialAd != ad) a->interstitialAd->Destroy();
            a->interstitialAd = ad;
            ad->events.onPaid = [](const eng::AdValue& v) {
                eng::Log::Info("Interstitial ad paid " + std::to_string(v.valueMicros) + " " +
                               v.currencyCode + ".");
            };
            ad->events.onImpressionRecorded = [] {
                eng::Log::Info("Interstitial ad recorded an impression.");
            };
            ad->events.onClicked = [] { eng::Log::Info("Interstitial ad was clicked."); };
            ad->events.onFullScreenContentOpened = [] {
                eng::Log::Info("Interstitial ad full screen content opened.");
            };
            ad->events.onFullScreenContentClosed = [self] {
                if (InterstitialAds* b = self.Get()) b->LoadInterstitialAd();
                eng::Log::Info("Interstitial ad full screen content closed.");
            };
            ad->events.onFullScreenContentFailed = [self](const eng::AdError& e) {
                if (InterstitialAds* b = self.Get()) b->LoadInterstitialAd();
                eng::Log::Error("Interstitial ad failed to open full screen content with error : " +
                                e.Describe());
            };
        });
}

void InterstitialAds::LogResponseInfo() {
    if (interstitialAd) eng::Log::Info(interstitialAd->GetResponseInfo().Describe());
}

}  // namespace game
