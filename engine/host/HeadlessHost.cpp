#include "engine/host/HeadlessHost.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/host/Automation.h"
#include "engine/host/Telemetry.h"
#include "engine/ui/UiEvents.h"

namespace eng {

int RunHeadless(Engine& engine, const Options& options) {
    // The UI module registers the widget commands (click, press, ...); make sure it exists even
    // when the first scene has no canvas yet.
    engine.Module<UiEvents>();
    Automation& automation = engine.Module<Automation>();
    if (!options.script.empty()) {
        std::string error;
        if (!automation.Load(options.script, error)) {
            std::fprintf(stderr, "sideslip: %s\n", error.c_str());
            return 2;
        }
    }
    Telemetry& telemetry = engine.Module<Telemetry>();
    if (!options.telemetry.empty()) {
        std::string error;
        if (!telemetry.Open(options.telemetry, error)) {
            std::fprintf(stderr, "sideslip: %s\n", error.c_str());
            return 2;
        }
    }
    bool scripted = automation.active();
    long long frames = 0;
    for (;;) {
        if (options.frames && frames >= *options.frames) break;
        if (options.seconds && engine.time.unscaledTime + 1e-9 >= *options.seconds) break;
        if (engine.application.quitRequested) break;
        // A script with no bound ends the run when its last command is done.
        if (scripted && automation.finished() && !options.frames && !options.seconds) break;
        automation.Step();
        if (automation.failed()) break;
        engine.Frame(options.dt);
        ++frames;
    }
    telemetry.WriteLine();
    if (automation.failed()) {
        std::fprintf(stderr, "sideslip: %s\n", automation.failure().c_str());
        return 1;
    }
    if (scripted && !automation.finished()) {
        std::fprintf(stderr, "sideslip: the run ended before the script did\n");
        return 1;
    }
    return engine.application.exitCode;
}

}  // namespace eng
