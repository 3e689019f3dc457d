#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class Button;
struct ConsentError;
}  // namespace eng

namespace game {

class AdManager;

// The privacy-consent step before the advertising SDK starts: asks the consent service whether
// the player's region needs a consent form, shows it when so, and starts the SDK afterwards in
// every outcome (refusal and failures included). The optional privacy button reopens the privacy
// options form; it is shown exactly when the consent service says privacy options are required.
class GDPRManager : public eng::Component {
  public:
    eng::Ref<AdManager> adManager;        // found by the tag "AdManager" when not set
    eng::Ref<eng::Button> privacyButton;  // optional

    void OnStart() override;

    void OnConsentInfoGDRP();
    void OnConsentInfoUpdated(const eng::ConsentError* consentError);
    void OnConsentPrivacyForm();
    void UpdatePrivacyButton();

  private:
    void FindAdManager();
    // The end of the consent step, whatever its outcome.
    void Finish();
    bool buttonWired_ = false;
};

}  // namespace game
