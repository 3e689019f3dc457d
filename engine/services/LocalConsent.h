#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/services/ConsentService.h"

namespace eng {

// The game's own consent step. Whether the form is required follows the region: the setting
// "consent.geography" ("eea" or "other", default "other", since a desktop cannot tell), or the
// debug geography of the request. The player's decision is kept in a table of its own,
// consent(key, value), in the store file, apart from the game's keys; an in-memory store keeps
// it for the run only. The form is drawn by the interface on an overlay canvas; the settings
// "consent.update" and "consent.form" ("ok" or "fail") and "consent.answer" ("consent",
// "refuse" or empty for the player) script the outcomes, and so does the command "consent ...".
class LocalConsent : public EngineModule, public ConsentService {
  public:
    explicit LocalConsent(Engine& engine);
    ~LocalConsent() override;

    bool inEea = false;
    bool updateFails = false;
    bool formFails = false;
    ConsentChoice scriptedAnswer = ConsentChoice::None;
    float latencySeconds = 0.2f;  // real seconds before a completion
    // "English" or "Turkish": the language of the form.
    std::string language = "English";

    void Update(const ConsentRequestParameters& parameters, ConsentCompletion done) override;
    void Reset() override;
    void LoadAndShowConsentFormIfRequired(ConsentCompletion done) override;
    bool CanRequestAds() const override;
    ConsentStatus status() const override { return status_; }
    ConsentChoice choice() const override { return choice_; }
    PrivacyOptionsRequirementStatus privacyOptionsRequirementStatus() const override { return privacy_; }
    void ShowPrivacyOptionsForm(ConsentCompletion done) override;
    bool formShown() const override;
    void SetLanguage(const std::string& name) override { language = name; }

    // The player's answer on the open form; false when no form is open.
    bool Answer(ConsentChoice answer);
    const ConsentRequestParameters& lastParameters() const { return parameters_; }
    int updateCount() const { return updates_; }

    void BeginFrame() override;

  private:
    struct Storage;
    void Post(std::function<void()> fn);
    void OpenForm(ConsentCompletion done);
    void CloseForm();
    void LoadDecision();
    void SaveDecision();
    void RegisterCommands();
    // On first use: the engine exists before its configuration is applied.
    void ReadSettings();
    bool settingsRead_ = false;

    Engine& engine_;
    std::unique_ptr<Storage> storage_;
    ConsentStatus status_ = ConsentStatus::Unknown;
    ConsentChoice choice_ = ConsentChoice::None;
    PrivacyOptionsRequirementStatus privacy_ = PrivacyOptionsRequirementStatus::Unknown;
    ConsentRequestParameters parameters_;
    ConsentCompletion formDone_;
    Ref<SceneObject> form_;
    std::vector<std::pair<double, std::function<void()>>> pending_;
    int updates_ = 0;
    bool loaded_ = false;
};

}  // namespace eng
