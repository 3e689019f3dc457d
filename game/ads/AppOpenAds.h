#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace eng {
class FullScreenAd;
enum class AppState;
}  // namespace eng

namespace game {

// A self-contained app-open ad holder that reacts to the game coming back to the foreground. It
// assumes the ad manager started the network. Nothing starts its first load: showing is reached
// only from the foreground notification with an ad already held, so in the game it only logs
// the application's state changes.
class AppOpenAds : public eng::Component {
  public:
    std::string appOpenAdID;
    std::shared_ptr<eng::FullScreenAd> appOpenAd;
    double expireTime = 0.0;  // real time (s) before which the held ad may be shown
    bool shouldAdShow = true;

    static constexpr double AD_LIFETIME_SECONDS = 4.0 * 3600.0;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    void OnAppStateChanged(eng::AppState state);
    void LogResponseInfo();

  private:
    void LoadAppOpenAd();
    void ShowAppOpenAd();
    bool Fresh() const;
    int listener_ = 0;
};

}  // namespace game
