/*
 * Shows the game's advertising and times it with a fuel clock that counts down real seconds of
 * driving. UpdateConsent starts a run; once the consent step reaches InitializeSDK and the network
 * reports success, Initialized loads the banners and full-screen units. From then on OnFrame
 * drives everything: with FuelGateOpen true, UpdateFuelingMessageCount moves adDisplayDuration and
 * ShouldShowInterstitialAd, called straight after it, acts on the phase that value falls in;
 * otherwise IdleStep clears the screens. A break stays at zero until PlayGame or RestartGame
 * rearms the two shouldRun flags and draws a new interval. Ad callbacks hold a Ref to the manager
 * rather than a bare pointer, as they can arrive after it is gone.
 */
#include "game/ads/AdManager.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/host/Telemetry.h"
#include "engine/services/AdService.h"
#include "engine/services/Services.h"
#include "engine/store/Store.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ads/FullScreenUnit.h"
#include "game/ads/GDPRManager.h"
#include "game/controls/SteeringWheel.h"
#include "game/driving/MainManager.h"
#include "game/shell/Loading.h"

namespace game {

eng::Ref<AdManager> AdManager::adManagerInstance;

namespace {

// The fuel clock moves by at most this much real time per frame, so that neither a long frame
// nor a resume from suspension can carry it across a phase of the break (s).
constexpr float MAX_FUEL_STEP = 0.25f;

// Accepts null and skips SetActive when the object's own flag already matches, so the per-frame
// callers below can state the wanted condition over and over without switching anything twice.
void Show(eng::SceneObject* o, bool on) {
    if (o && o->IsActiveSelf() != on) o->SetActive(on);
}

void SetText(eng::Text* t, const std::string& text) {
    if (t) t->text = text;
}

// The match is exact and case-sensitive; any other value of language, including an empty one,
// gives the English texts.
bool Turkish(const std::string& language) {
    return language == "Turkish";
}

// Rounds to the nearest whole number instead of cutting off: a fuel percentage of 66.7 is shown as
// "67".
std::string Whole(float v) {
    return std::to_string(eng::math::RoundToInt(v));
}

}  // namespace

eng::AdService& AdManager::ads() {
    return eng::Advertising(engine());
}

// Life ---------------------------------------------------------------------------------------------

void AdManager::OnCreate() {
    // The manager outlives scene loads, so returning to the scene that creates it builds a second
    // one. The newcomer destroys its own object and returns before it registers telemetry or
    // becomes the instance, which leaves its OnDestroy with nothing to undo.
    if (AdManager* other = adManagerInstance.Get(); other && other != this) {
        engine().Destroy(&object());
        return;
    }
    adManagerInstance = this;
    engine().KeepAcrossScenes(&object());

    eng::Ref<AdManager> self(this);
    telemetryId_ = engine().Module<eng::Telemetry>().AddProvider([self](nlohmann::json& line) {
        AdManager* m = self.Get();
        if (!m) return;
        nlohmann::json& out = line["ads"];
        out["fuelClock"] = m->adDisplayDuration;
        out["fuelPercent"] = m->fuelDisplayDuration;
        out["timeScale"] = m->engine().time.timeScale;
        out["adShown"] = m->shownAd;
        out["lastShown"] = static_cast<int>(m->lastShown);
        out["isInternet"] = m->isInternet;
        out["isInitialized"] = m->isInitialized;
        // The status flags start out true before a banner exists, so the pointer has to be checked
        // as well to report a banner that is really there.
        out["bannerTop"] = m->bannerTopStatus && m->bannerTop != nullptr;
        out["bannerBottom"] = m->bannerBottomStatus && m->bannerBottom != nullptr;
        out["advertPanel"] = m->advertPanel.Get() && m->advertPanel->IsActiveSelf();
        out["restartPanel"] = m->restartPanel.Get() && m->restartPanel->IsActiveSelf();
        out["adWatchCount"] = m->engine().store().GetInt("AdWatchCount");
        out["isLevelChangeSafe"] = m->isLevelChangeSafe;
    });
}

void AdManager::OnStart() {
    lastShown = LastShownAd::Intermediate;
}

void AdManager::OnDestroy() {
    // Releases the engine's time if the manager goes while an ad covers the scene; otherwise no
    // one would be left to clear the hold. A manager that holds nothing changes nothing here.
    HoldDrivingScene(false);
    if (telemetryId_ != 0) {
        // FindModule can come back empty, unlike the Module call in OnCreate whose result is used
        // directly, so the provider is removed only if telemetry is still there.
        if (auto* t = engine().FindModule<eng::Telemetry>()) t->RemoveProvider(telemetryId_);
        telemetryId_ = 0;
    }
    // Destroy comes before the reset because it needs the pointer; the reset then drops this
    // manager's share of the ad object.
    auto drop = [](auto& ad) {
        if (ad) ad->Destroy();
        ad.reset();
    };
    drop(bannerTop);
    drop(bannerBottom);
    drop(interstitialAd);
    drop(intermediateAd);
    drop(appOpenAd);
    drop(rewardedAd);
}

// Scans the chosen table for the first row whose productName equals ours exactly and copies its
// identifiers. With no match, or in test mode, the identifier fields keep the values they already
// had, which is why UpdateConsent can ignore the result.
bool AdManager::ApplyEditionTable() {
    if (testMode) return false;
    const std::vector<Edition>& table = tessaroGames ? tessaroEditions : corvaneEditions;
    for (const Edition& row : table) {
        if (row.productName != productName) continue;
        appID = row.appID;
        packageID = row.packageID;
        appOpenAdID = row.appOpenAdID;
        bannerTopAdID = row.bannerTopAdID;
        bannerBottomAdID = row.bannerBottomAdID;
        interstitialAdID = row.interstitialAdID;
        intermediateAdID = row.intermediateAdID;
        rewardedAdID = row.rewardedAdID;
        return true;
    }
    return false;
}

void AdManager::UpdateConsent() {
    // The first interval is not drawn at random: the starting clock itself counts as a full tank,
    // so with the default 180 s the gauge begins at 1 and reads one half at 90 s.
    fillDisplayDuration = adDisplayDuration;
    const std::string company = engine().application.companyName;
    ApplyEditionTable();
    eng::Log::Info(company + " and " + productName);
    // The house ads speak the stored language from the start, before the scene change refreshes it.
    ads().SetLanguage(engine().store().GetInt("Language") != 0 ? "Turkish" : "English");
    // Runs before any driving, so the countdown in UpdateFuelingMessageCount already caps the
    // clock at a corrected maxAdDelay.
    ValidateFuelIntervals();
    StartRoutine(InternetCheck());
    if (GDPRManager* consent = gdprManager.Get()) {
        consent->OnConsentInfoGDRP();
    } else {
        // Without the consent component the network would never start.
        eng::Log::Warning("AdManager: no consent component; starting the advertising SDK without it.");
        InitializeSDK();
    }
}

// Corrects the limits once per manager; later calls return at the flag, so changing minAdDelay or
// maxAdDelay after the first call skips these checks. The minimum is raised first because the
// maximum is compared with the corrected value: limits of 2 and 3 become 5 and 5.
void AdManager::ValidateFuelIntervals() {
    if (fuelIntervalsChecked_) return;
    fuelIntervalsChecked_ = true;
    // A minimum below 5 s would draw an interval that starts inside the break's own phases, and a
    // maximum below the minimum leaves no interval to draw.
    if (minAdDelay < MIN_FUEL_INTERVAL) {
        eng::Log::Warning("AdManager: minAdDelay " + std::to_string(minAdDelay) + " is below " +
                          std::to_string(MIN_FUEL_INTERVAL) + " s; using " +
                          std::to_string(MIN_FUEL_INTERVAL));
        minAdDelay = MIN_FUEL_INTERVAL;
    }
    if (maxAdDelay < minAdDelay) {
        eng::Log::Warning("AdManager: maxAdDelay " + std::to_string(maxAdDelay) + " is below minAdDelay " +
                          std::to_string(minAdDelay) + "; using " + std::to_string(minAdDelay));
        maxAdDelay = minAdDelay;
    }
    eng::Log::Info("AdManager: fuel breaks every " + std::to_string(minAdDelay) + " to " +
                   std::to_string(maxAdDelay) + " s of driving.");
}

void AdManager::UpdateLanguage() {
    language = engine().store().GetInt("Language") != 0 ? "Turkish" : "English";
    ads().SetLanguage(language);
}

// Loops for the life of the routine, checking first and waiting afterwards. The wait uses real
// time, since the break slows game time to a tenth and a full-screen ad holds it. isInternet can
// therefore lag behind the actual connection by up to one wait.
eng::Routine AdManager::InternetCheck() {
    for (;;) {
        if (engine().application.internetReachability() != eng::NetworkReachability::NotReachable) {
            isInternet = true;
            eng::Log::Info("Internet connection available.");
        } else {
            isInternet = false;
            eng::Log::Warning("No internet connection is available.");
        }
        co_await eng::WaitRealtime(INTERNET_CHECK_SECONDS);
    }
}

void AdManager::InitializeSDK() {
    // PlayGame calls this after each break. That retries a start that failed, because
    // isInitialized is set only on success; once the network runs, the call ends here.
    if (isInitialized) {
        eng::Log::Error("The advertising SDK has already been initialized.");
        return;
    }
    // Ad callbacks write fields that OnFrame reads without a lock, so events are moved to the main
    // thread before Initialize can raise the first one.
    ads().SetRaiseEventsOnMainThread(true);
    initializing_ = true;
    eng::Ref<AdManager> self(this);
    ads().Initialize([self](const eng::AdInitStatus* status) {
        if (AdManager* m = self.Get()) m->Initialized(status != nullptr);
    });
}

void AdManager::Initialized(bool ok) {
    if (!ok) {
        eng::Log::Error("Advertising SDK initialization failed.");
        return;
    }
    // Calls made before the first completion each restarted the start; only the first
    // completion loads, so the later ones cannot throw away ads that are already loaded.
    if (isInitialized) return;
    initializing_ = false;
    // Without a connection nothing is loaded, yet the start still counts as done. The two
    // alternating units are then requested by ShowAlternating when it finds neither ready, and the
    // banners by ReloadBannerView.
    if (isInternet) {
        LoadBannerTopAd();
        LoadBannerBottomAd();
        LoadInterstitialAd();
        LoadIntermediateAd();
        LoadAppOpenAd();
    }
    isInitialized = true;
    eng::Log::Info("Advertising SDK initialization complete.");
}

// Banners ----------------------------------------------------------------------------------------

void AdManager::AttachBannerEvents(eng::BannerAd& banner) {
    // The handler refers to the banner it is stored in, so the reference is meant to be used only
    // while that banner exists. These handlers just log; no pacing state depends on a banner
    // event.
    banner.onBannerLoaded = [&banner] {
        eng::Log::Warning("Banner view loaded an ad with response : " + banner.GetResponseInfo().Describe());
    };
    banner.onBannerLoadFailed = [](const eng::AdError& e) {
        eng::Log::Error("Banner view failed to load an ad with error : " + e.Describe());
    };
    banner.events.onPaid = [](const eng::AdValue& v) {
        eng::Log::Info("Banner view paid " + std::to_string(v.valueMicros) + " " + v.currencyCode + ".");
    };
    banner.events.onImpressionRecorded = [] { eng::Log::Info("Banner view recorded an impression."); };
    banner.events.onClicked = [] { eng::Log::Info("Banner view was clicked."); };
    banner.events.onFullScreenContentOpened = [] {
        eng::Log::Info("Banner view full screen content opened.");
    };
    banner.events.onFullScreenContentClosed = [] {
        eng::Log::Info("Banner view full screen content closed.");
    };
}

void AdManager::LoadBanner(bool top) {
    // A reference to the field, so the assignment below replaces the manager's own banner and not
    // a local copy. The old banner is destroyed first, so two never occupy the same position.
    std::shared_ptr<eng::BannerAd>& banner = top ? bannerTop : bannerBottom;
    if (banner) {
        banner->Destroy();
        banner.reset();
    }
    eng::Log::Info(top ? "Loading top banner ad." : "Loading bottom banner ad.");
    banner = ads().CreateBanner(top ? bannerTopAdID : bannerBottomAdID,
                                top ? eng::AdPosition::Top : eng::AdPosition::Bottom);
    if (banner) AttachBannerEvents(*banner);
    // ShowBanner accepts the empty field left behind when CreateBanner returns nothing.
    ShowBanner(top);
}

// Requests content for an existing banner; it does not call Show. While the matching hide flag is
// set, the banner is hidden right after the request, so it can load out of sight until
// DisplayBanner brings it up in a break. The flag works once: a second call without setting it
// again leaves visibility alone.
void AdManager::ShowBanner(bool top) {
    std::shared_ptr<eng::BannerAd>& banner = top ? bannerTop : bannerBottom;
    if (!banner) return;
    eng::AdRequest request;
    request.extras["collapsible"] = top ? "top" : "bottom";
    banner->LoadAd(request);
    bool& hide = top ? bannerTopHide : bannerBottomHide;
    if (hide) {
        hide = false;
        DisplayBanner(top ? "Banner Top Hide" : "Banner Bottom Hide");
    }
}

void AdManager::LoadBannerTopAd() {
    LoadBanner(true);
}
void AdManager::LoadBannerBottomAd() {
    LoadBanner(false);
}
void AdManager::ShowBannerTopAd() {
    ShowBanner(true);
}
void AdManager::ShowBannerBottomAd() {
    ShowBanner(false);
}

// Changes a banner only when its status flag differs from the request, which lets the break call
// this in each frame without repeated Show or Hide calls. The request strings must match exactly;
// an unknown one does nothing while there is a connection.
void AdManager::DisplayBanner(const std::string& bannerStatus) {
    auto show = [](std::shared_ptr<eng::BannerAd>& banner, bool& status, const char* line) {
        if (!banner || status) return;
        banner->Show();
        status = true;
        eng::Log::Info(line);
    };
    auto hide = [](std::shared_ptr<eng::BannerAd>& banner, bool& status, const char* line) {
        if (!banner || !status) return;
        banner->Hide();
        status = false;
        eng::Log::Info(line);
    };
    // Offline, the requested action is ignored and both banners are hidden, even if the caller
    // asked to show one.
    if (!isInternet) {
        hide(bannerTop, bannerTopStatus, "Hide top banner ad.");
        hide(bannerBottom, bannerBottomStatus, "Hide bottom banner ad.");
        return;
    }
    if (bannerStatus == "Banner Top Show") {
        show(bannerTop, bannerTopStatus, "Show top banner ad.");
    } else if (bannerStatus == "Banner Bottom Show") {
        show(bannerBottom, bannerBottomStatus, "Show bottom banner ad.");
    } else if (bannerStatus == "Banner Top Hide") {
        hide(bannerTop, bannerTopStatus, "Hide top banner ad.");
    } else if (bannerStatus == "Banner Bottom Hide") {
        hide(bannerBottom, bannerBottomStatus, "Hide bottom banner ad.");
    }
}

// The counter starts at 1 and is put back to 1, so each call raises it to 2 and reloads both
// banners. Putting it back to 0 would make every second call return without loading.
void AdManager::ReloadBannerView() {
    ++reloadedBanner;
    if (reloadedBanner < 2) return;
    bannerTopHide = bannerBottomHide = true;
    // Marks the banners as shown before they are replaced: the hide step inside ShowBanner skips a
    // banner whose status is false, and the new one would then stay visible.
    bannerTopStatus = bannerBottomStatus = true;
    LoadBannerTopAd();
    LoadBannerBottomAd();
    reloadedBanner = 1;
}

// Emptying the pointer matters as much as destroying the banner: ShowBanner and DisplayBanner test
// it, so later requests for this banner do nothing until LoadBanner creates another.
void AdManager::DestroyBanner(const std::string& bannerType) {
    if (bannerType == "topBanner" && bannerTop) {
        bannerTop->Destroy();
        bannerTop.reset();
        eng::Log::Info("Destroying top banner ad.");
    } else if (bannerType == "bottomBanner" && bannerBottom) {
        bannerBottom->Destroy();
        bannerBottom.reset();
        eng::Log::Info("Destroying bottom banner ad.");
    }
}

// Per-frame supervision --------------------------------------------------------------------------

void AdManager::OnFrame() {
    const std::string& scene = engine().scenes().activeSceneName();
    // Any scene other than these two counts as driving, so a new menu scene must be added here or
    // the fuel clock will look for its references there too.
    const bool driving = scene != "Start" && scene != "Garage";
    HoldDrivingScene(driving && !shownAd.empty());
    eng::SceneObject* panel = advertPanel.Get();
    // Recognises a break that was cut off, for example by a lost connection. In the first such
    // frame the advert panel is still active, so this is false and IdleStep hides the panel; in
    // the next frame the panel is gone while the sound is still paused, and the restart panel
    // appears. It must be computed before IdleStep changes the panel.
    const bool restartCondition =
        adDisplayDuration < 5.0f && (!panel || !panel->IsActiveSelf()) && engine().audioListener.paused;
    if (driving) {
        LookUpReferences();
        if (FuelGateOpen()) {
            UpdateFuelingMessageCount();
            ShouldShowInterstitialAd();
            return;
        }
    }
    IdleStep(restartCondition);
}

// A full-screen ad covers the driving scene as the phone's own ad screen covers the game: the
// car, its physics and every game-time clock stand still behind the card, while the fuel clock
// and the break's end, which count real time, run on. From the frame after the card went the
// scene runs at the pace it had before.
void AdManager::HoldDrivingScene(bool hold) {
    if (hold == holding_) return;
    holding_ = hold;
    engine().time.hold = hold;
}

// Fills only the references that are empty, so the tag searches stop once they succeed. As the
// manager outlives the scene, references to objects of the old scene have to be found again after
// a load. The page references come from MainManager, hence the early return without one.
void AdManager::LookUpReferences() {
    eng::Engine& e = engine();
    if (!mainManager.Get()) {
        if (eng::SceneObject* o = e.FindByTag("Manager")) mainManager = o->GetComponent<MainManager>();
    }
    if (!managerMission.Get()) managerMission = e.FindByTag("MissionManager");
    MainManager* m = mainManager.Get();
    if (!m) return;
    if (!loadingScreen.Get()) loadingScreen = m->darkPage.Get();
    if (!mainCanvas.Get()) mainCanvas = m->canvas.Get();
    if (!pauseScreen.Get()) pauseScreen = m->pausePanel.Get();
    if (!wheelScreen.Get()) wheelScreen = m->wheelContent.Get();
    if (!fuelingBar.Get()) fuelingBar = m->fuelShifter.Get();
}

// A page that has not been found counts as not closed, which keeps the clock still until
// LookUpReferences has all three. A mission closes the gate here only with tessaroGames set; in
// other editions UpdateFuelingMessageCount just stops the countdown, and a break already running
// goes on.
bool AdManager::FuelGateOpen() {
    auto closed = [](const eng::Ref<eng::SceneObject>& page) {
        const eng::SceneObject* o = page.Get();
        return o && !o->IsActiveSelf();
    };
    if (!closed(pauseScreen) || !closed(loadingScreen) || !closed(wheelScreen)) return false;
    if (!mainManager.Get() || !isInternet) return false;
    // The function is tested before it is called because calling an empty std::function throws.
    const bool onDuty = missionOnDuty && managerMission.Get() && missionOnDuty();
    return !(tessaroGames && onDuty);
}

// Runs in the menu scenes and whenever the gate is closed. It leaves the fuel clock, time scale
// and sound as they are, so an interrupted break picks up at the same clock value when the gate
// opens again.
void AdManager::IdleStep(bool restartCondition) {
    Show(fuelingMessage.Get() ? &fuelingMessage->object() : nullptr, false);
    Show(advertPanel.Get(), false);
    Show(restartPanel.Get(), restartCondition);
    SetText(rescueText.Get(),
            Turkish(language) ? "BAĞLANTI KESİLDİ, YENİDEN BAŞLATIN!" : "Connection lost, please restart!");
}

// The fuel break -----------------------------------------------------------------------------------

void AdManager::UpdateFuelingMessageCount() {
    const float u = std::min(engine().time.unscaledFrameTime, MAX_FUEL_STEP);
    float& d = adDisplayDuration;
    const eng::SceneObject* exit = exitButton.Get();
    const bool exitShown = exit && exit->IsActiveSelf();
    if (!exitShown && d >= 5.0f) {
        // Every edition: no break starts while a mission is under way.
        const bool onDuty = missionOnDuty && managerMission.Get() && missionOnDuty();
        if (onDuty) return;
        // The cap pulls a starting clock above maxAdDelay down to it: 180 with a maximum of 120
        // becomes 120 in one frame. As a step is at most 0.25, a clock at 5 lands no lower than
        // 4.75, inside the break's first phase.
        d = std::max(std::min(d - u, static_cast<float>(maxAdDelay)), 0.0f);
        if (eng::Image* gauge = fuelingBar.Get())
            gauge->fillAmount =
                fillDisplayDuration > 0.0f ? eng::math::Clamp01(d / fillDisplayDuration) : 0.0f;
        // The warning covers the last 5 s before the break, because 5 is where the break begins: a
        // clock of 9.0 shows "4".
        if (d < 10.0f) {
            if (eng::Text* t = fuelingMessage.Get()) {
                Show(&t->object(), true);
                t->text = (Turkish(language) ? "YAKIT BİTİYOR VE PANEL AÇILIYOR, LÜTFEN BEKLEYİNİZ! "
                                             : "Fuel is running out and panel opens, please wait! ") +
                          Whole(d - 5.0f);
            }
        }
    } else if (d > 0.0f && d < 5.0f) {
        // With MAX_FUEL_STEP the clock drops by at most 0.125 per frame here, so no frame can jump
        // over the phase between 3 and 2.
        d = eng::math::Clamp(d - u * 0.5f, 0.0f, 5.0f);
        // Reaches 100 percent at a clock of 2, exactly when the ad is due, and is clamped there: 5
        // gives 0, 3.5 gives 50 and 2 gives 100.
        fuelDisplayDuration = eng::math::Clamp((5.0f - d) / 3.0f * 100.0f, 0.0f, 100.0f);
        Show(advertPanel.Get(), true);
        Show(restartPanel.Get(), false);
        Show(fuelingMessage.Get() ? &fuelingMessage->object() : nullptr, false);
    }
}

// Turns the clock value into the break's three phases: above 3 up to 5 the game is slowed and the
// banners are shown, above 2 up to 3 the banners go away, and above 0 up to 2 the full-screen ad
// is shown. Outside these ranges it does nothing, so calling it through the whole drive is
// harmless.
void AdManager::ShouldShowInterstitialAd() {
    MainManager* m = mainManager.Get();
    if (!m || !mainCanvas.Get() || !fuelingBar.Get()) {
        eng::Log::Error("ShouldShowInterstitialAd: Required UI or Manager references are null.");
        return;
    }
    const float d = adDisplayDuration;
    const bool tr = Turkish(language);
    if (d > 3.0f && d <= 5.0f) {
        // The setup runs once per break; the flag stays false until PlayGame or RestartGame sets
        // it again. The controls are reset so that input held at this moment does not carry on
        // while the canvas is hidden.
        if (shouldRunAdPanel) {
            engine().time.timeScale = BREAK_TIME_SCALE;
            isLevelChangeSafe = false;
            engine().audioListener.paused = true;
            m->ResetControls();
            if (SteeringWheel* wheel = m->steeringWheel.Get()) wheel->ResetWheelAngle();
            m->brake = false;
            m->slowy = false;
            m->isOutOfFuel = true;
            Show(mainCanvas.Get(), false);
            Show(managerMission.Get(), false);
            if (eng::SceneObject* exit = exitButton.Get()) {
                // Only the image is switched off. The button's object becomes active in the last
                // phase, but its picture stays hidden until ShowResultInterstitial enables it.
                if (auto* image = exit->GetComponent<eng::Image>()) image->SetEnabled(false);
            }
            shouldRunAdPanel = false;
        }
        DisplayBanner("Banner Top Show");
        DisplayBanner("Banner Bottom Show");
        SetText(adLoadingText.Get(),
                (tr ? "YAKIT ALINIYOR, LÜTFEN BEKLEYİNİZ. " : "Getting Fuel, please wait. ") +
                    Whole(fuelDisplayDuration) + "%");
    } else if (d > 2.0f && d <= 3.0f) {
        DisplayBanner("Banner Top Hide");
        DisplayBanner("Banner Bottom Hide");
        SetText(adLoadingText.Get(),
                (tr ? "REKLAM YÜKLENİYOR, LÜTFEN BEKLEYİNİZ!. " : "Ad loading, please wait. ") +
                    Whole(fuelDisplayDuration) + "%");
    } else if (d > 0.0f && d <= 2.0f) {
        // Guards against asking for an ad and starting another result routine in each frame of
        // this phase.
        if (shouldRunAdShow) {
            ShowInterstitialAd();
            StartRoutine(ShowResultInterstitial());
            shouldRunAdShow = false;
        }
        Show(exitButton.Get(), true);
        SetText(adLoadingText.Get(),
                tr ? "REKLAM GÖSTERİLİYOR, LÜTFEN BEKLEYİNİZ!" : "AD IS BEING DISPLAYED, PLEASE WAIT!");
    }
}

// Ends the break a fixed time after the ad was requested, whether or not one could be shown. Real
// time is needed: at a time scale of 0.1, three game seconds would take thirty. The clock has then
// fallen from 2 to about 0.5, and setting it to zero stops the phase code from overwriting the
// final text.
eng::Routine AdManager::ShowResultInterstitial() {
    co_await eng::WaitRealtime(RESULT_WAIT_SECONDS);
    if (adDisplayDuration > 0.0f) adDisplayDuration = 0.0f;
    if (eng::SceneObject* exit = exitButton.Get()) {
        if (auto* image = exit->GetComponent<eng::Image>()) image->SetEnabled(true);
    }
    SetText(adLoadingText.Get(),
            Turkish(language) ? "YAKIT ALINDI, HAYIRLI YOLCULUKLAR!" : "Fuel was taken, happy travel!");
}

int AdManager::DrawFuelInterval() {
    ValidateFuelIntervals();
    // Equal limits leave the half-open range empty, so the fixed interval is returned without a
    // draw. With the defaults the result lies between 150 and 299.
    if (maxAdDelay <= minAdDelay) return minAdDelay;
    return engine().random.Range(minAdDelay, maxAdDelay);
}

void AdManager::EndBreak() {
    engine().time.timeScale = 1.0f;
    isLevelChangeSafe = false;
    engine().audioListener.paused = false;
    if (MainManager* m = mainManager.Get()) {
        m->brake = false;
        m->isOutOfFuel = false;
    }
    Show(advertPanel.Get(), false);
    Show(exitButton.Get(), false);
    if (eng::Image* gauge = fuelingBar.Get()) gauge->fillAmount = 1.0f;
}

// Leaves the break and continues in the same scene, so the canvas and mission object hidden at its
// start are brought back here. The drawn interval goes into both the clock and the tank size,
// which makes the gauge start full.
void AdManager::PlayGame() {
    EndBreak();
    Show(mainCanvas.Get(), true);
    Show(managerMission.Get(), true);
    InitializeSDK();
    ReloadBannerView();
    shouldRunAdShow = shouldRunAdPanel = true;
    const int n = DrawFuelInterval();
    adDisplayDuration = static_cast<float>(n);
    fillDisplayDuration = static_cast<float>(n);
}

// Leaves the break by loading the current scene again, so the hidden canvas is not restored here.
// The manager survives the load, which is why its flags and clock, and the engine's pace and
// sound, must be put back before LoadScene.
void AdManager::RestartGame() {
    EndBreak();
    DisplayBanner("Banner Top Hide");
    DisplayBanner("Banner Bottom Hide");
    shouldRunAdShow = shouldRunAdPanel = true;
    adDisplayDuration = static_cast<float>(DrawFuelInterval());
    Loading::LoadScene(engine().scenes().activeSceneName());
}

// Full-screen units ------------------------------------------------------------------------------

bool AdManager::Ready(const std::shared_ptr<eng::FullScreenAd>& ad) const {
    return ad && ad->CanShow();
}

void AdManager::ShowInterstitialAd() {
    ShowAlternating(false);
}

void AdManager::ShowIntermediateAd() {
    ShowAlternating(true);
}

// Alternates between the two units and falls back to the other when the preferred one is not
// ready. After an interstitial the intermediate ad is preferred, and the reverse. If the
// interstitial was missing and the intermediate ad stood in, lastShown records the latter, so the
// interstitial is preferred again next time.
void AdManager::ShowAlternating(bool alwaysPreferInterstitial) {
    const bool preferInterstitial =
        alwaysPreferInterstitial || lastShown == LastShownAd::None || lastShown == LastShownAd::Intermediate;
    std::shared_ptr<eng::FullScreenAd>& preferred = preferInterstitial ? interstitialAd : intermediateAd;
    std::shared_ptr<eng::FullScreenAd>& other = preferInterstitial ? intermediateAd : interstitialAd;
    const LastShownAd preferredKind =
        preferInterstitial ? LastShownAd::Interstitial : LastShownAd::Intermediate;
    const LastShownAd otherKind = preferInterstitial ? LastShownAd::Intermediate : LastShownAd::Interstitial;
    auto load = [this](bool interstitial) {
        if (interstitial) {
            LoadInterstitialAd();
        } else {
            LoadIntermediateAd();
        }
    };
    if (Ready(preferred)) {
        preferred->Show();
        lastShown = preferredKind;
        shownAd = preferInterstitial ? "interstitial" : "intermediate";
        eng::Log::Info(preferInterstitial ? "Showing interstitial ad." : "Showing intermediate ad.");
        return;
    }
    if (Ready(other)) {
        other->Show();
        lastShown = otherKind;
        shownAd = preferInterstitial ? "intermediate" : "interstitial";
        // Only the unit that was missing is requested here; the one now showing is loaded again by
        // its ended handler.
        load(preferInterstitial);
        eng::Log::Info(preferInterstitial ? "Interstitial ad loaded, showing intermediate ad instead."
                                          : "Intermediate ad loaded, showing interstitial ad instead.");
        return;
    }
    load(preferInterstitial);
    load(!preferInterstitial);
    eng::Log::Error(preferInterstitial ? "No ads ready to show. Interstitial and Intermediate ad loaded."
                                       : "No ads ready to show. Intermediate and InterstitialAd ad loaded.");
    // No ad opened, so no ended handler will come to set this flag; without this line a scene
    // change waiting on it would stay blocked.
    isLevelChangeSafe = true;
}

void AdManager::AttachFullScreenEvents(eng::FullScreenAd& ad, const std::string& name, bool pacing) {
    // name: "Interstitial ad", "Intermediate ad", "App open ad" or "Rewarded ad".
    LogFullScreenEvents(ad, name, "");
    eng::Ref<AdManager> self(this);
    // Pacing is set for the two alternating units alone: they block scene changes while open and
    // load their successor when they end. App-open and rewarded ads just clear shownAd, which also
    // releases the hold on the driving scene.
    if (pacing) {
        OnFullScreenOpened(ad, [self] {
            if (AdManager* m = self.Get()) m->isLevelChangeSafe = false;
        });
    }
    // The unit to reload is chosen by this exact text, so a changed name in LoadInterstitialAd
    // would make a finished interstitial reload the intermediate ad instead.
    const bool interstitial = name == "Interstitial ad";
    OnFullScreenEnded(ad, [self, pacing, interstitial] {
        AdManager* m = self.Get();
        if (!m) return;
        m->shownAd.clear();
        if (!pacing) return;
        if (interstitial) {
            m->LoadInterstitialAd();
        } else {
            m->LoadIntermediateAd();
        }
        m->isLevelChangeSafe = true;
    });
}

namespace {

// Keeps a newly loaded ad in its field. A load still in flight when another was started for the
// same unit completes too: the ad already held is destroyed first, so none is left unowned.
template <class T>
void Keep(std::shared_ptr<T>& field, const std::shared_ptr<T>& ad) {
    if (field && field != ad) field->Destroy();
    field = ad;
}

}  // namespace

void AdManager::LoadInterstitialAd() {
    LoadFullScreen<AdManager>(
        *this, &AdManager::interstitialAd,
        {false, interstitialAdID, "Interstitial ad", "Loading the interstitial ad."},
        [](AdManager& m, eng::FullScreenAd& ad) { m.AttachFullScreenEvents(ad, "Interstitial ad", true); });
}

void AdManager::LoadIntermediateAd() {
    LoadFullScreen<AdManager>(
        *this, &AdManager::intermediateAd,
        {false, intermediateAdID, "Intermediate ad", "Loading the intermediate ad."},
        [](AdManager& m, eng::FullScreenAd& ad) { m.AttachFullScreenEvents(ad, "Intermediate ad", true); });
}

void AdManager::LoadAppOpenAd() {
    LoadFullScreen<AdManager>(*this, &AdManager::appOpenAd,
                              {true, appOpenAdID, "App open ad", "Loading the App Open ad."},
                              [](AdManager& m, eng::FullScreenAd& ad) {
                                  m.AttachFullScreenEvents(ad, "App open ad", false);
                                  // The first app-open ad is shown as soon as it arrives, and
                                  // later loads are merely kept. The events are attached first so
                                  // that closing it clears shownAd. ShowAppOpenAd reads the
                                  // appOpenAd field, so the ad must already be stored there when
                                  // this runs.
                                  if (m.shouldOpenAdShow) {
                                      m.ShowAppOpenAd();
                                      m.shouldOpenAdShow = false;
                                  }
                              });
}

void AdManager::ShowAppOpenAd() {
    if (Ready(appOpenAd)) {
        appOpenAd->Show();
        shownAd = "app-open";
        eng::Log::Info("Showing app open ad.");
    } else {
        eng::Log::Error("App open ad is not ready yet.");
    }
}

// Rewarded -----------------------------------------------------------------------------------------

void AdManager::LoadRewardedAd() {
    if (rewardedAd) {
        rewardedAd->Destroy();
        rewardedAd.reset();
    }
    eng::Log::Info("Loading the rewarded ad.");
    eng::Ref<AdManager> self(this);
    ads().LoadRewarded(
        rewardedAdID, eng::AdRequest{},
        [self](std::shared_ptr<eng::RewardedAd> ad, const eng::AdError* error) {
            AdManager* m = self.Get();
            if (!m) {
                // With the manager gone nobody would own the late ad, so it is destroyed on
                // arrival.
                if (ad) ad->Destroy();
                return;
            }
            if (error || !ad) {
                eng::Log::Error("Rewarded ad failed to load an ad with error : " +
                                (error ? error->message : std::string("no ad")));
                return;
            }
            eng::Log::Warning("Rewarded ad loaded with response : " + ad->GetResponseInfo().Describe());
            Keep(m->rewardedAd, ad);
            eng::RewardedAd& r = *ad;
            m->AttachFullScreenEvents(r, "Rewarded ad", false);
            // Closing or failing to open ends the ad's use: it is dropped.
            std::weak_ptr<eng::RewardedAd> weak = ad;
            OnFullScreenEnded(r, [self, weak] {
                AdManager* mm = self.Get();
                auto held = weak.lock();
                // Drops the ad only if the field still holds this one; a newer load may have
                // replaced it. The local strong pointer keeps the object alive while its own
                // handler empties the field.
                if (mm && held && mm->rewardedAd == held) {
                    mm->rewardedAd->Destroy();
                    mm->rewardedAd.reset();
                }
            });
        });
}

// When no ad is ready this starts a load and returns. The ad is not shown on arrival, so the
// player has to ask again.
void AdManager::ShowRewardedAd() {
    if (rewardedAd && rewardedAd->CanShow()) {
        eng::Ref<AdManager> self(this);
        shownAd = "rewarded";
        rewardedAd->Show([self](const eng::AdReward& reward) {
            AdManager* m = self.Get();
            if (!m) return;
            // Paid from the reward callback and not on closing, so an ad that ends without that
            // callback pays nothing. The network's amount is only logged.
            m->GrantReward();
            eng::Log::Info("User Wins Award: " + std::to_string(reward.amount) + " " + reward.type + ".");
        });
        return;
    }
    eng::Log::Error("Rewarded ad is not ready yet. Attempting to reload.");
    LoadRewardedAd();
}

int AdManager::GrantReward() {
    // One durable transaction that reads the balance from the file itself: the reward lands on
    // what is stored now and is never lost to a balance the garage or the driving scene held.
    const eng::Store::IntChange change = engine().store().AddInt("CashMoney", REWARD_MONEY);
    // A failed write leaves rewardsGranted unchanged, so screens watching that counter do not
    // announce a payment that was not stored.
    if (!change.done) {
        eng::Log::Error("The reward of " + std::to_string(REWARD_MONEY) + " could not be stored.");
        return change.after;
    }
    ++rewardsGranted;
    return change.after;
}

}  // namespace game
