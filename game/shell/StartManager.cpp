/*
 * Takes the player from launch to a scene load: a timed progress bar, the language choice, a
 * first-run write to the store, the main menu and the hand-over to Loading. OnCreate reads the
 * store and the screen, and OnStart applies what it read. OnFrame then fills the bar and swaps the
 * loading panel for the language panel. From there LoadingOpen reaches the menu through
 * LoadingClose, and LoadedLevel reaches the scene load through ChangeLevel, each after a 3 second
 * Invoke.
 */
#include "game/shell/StartManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/store/Store.h"
#include "engine/ui/Text.h"
#include "game/ads/AdManager.h"
#include "game/shell/GameSettings.h"
#include "game/shell/Loading.h"

namespace game {

void StartManager::OnCreate() {
    eng::Engine& e = engine();
    screenDPI = e.screen.dpi;
    e.application.targetFrameRate = 60;
    shouldRunLoading = true;
    shouldLoadDefaults = false;
    language = e.store().GetInt("Language") != 0 ? "Turkish" : "English";
    // 0 means the defaults are still to be written; WriteFirstRunDefaults stores 1 under the same
    // key.
    shouldLoadDefaults = e.store().GetInt("ShouldLoadDefaults") == 0;
    if (eng::SceneObject* o = e.FindByTag("AdManager")) adManager = o->GetComponent<AdManager>();
}

float StartManager::DpiScaleFactor(float dpi) {
    if (!std::isfinite(dpi) || dpi <= 0.0f) {
        targetDPI = lowScreenDPI;
        return 1.0f;
    }
    if (dpi <= 280.0f) {
        targetDPI = lowScreenDPI;
    } else if (dpi <= 350.0f) {
        targetDPI = midScreenDPI;
    } else {
        targetDPI = highScreenDPI;
    }
    // The clamp keeps the scale from going above 1: 160 DPI gives 200 / 160 = 1.25, cut to 1,
    // while 400 DPI gives 350 / 400 = 0.875.
    return eng::math::Clamp(targetDPI / dpi, 0.2f, 1.0f);
}

void StartManager::OnStart() {
    eng::Engine& e = engine();
    if (!e.application.isEditor) {
        e.screen.renderScale = DpiScaleFactor(screenDPI);
        e.screen.orientation = eng::ScreenOrientation::LandscapeLeft;
        e.screen.autorotateToLandscapeLeft = true;
        e.screen.autorotateToLandscapeRight = true;
        e.screen.autorotateToPortrait = false;
        e.screen.autorotateToPortraitUpsideDown = false;
        eng::Log::SetEnabled(false);
    }
    ApplyLanguage(language);
    if (AdManager* ads = adManager.Get()) {
        ads->UpdateConsent();
        eng::Log::Info("AdManager ID is transferred and checks are performed.");
    }
}

void StartManager::ApplyLanguage(const std::string& which) {
    const std::vector<std::string>* texts = nullptr;
    if (which == "English") texts = &languageEnglish;
    if (which == "Turkish") texts = &languageTurkish;
    if (!texts) return;
    // Taking the shortest of the three lists keeps the index valid and makes both languages cover
    // the same labels: 10 labels with 10 English and 8 Turkish texts translate the first 8 in
    // either language.
    size_t n = std::min({languageText.size(), languageEnglish.size(), languageTurkish.size()});
    if (languageText.size() != languageEnglish.size() || languageText.size() != languageTurkish.size()) {
        eng::Log::Warning("Start scene label lists differ in length; only the first " + std::to_string(n) +
                          " labels are translated");
    }
    for (size_t k = 0; k < n; ++k) {
        if (eng::Text* t = languageText[k].Get()) t->text = (*texts)[k];
    }
}

void StartManager::OnFrame() {
    if (!shouldRunLoading) return;
    if (adTimer < 100.0f) {
        // 20 points a second fill the bar in 5 seconds whatever the frame rate, and the cap keeps
        // a long frame from showing more than 100.
        adTimer = std::min(adTimer + 20.0f * engine().time.frameTime, 100.0f);
        if (eng::Text* t = loadingText.Get())
            t->text = "Loading %" + std::to_string(eng::math::RoundToInt(adTimer));
    }
    if (adTimer >= 100.0f) {
        if (auto* p = loadingPanel.Get()) p->SetActive(false);
        if (auto* p = languagePanel.Get()) p->SetActive(true);
        shouldRunLoading = false;
        // LoadingOpen and LoadedLevel show the same panel again without setting the text, so the
        // percentage is replaced here.
        if (eng::Text* t = loadingText.Get()) t->text = "Loading, Please wait!";
        eng::Log::Info("Ads Loaded and Manager Complete. Game Ready.");
    }
}

void StartManager::LoadedLanguage(const std::string& chosen) {
    // The same coding that OnCreate reads back: 0 for English, 1 for Turkish.
    engine().store().SetInt("Language", chosen == "English" ? 0 : 1);
    language = chosen == "English" ? "English" : "Turkish";
    ApplyLanguage(chosen);
}

void StartManager::LoadingOpen() {
    if (auto* p = loadingPanel.Get()) p->SetActive(true);
    if (auto* p = languagePanel.Get()) p->SetActive(false);
    WriteFirstRunDefaults();
    Invoke([this] { LoadingClose(); }, 3.0f);
}

void StartManager::WriteFirstRunDefaults() {
    if (!shouldLoadDefaults) return;
    eng::Engine& e = engine();
    eng::Store& s = e.store();
    // One transaction: a crash part-way can neither lose the bonus nor leave it half-written,
    // and clearing the flag here keeps a second visit to this step from paying it twice.
    s.Transaction([&] {
        for (const GameSettings::Setting& setting : GameSettings::Settings()) {
            if (setting.storedAsInt)
                s.SetInt(setting.key, static_cast<int>(setting.firstRun));
            else
                s.SetFloat(setting.key, setting.firstRun);
        }
        s.SetInt("ScreenWidth", e.screen.width);
        s.SetInt("ScreenHeight", e.screen.height);
        s.SetInt("Lock Vehicle 0", 1);
        s.SetInt("ShouldLoadDefaults", 1);
        s.AddInt("CashMoney", FIRST_RUN_MONEY);
        for (int n = 0; n < CAR_COUNT; ++n) {
            s.SetFloat("Metallic Vehicle " + std::to_string(n), 0.0f);
            s.SetFloat("Glossiness Vehicle " + std::to_string(n), 0.9f);
        }
    });
    // Cleared once the transaction has returned, so another LoadingOpen in this session does not
    // put the player's settings back to their first-run values.
    shouldLoadDefaults = false;
}

void StartManager::LoadingClose() {
    if (auto* p = menuPanel.Get()) p->SetActive(true);
    if (auto* p = exitImage.Get()) p->SetActive(true);
    if (auto* p = loadingPanel.Get()) p->SetActive(false);
}

void StartManager::LoadedLevel(const std::string& name) {
    if (auto* p = exitImage.Get()) p->SetActive(false);
    if (auto* p = menuPanel.Get()) p->SetActive(false);
    if (auto* p = loadingPanel.Get()) p->SetActive(true);
    // Set before the delayed call, because ChangeLevel takes no argument and reads the name from
    // this field 3 seconds later.
    levelName = name;
    Invoke([this] { ChangeLevel(); }, 3.0f);
}

void StartManager::ChangeLevel() {
    if (AdManager* ads = adManager.Get()) ads->UpdateLanguage();
    engine().audioListener.paused = true;
    Loading::LoadScene(levelName);
    if (AdManager* ads = adManager.Get()) ads->isLevelChangeSafe = false;
}

void StartManager::ExitGame() {
    engine().application.Quit(0);
}

}  // namespace game
