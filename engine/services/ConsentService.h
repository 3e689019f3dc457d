#pragma once
#include <functional>
#include <string>
#include <vector>

namespace eng {

// The privacy-consent step that comes before advertising: whether the player's region asks for a
// consent form, the form itself, the player's decision kept between runs, and the privacy options
// form that lets the player change it later. Completions run on the main thread in a later frame.

struct ConsentError {
    int code = 0;
    std::string message;
};

enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
    DebugGeography geography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    bool hasDebugSettings = false;
    ConsentDebugSettings debugSettings;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
enum class PrivacyOptionsRequirementStatus { Unknown, NotRequired, Required };
// What the player chose on the form; None until a choice was made.
enum class ConsentChoice { None, Granted, Refused };

using ConsentCompletion = std::function<void(const ConsentError* error)>;

class ConsentService {
  public:
    virtual ~ConsentService() = default;
    virtual void Update(const ConsentRequestParameters& parameters, ConsentCompletion done) = 0;
    // Forgets the stored decision (test runs start every run from scratch).
    virtual void Reset() = 0;
    // Shows the consent form when the last update found it required; done runs when it closed
    // (at once, in a later frame, when no form was needed).
    virtual void LoadAndShowConsentFormIfRequired(ConsentCompletion done) = 0;
    virtual bool CanRequestAds() const = 0;
    virtual ConsentStatus status() const = 0;
    virtual ConsentChoice choice() const = 0;
    virtual PrivacyOptionsRequirementStatus privacyOptionsRequirementStatus() const = 0;
    virtual void ShowPrivacyOptionsForm(ConsentCompletion done) = 0;
    virtual bool formShown() const = 0;
    // The language of the forms: "English" or "Turkish".
    virtual void SetLanguage(const std::string& language) = 0;
};

}  // namespace eng
