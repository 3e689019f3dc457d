#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class SceneObject;
}

namespace game {

class AdManager;

// The screen that offers rewarded ads for money: at most 10 a day, counted when an ad starts.
// The screen's buttons send one of three commands; five result panels tell the player what
// happened. The ad manager loads and shows the ad and pays the reward.
class RewardAds : public eng::Component {
  public:
    // 0 ad started, 1 daily limit used up, 2 views remain, 3 ad not ready, 4 no ad manager or
    // no internet.
    std::vector<eng::Ref<eng::SceneObject>> rewardedPanels;
    std::vector<eng::Ref<eng::SceneObject>> loadedRewarded;  // [0]: the waiting indicator
    eng::Ref<AdManager> adManager;
    std::vector<bool> statesRewarded = std::vector<bool>(PANEL_COUNT, false);
    int adWatchCount = 0;  // rewarded ads started today, 0..10
    int todayDate = 0;     // day of the month (1..31) of the last reset, kept under "Today"

    static constexpr int PANEL_COUNT = 5;
    static constexpr int DAILY_LIMIT = 10;
    static constexpr float PANEL_DELAY_SECONDS = 5.0f;  // game time
    // The full local date (YYYYMMDD) of the last reset: the day of the month alone cannot tell a
    // month later from the same day.
    static constexpr const char* DATE_KEY = "TodayFullDate";

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    // "Loaded Rewarded", "Show Rewarded" or "Check Panels"; any text runs the daily check.
    void ShowAndUpdatePanelAds(const std::string& whatSelected);
    void SetRewardePanelsActiveState();
    bool CanWatchMoreAds() const;
    int GetRemainingAdWatches() const;
    void ResetAdsForTesting();
    // Resets the day's count when the local date changed since the last reset.
    void DailyCheck();

  private:
    void FindAdManager();
    void Select(int panel);
    void ApplyLater();
    void ShowWaiting(bool on);
    bool AdInFront() const;
    void LoadCount();
    bool loaded_ = false;
    int todayKey_ = 0;  // the full date of the last reset, YYYYMMDD
};

}  // namespace game
