#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/services/Services.h"

namespace eng {
class FullScreenAd;
}

namespace game {

// One full-screen unit as a holder loads it: the interstitial format (the interstitial, the
// intermediate ad) or app-open, and the names its log lines use.
struct FullScreenUnit {
    bool appOpen = false;  // an app-open unit; else one of the interstitial format
    std::string unitId;
    std::string name;              // "Interstitial ad": starts the failure and arrival lines
    std::string loadingLine;       // "Loading the interstitial ad."
    bool arrivalIsWarning = true;  // the ad manager's units tell an arrival as a warning
};

// The owner-independent part of LoadFullScreen: held() gives the owner's field, or none once
// the owner is gone.
void LoadFullScreenInto(eng::AdService& ads, std::shared_ptr<eng::FullScreenAd>& field,
                        const FullScreenUnit& unit, std::function<std::shared_ptr<eng::FullScreenAd>*()> held,
                        std::function<void(eng::FullScreenAd&)> arrived);

// The load every holder of a full-screen ad runs: the ad in field is destroyed and the field
// cleared at once, the load is asked for with a fresh request, and a failure is only logged.
// An ad that arrives after its owner is gone is destroyed. Otherwise its arrival is logged, it
// replaces whatever the field holds by then (the ad of a load that crossed this one, destroyed:
// the load that completes last is kept) and arrived attaches its handlers.
template <class Owner>
void LoadFullScreen(Owner& owner, std::shared_ptr<eng::FullScreenAd> Owner::*field,
                    const FullScreenUnit& unit, std::function<void(Owner&, eng::FullScreenAd&)> arrived) {
    eng::Ref<Owner> self(&owner);
    LoadFullScreenInto(
        eng::Advertising(owner.engine()), owner.*field, unit,
        [self, field]() -> std::shared_ptr<eng::FullScreenAd>* {
            Owner* o = self.Get();
            return o ? &(o->*field) : nullptr;
        },
        [self, arrived](eng::FullScreenAd& ad) {
            if (Owner* o = self.Get(); o && arrived) arrived(*o, ad);
        });
}

// Handlers that only log, one for each event of a full-screen ad: "<name> paid <micros>
// <currency><paidEnd>", "<name> recorded an impression.", "<name> was clicked.", "<name> full
// screen content opened." and "... closed.", and the error "<name> failed to open full screen
// content with error : <error>". The ad manager's units end the paid line without a full stop.
void LogFullScreenEvents(eng::FullScreenAd& ad, const std::string& name, const std::string& paidEnd);
// Runs action when the ad's card opens, before what was attached so far.
void OnFullScreenOpened(eng::FullScreenAd& ad, std::function<void()> action);
// Runs action when the card closes and when it fails to open, before what was attached so far.
void OnFullScreenEnded(eng::FullScreenAd& ad, std::function<void()> action);

}  // namespace game
