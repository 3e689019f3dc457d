/*
 * Applies the daily limit on rewarded ads and drives the panels that report the outcome. Each
 * command first runs the daily check, then may ask the ad manager to load or show, and finally
 * selects one panel. Selection and display are separate: Select only records the choice in
 * statesRewarded, and SetRewardePanelsActiveState applies it, at once or after a delay during
 * which the waiting indicator is on. The count and its date live in the store and are read once,
 * before their first use.
 */
#include "game/ads/RewardAds.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/AdService.h"
#include "engine/services/Calendar.h"
#include "engine/store/Store.h"
#include "game/ads/AdManager.h"

namespace game {

void RewardAds::FindAdManager() {
    if (adManager.Get()) return;
    if (eng::SceneObject* o = engine().FindByTag("AdManager")) adManager = o->GetComponent<AdManager>();
}

void RewardAds::OnCreate() {
    FindAdManager();
}

void RewardAds::OnStart() {
    LoadCount();
}

void RewardAds::LoadCount() {
    if (loaded_) return;
    // Set before the work, because DailyCheck below calls LoadCount again and would otherwise
    // recurse without end.
    loaded_ = true;
    eng::Store& store = engine().store();
    const eng::LocalDate today = engine().Module<eng::Calendar>().Today();
    adWatchCount = store.GetInt("AdWatchCount", 0);
    todayDate = store.GetInt("Today", today.day);
    todayKey_ = store.GetInt(DATE_KEY, 0);
    // With an empty store "Today" defaults to the current day, so this also holds on a first run.
    // If the store says 14 and today is the 15th, the key stays 0 and DailyCheck resets the count.
    if (todayKey_ == 0 && todayDate == today.day) {
        // A store from before the full date was kept: the same day of the month counts as today.
        todayKey_ = today.Key();
        store.SetInt(DATE_KEY, todayKey_);
    }
    DailyCheck();
}

void RewardAds::OnFrame() {
    FindAdManager();
}

void RewardAds::DailyCheck() {
    // Lets a command that arrives before OnStart work with the stored count instead of 0.
    LoadCount();
    const eng::LocalDate today = engine().Module<eng::Calendar>().Today();
    // Tests for a different date, not a later one, so setting the clock back also resets the
    // count.
    if (today.Key() == todayKey_) return;
    adWatchCount = 0;
    todayDate = today.day;
    todayKey_ = today.Key();
    eng::Store& store = engine().store();
    store.Transaction([&] {
        store.SetInt("AdWatchCount", adWatchCount);
        store.SetInt("Today", todayDate);
        store.SetInt(DATE_KEY, todayKey_);
    });
    store.Save();
    eng::Log::Info("Daily ad limit has been reset!");
}

bool RewardAds::AdInFront() const {
    const AdManager* m = adManager.Get();
    return m && m->shownAd == "rewarded";
}

void RewardAds::ShowAndUpdatePanelAds(const std::string& whatSelected) {
    DailyCheck();
    AdManager* m = adManager.Get();
    if (whatSelected == "Loaded Rewarded") {
        if (!m || !m->isInternet || adWatchCount > DAILY_LIMIT - 1 || AdInFront()) return;
        // A held ad that can no longer be shown (already used) must not keep a fresh one away.
        if (!m->rewardedAd || !m->rewardedAd->CanShow()) m->LoadRewardedAd();
    } else if (whatSelected == "Show Rewarded") {
        if (!m || !m->isInternet) {
            Select(4);
            SetRewardePanelsActiveState();
            return;
        }
        // A second tap while the ad is already in front is the same view.
        if (AdInFront()) return;
        // With 9 ads counted the tenth may still start; at 10 the else branch selects panel 1.
        if (m->rewardedAd && m->rewardedAd->CanShow() && adWatchCount <= DAILY_LIMIT - 1) {
            m->ShowRewardedAd();
            ShowWaiting(true);
            ++adWatchCount;
            eng::Store& store = engine().store();
            store.SetInt("AdWatchCount", adWatchCount);
            // Saved as the ad starts, so leaving the game during the ad does not give the view
            // back.
            store.Save();
            Select(0);
            ApplyLater();
        } else {
            Select(adWatchCount > DAILY_LIMIT - 1 ? 1 : 3);
            SetRewardePanelsActiveState();
        }
    } else if (whatSelected == "Check Panels") {
        if (adWatchCount > DAILY_LIMIT - 1) {
            Select(1);
            SetRewardePanelsActiveState();
        } else {
            ShowWaiting(true);
            Select(2);
            ApplyLater();
        }
    }
}

void RewardAds::Select(int panel) {
    // Clears every flag first, so exactly one panel is selected; panel must be 0 to 4.
    statesRewarded.assign(PANEL_COUNT, false);
    statesRewarded[static_cast<size_t>(panel)] = true;
}

void RewardAds::ApplyLater() {
    // The states are read when the delay ends, so a selection made in the meantime is the one
    // shown.
    Invoke([this] { SetRewardePanelsActiveState(); }, PANEL_DELAY_SECONDS);
}

void RewardAds::ShowWaiting(bool on) {
    if (loadedRewarded.empty()) return;
    if (eng::SceneObject* w = loadedRewarded[0].Get()) w->SetActive(on);
}

void RewardAds::SetRewardePanelsActiveState() {
    for (size_t i = 0; i < rewardedPanels.size(); ++i) {
        // Panels beyond the five states are switched off.
        if (eng::SceneObject* p = rewardedPanels[i].Get())
            p->SetActive(i < statesRewarded.size() && statesRewarded[i]);
    }
    ShowWaiting(false);
}

bool RewardAds::CanWatchMoreAds() const {
    return adWatchCount < DAILY_LIMIT;
}

int RewardAds::GetRemainingAdWatches() const {
    return DAILY_LIMIT - adWatchCount;
}

void RewardAds::ResetAdsForTesting() {
    adWatchCount = 0;
    engine().store().SetInt("AdWatchCount", 0);
    eng::Log::Info("Ad limits reset for testing! Remaining views: " +
                   std::to_string(GetRemainingAdWatches()));
}

}  // namespace game
