/*
 * Loads an interstitial ad on demand, shows it on a later request and replaces it once it has been
 * used. A show request with an empty field starts a load, and the ad's end starts the next one, so
 * the cycle then runs by itself. A failed load leaves the field empty, which makes the next show
 * request try again.
 */
#include "game/ads/InterstitialAds.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/AdService.h"
#include "engine/services/Services.h"
#include "game/ads/FullScreenUnit.h"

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
    LoadFullScreen<InterstitialAds>(
        *this, &InterstitialAds::interstitialAd,
        {false, interstitialAdID, "Interstitial ad", "Loading the interstitial ad."},
        [](InterstitialAds& a, eng::FullScreenAd& ad) {
            // Must come before OnFullScreenEnded: it assigns the closed and failed handlers
            // outright and would wipe out the reload attached there.
            LogFullScreenEvents(ad, "Interstitial ad", ".");
            eng::Ref<InterstitialAds> self(&a);
            // A used ad cannot be shown again: the next one is loaded.
            OnFullScreenEnded(ad, [self] {
                if (InterstitialAds* b = self.Get()) b->LoadInterstitialAd();
            });
        });
}

void InterstitialAds::LogResponseInfo() {
    if (interstitialAd) eng::Log::Info(interstitialAd->GetResponseInfo().Describe());
}

}  // namespace game
