#include "engine/services/Services.h"

#include "engine/core/Engine.h"
#include "engine/services/HouseAdNetwork.h"
#include "engine/services/LocalConsent.h"

namespace eng {

AdService& Advertising(Engine& engine) {
    return engine.Module<HouseAdNetwork>();
}

ConsentService& Consent(Engine& engine) {
    return engine.Module<LocalConsent>();
}

}  // namespace eng
