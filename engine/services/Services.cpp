#include "engine/services/Services.h"

#include "engine/core/Engine.h"
#include "engine/services/HouseAdNetwork.h"
#include "engine/services/LocalConsent.h"

namespace eng {

AdService& Advertising(Engine& engine) {
    HouseAdNetwork& network = engine.Module<HouseAdNetwork>();
    // House ads carry no profile; each request still records what the consent step allowed.
    if (!network.personalizedAllowed) {
        network.personalizedAllowed = [&engine] { return engine.Module<LocalConsent>().CanRequestAds(); };
    }
    return network;
}

ConsentService& Consent(Engine& engine) {
    return engine.Module<LocalConsent>();
}

}  // namespace eng
