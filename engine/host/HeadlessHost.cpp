/*
 * Drives a run without a window: once RunControl accepts the options, the script steps before each
 * engine frame, and RunControl works out the exit status, also after a script failure.
 */
#include "engine/host/HeadlessHost.h"

#include "engine/host/Automation.h"
#include "engine/host/RunControl.h"

namespace eng {

int RunHeadless(Engine& engine, const Options& options) {
    if (!RunControl::Begin(engine, options)) return 2;
    Automation& automation = engine.Module<Automation>();
    for (long long frames = 0; !RunControl::ShouldStop(engine, options, frames); ++frames) {
        automation.Step();
        if (automation.failed()) break;
        engine.Frame(options.dt);
    }
    return RunControl::Finish(engine, options);
}

}  // namespace eng
