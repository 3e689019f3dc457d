#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class AdService;
class BannerAd;
class FullScreenAd;
class Image;
class RewardedAd;
class SceneObject;
class Text;
struct AdError;
struct AdReward;
}  // namespace eng

namespace game {

class GDPRManager;
class MainManager;

// The one component through which the game shows advertising. Created in the start scene, it
// survives every scene load and owns every ad object: two banners, two full-screen units of the
// interstitial format (the interstitial and the intermediate ad), a rewarded ad and an app-open
// ad. It picks the running edition's identifiers from the edition table, starts the ad network
// after the consent step, checks reachability every 30 s, shows and hides the banners on request,
// and runs the fuel break in the driving scene: at random intervals the car runs out of fuel, the
// game slows to a tenth, a refuelling panel counts up and a full-screen ad is shown.
// Found by the tag "AdManager".
class AdManager : public eng::Component {
  public:
    enum class LastShownAd { None = 0, Interstitial = 1, Intermediate = 2 };

    // One edition of the game and its advertising identifiers.
    struct Edition {
        std::string productName;
        std::string appID, packageID;
        std::string appOpenAdID, bannerTopAdID, bannerBottomAdID, interstitialAdID, intermediateAdID,
            rewardedAdID;
    };

    eng::Ref<MainManager> mainManager;
    // Set while an edition's missions hold back the fuel break: reports whether a mission screen
    // is up (the mission manager's OnDuty). Absent counts as not on duty.
    std::function<bool()> missionOnDuty;
    static eng::Ref<AdManager> adManagerInstance;
    bool tessaroGames = false;  // account flag: the edition table part, missions hold the break
    bool testMode = false;      // the edition table is skipped and consent runs with debug settings
    std::string appOpenAdID, bannerTopAdID, bannerBottomAdID, interstitialAdID, intermediateAdID,
        rewardedAdID;
    std::shared_ptr<eng::FullScreenAd> appOpenAd;
    std::shared_ptr<eng::BannerAd> bannerTop, bannerBottom;
    std::shared_ptr<eng::FullScreenAd> interstitialAd, intermediateAd;
    std::shared_ptr<eng::RewardedAd> rewardedAd;
    bool isInitialized = false;
    int reloadedBanner = 1;
    LastShownAd lastShown = LastShownAd::Intermediate;
    bool bannerTopHide = true, bannerBottomHide = true;
    bool bannerTopStatus = true, bannerBottomStatus = true;  // whether each banner is shown
    bool isLevelChangeSafe = false;  // no full-screen ad in front: a scene change may proceed
    std::string productName = "Sideslip";
    // The advertising test device of test mode: 32 hexadecimal digits, from the configuration.
    std::string deviceID;
    eng::Ref<GDPRManager> gdprManager;
    bool isInternet = true;
    eng::Ref<eng::Text> rescueText, fuelingMessage, adLoadingText;
    eng::Ref<eng::SceneObject> advertPanel, restartPanel, canvasPanel, exitButton;
    int minAdDelay = 150, maxAdDelay = 300;  // seconds of driving between fuel breaks, [min, max)
    float adDisplayDuration = 180.0f;        // s: the fuel clock, and the clock of the break itself
    float fuelDisplayDuration = 100.0f;      // refuelling progress, 0..100 percent
    float fillDisplayDuration = 180.0f;      // s: the interval that counts as a full tank
    eng::Ref<eng::SceneObject> loadingScreen, wheelScreen, pauseScreen, mainCanvas, managerMission;
    std::string language = "English";
    std::string appID, packageID;
    eng::Ref<eng::Image> fuelingBar;
    bool shouldRunAdShow = true, shouldRunAdPanel = true, shouldOpenAdShow = true;

    // The edition table: its two account parts, chosen by tessaroGames.
    std::vector<Edition> corvaneEditions, tessaroEditions;

    static constexpr float INTERNET_CHECK_SECONDS = 30.0f;  // real time
    static constexpr float RESULT_WAIT_SECONDS = 3.0f;      // real time, end of a break
    static constexpr float BREAK_TIME_SCALE = 0.1f;
    static constexpr int MIN_FUEL_INTERVAL = 5;  // a shorter interval would start inside a break

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

    // Start of a run: the edition table, the reachability check, then the consent step, which
    // ends in InitializeSDK.
    void UpdateConsent();
    // language from the stored "Language": non-zero "Turkish", else "English".
    void UpdateLanguage();
    void InitializeSDK();
    // "Banner Top Show", "Banner Bottom Show", "Banner Top Hide", "Banner Bottom Hide".
    void DisplayBanner(const std::string& bannerStatus);
    void LoadBannerTopAd();
    void LoadBannerBottomAd();
    void ShowBannerTopAd();
    void ShowBannerBottomAd();
    void ReloadBannerView();
    // "topBanner" or "bottomBanner".
    void DestroyBanner(const std::string& bannerType);

    // Full-screen pacing (the fuel break).
    void UpdateFuelingMessageCount();
    void ShouldShowInterstitialAd();
    void ShowInterstitialAd();
    void ShowIntermediateAd();
    void LoadInterstitialAd();
    void LoadIntermediateAd();
    void LoadAppOpenAd();
    void ShowAppOpenAd();
    void PlayGame();
    void RestartGame();

    // Rewarded ads.
    void LoadRewardedAd();
    void ShowRewardedAd();
    // The reward of one earned rewarded ad, whatever amount the network reports.
    static constexpr int REWARD_MONEY = 7500;
    // Adds REWARD_MONEY to "CashMoney" in one store transaction; returns the new balance.
    int GrantReward();
    // Rewards paid in this run; screens that show the balance re-read it when this changes.
    int rewardsGranted = 0;

    // Applies the chosen part of the edition table to the eight identifier fields; false when no
    // row matches (or in test mode).
    bool ApplyEditionTable();
    // A fuel interval drawn from [minAdDelay, maxAdDelay).
    int DrawFuelInterval();
    // Whether the fuel break may run this frame (driving scene, pages closed, internet, no mission).
    bool FuelGateOpen();
    // Which ad is in front of the player, for telemetry: "", "interstitial", "intermediate",
    // "app-open" or "rewarded".
    std::string shownAd;

  private:
    eng::Routine InternetCheck();
    eng::Routine ShowResultInterstitial();
    void LookUpReferences();
    void HoldDrivingScene(bool hold);
    // What both ways out of a break do first: full pace and sound, the car's flags cleared,
    // the advert panel and its exit button gone, a full tank on the gauge.
    void EndBreak();
    void IdleStep(bool restartCondition);
    void LoadBanner(bool top);
    void ShowBanner(bool top);
    void AttachBannerEvents(eng::BannerAd& banner);
    void AttachFullScreenEvents(eng::FullScreenAd& ad, const std::string& name, bool pacing);
    bool Ready(const std::shared_ptr<eng::FullScreenAd>& ad) const;
    void ShowAlternating(bool alwaysPreferInterstitial);
    void ValidateFuelIntervals();
    void Initialized(bool ok);
    eng::AdService& ads();

    bool initializing_ = false;
    int telemetryId_ = 0;
    bool fuelIntervalsChecked_ = false;
    bool holding_ = false;  // this manager holds the engine's scaled time
};

}  // namespace game
