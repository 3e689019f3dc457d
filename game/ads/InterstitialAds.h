#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace eng {
class FullScreenAd;
}

namespace game {

// A self-contained interstitial holder with one show operation; it assumes the ad manager
// started the network. The first call only loads; a later call shows.
class InterstitialAds : public eng::Component {
  public:
    std::string interstitialAdID;
    std::shared_ptr<eng::FullScreenAd> interstitialAd;

    void OnStart() override;
    void OnDestroy() override;
    void ShowInterstitialAd();
    void LogResponseInfo();

  private:
    void LoadInterstitialAd();
};

}  // namespace game
