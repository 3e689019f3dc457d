/*
 * Asks the host's system UI module for immersive mode at start and again on a repeating timer.
 */
#include "game/shell/ImmersiveMode.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/host/SystemUi.h"

namespace game {

void ImmersiveMode::ApplyImmersiveMode() {
    std::string error;
    if (!engine().Module<eng::SystemUi>().SetSystemUiVisibility(eng::SystemUi::IMMERSIVE_FLAGS, error)) {
        eng::Log::Error("Immersive mode error: " + error);
    }
}

void ImmersiveMode::OnStart() {
    ApplyImmersiveMode();
    // The first delay can equal the interval because the direct call above covers the start.
    CallRepeating([this] { ApplyImmersiveMode(); }, repeatSeconds, repeatSeconds);
}

}  // namespace game
