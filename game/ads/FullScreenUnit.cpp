/*
 * Runs the load of a full-screen ad on behalf of its holder and builds the event handlers such an
 * ad carries. A load empties the holder's field, requests an ad of the right format, and on
 * completion looks the field up again through held() before storing the result.
 * LogFullScreenEvents overwrites the handlers it sets, while the two functions after it wrap
 * whatever is already attached, so logging has to be attached first.
 */
#include "game/ads/FullScreenUnit.h"

#include "engine/core/Log.h"
#include "engine/services/AdService.h"

namespace game {

void LoadFullScreenInto(eng::AdService& ads, std::shared_ptr<eng::FullScreenAd>& field,
                        const FullScreenUnit& unit, std::function<std::shared_ptr<eng::FullScreenAd>*()> held,
                        std::function<void(eng::FullScreenAd&)> arrived) {
    if (field) {
        field->Destroy();
        field.reset();
    }
    eng::Log::Info(unit.loadingLine);
    // The completion may run after this function has returned, so it owns copies of the strings
    // and callables and captures neither unit nor field, which are only references.
    auto done = [name = unit.name, warning = unit.arrivalIsWarning, held = std::move(held),
                 arrived = std::move(arrived)](std::shared_ptr<eng::FullScreenAd> ad,
                                               const eng::AdError* error) {
        std::shared_ptr<eng::FullScreenAd>* slot = held();
        if (!slot) {
            if (ad) ad->Destroy();
            return;
        }
        if (error || !ad) {
            eng::Log::Error(name + " failed to load an ad with error : " +
                            (error ? error->Describe() : std::string("no ad")));
            return;
        }
        const std::string line = name + " loaded with response : " + ad->GetResponseInfo().Describe();
        if (warning) {
            eng::Log::Warning(line);
        } else {
            eng::Log::Info(line);
        }
        // The comparison with ad keeps the arriving object from being destroyed just before it is
        // stored.
        if (*slot && *slot != ad) (*slot)->Destroy();
        *slot = ad;
        // Runs once the slot is filled, so the callback can already use the owner's field, as the
        // app-open holder does to show the ad on arrival.
        if (arrived) arrived(*ad);
    };
    if (unit.appOpen) {
        ads.LoadAppOpen(unit.unitId, eng::AdRequest{}, std::move(done));
    } else {
        ads.LoadInterstitial(unit.unitId, eng::AdRequest{}, std::move(done));
    }
}

void LogFullScreenEvents(eng::FullScreenAd& ad, const std::string& name, const std::string& paidEnd) {
    ad.events.onPaid = [name, paidEnd](const eng::AdValue& v) {
        eng::Log::Info(name + " paid " + std::to_string(v.valueMicros) + " " + v.currencyCode + paidEnd);
    };
    ad.events.onImpressionRecorded = [name] { eng::Log::Info(name + " recorded an impression."); };
    ad.events.onClicked = [name] { eng::Log::Info(name + " was clicked."); };
    ad.events.onFullScreenContentOpened = [name] { eng::Log::Info(name + " full screen content opened."); };
    ad.events.onFullScreenContentClosed = [name] { eng::Log::Info(name + " full screen content closed."); };
    ad.events.onFullScreenContentFailed = [name](const eng::AdError& e) {
        eng::Log::Error(name + " failed to open full screen content with error : " + e.Describe());
    };
}

void OnFullScreenOpened(eng::FullScreenAd& ad, std::function<void()> action) {
    // The earlier handler is copied into the closure before the assignment replaces it. It may be
    // empty, hence the test before the call.
    ad.events.onFullScreenContentOpened = [action = std::move(action),
                                           then = ad.events.onFullScreenContentOpened] {
        action();
        if (then) then();
    };
}

void OnFullScreenEnded(eng::FullScreenAd& ad, std::function<void()> action) {
    // action is copied here rather than moved, because the failure handler below needs it too.
    ad.events.onFullScreenContentClosed = [action, then = ad.events.onFullScreenContentClosed] {
        action();
        if (then) then();
    };
    ad.events.onFullScreenContentFailed =
        [action, then = ad.events.onFullScreenContentFailed](const eng::AdError& e) {
            action();
            if (then) then(e);
        };
}

}  // namespace game
