/*
 * Takes the player through the consent step and then hands over to the ad manager to start the
 * advertising SDK. The consent request leads to OnConsentInfoUpdated, which either ends the step
 * on an error or asks for the form; both routes meet in Finish. The steps are asynchronous, so
 * each callback holds a Ref and checks that the component still exists. The privacy button follows
 * a separate path: its click opens the options form, and its visibility is worked out again
 * afterwards.
 */
#include "game/ads/GDPRManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/AdService.h"
#include "engine/services/ConsentService.h"
#include "engine/services/Services.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "game/ads/AdManager.h"

namespace game {

void GDPRManager::FindAdManager() {
    // A reference that is already set wins over the tag. The lookup can also find nothing, so
    // callers test adManager before using it.
    if (adManager.Get()) return;
    if (eng::SceneObject* o = engine().FindByTag("AdManager")) adManager = o->GetComponent<AdManager>();
}

void GDPRManager::OnStart() {
    FindAdManager();
    eng::Button* button = privacyButton.Get();
    if (!button) return;
    // Stays hidden until UpdatePrivacyButton has an answer from the consent service.
    button->object().SetActive(false);
    // Adding the listener twice would open the form twice for one click.
    if (!buttonWired_) {
        eng::Ref<GDPRManager> self(this);
        button->onClick.AddListener([self] {
            if (GDPRManager* g = self.Get()) g->OnConsentPrivacyForm();
        });
        buttonWired_ = true;
    }
}

void GDPRManager::OnConsentInfoGDRP() {
    FindAdManager();
    eng::Engine& e = engine();
    eng::ConsentService& consent = eng::Consent(e);
    // A stored 0 selects English, any other number Turkish.
    consent.SetLanguage(e.store().GetInt("Language") != 0 ? "Turkish" : "English");
    AdManager* ads = adManager.Get();
    eng::ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    if (ads && ads->testMode) {
        eng::AdService& network = eng::Advertising(e);
        network.SetRaiseEventsOnMainThread(true);
        // Has to come before Update: clearing the remembered consent lets a test run go through
        // the whole step again.
        consent.Reset();
        eng::AdRequestConfiguration configuration;
        configuration.testDeviceIds = {"SIMULATOR", ads->deviceID};
        network.SetRequestConfiguration(configuration);
        parameters.hasDebugSettings = true;
        // Makes the test device count as being in the EEA, so the consent form can be tried from
        // any region.
        parameters.debugSettings.geography = eng::DebugGeography::EEA;
        parameters.debugSettings.testDeviceHashedIds = {ads->deviceID};
    }
    eng::Ref<GDPRManager> self(this);
    consent.Update(parameters, [self](const eng::ConsentError* error) {
        if (GDPRManager* g = self.Get()) g->OnConsentInfoUpdated(error);
    });
}

void GDPRManager::OnConsentInfoUpdated(const eng::ConsentError* consentError) {
    // A null error means the update succeeded.
    if (consentError) {
        eng::Log::Error("GDPRManager: Consent information update error: " + consentError->message +
                        ". Attempting to initialize SDK anyway.");
        // The form request below is skipped on this route, so its callback cannot end the step; it
        // is ended here instead.
        Finish();
        return;
    }
    eng::Log::Info("GDPRManager: Consent form is loading and displayed when required!");
    eng::Ref<GDPRManager> self(this);
    eng::Consent(engine()).LoadAndShowConsentFormIfRequired([self](const eng::ConsentError* formError) {
        GDPRManager* g = self.Get();
        if (!g) return;
        // The three branches differ only in what they log; each goes on to Finish.
        if (formError) {
            eng::Log::Error("GDPRManager: Consent form error: " + formError->message +
                            ". Attempting to initialize SDK anyway.");
        } else if (eng::Consent(g->engine()).CanRequestAds()) {
            eng::Log::Info("GDPRManager: Ad requests are allowed; initializing the advertising SDK.");
        } else {
            eng::Log::Info("GDPRManager: Permission denied for personalized ads. Non-personalized ads.");
        }
        g->Finish();
    });
}

void GDPRManager::Finish() {
    // The privacy button follows the consent step's answer in every outcome, not only after the
    // privacy form was used, so a player in a consent region can always reach it.
    UpdatePrivacyButton();
    if (AdManager* ads = adManager.Get()) ads->InitializeSDK();
}

void GDPRManager::OnConsentPrivacyForm() {
    eng::Log::Info("GDPRManager: Showing the privacy options form.");
    eng::Ref<GDPRManager> self(this);
    eng::Consent(engine()).ShowPrivacyOptionsForm([self](const eng::ConsentError* error) {
        // The error is logged even when the component is gone; only the button update needs it
        // alive.
        if (error) eng::Log::Error("GDPRManager: Privacy options form error: " + error->message);
        if (GDPRManager* g = self.Get()) g->UpdatePrivacyButton();
    });
}

void GDPRManager::UpdatePrivacyButton() {
    eng::Button* button = privacyButton.Get();
    if (!button) return;
    const bool required = eng::Consent(engine()).privacyOptionsRequirementStatus() ==
                          eng::PrivacyOptionsRequirementStatus::Required;
    button->object().SetActive(required);
    button->interactable = required;
    eng::Log::Info(std::string("GDPRManager: Privacy button is ") + (required ? "Active" : "Inactive"));
}

}  // namespace game
