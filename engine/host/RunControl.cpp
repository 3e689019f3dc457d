/*
 * Starts, polls and closes out a run on behalf of a frame loop. Begin passes the options to the
 * engine's modules before the first frame, ShouldStop is asked between frames, and Finish turns
 * what is left in those modules into the exit status. Nothing is stored here: a script, telemetry
 * or audio failure stays in its own module, where ShouldStop sees it and Finish looks again.
 */
#include "engine/host/RunControl.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/host/Automation.h"
#include "engine/host/QuitSignals.h"
#include "engine/host/Telemetry.h"

namespace eng {

bool RunControl::Begin(Engine& engine, const Options& options) {
    Automation& automation = engine.Module<Automation>();
    // A wait may not outlast the run: --seconds, or --frames at the run's frame time.
    automation.runLimitSeconds = Automation::MAX_RUN_SECONDS;
    if (options.seconds)
        automation.runLimitSeconds =
            static_cast<float>(std::min<double>(*options.seconds, Automation::MAX_RUN_SECONDS));
    // Frames give a length in time only when each lasts options.dt, which is so in headless runs.
    // With --seconds 10 --frames 120 at 1/60 s the limit is min(10, 2) = 2 seconds.
    if (options.frames && options.headless)
        automation.runLimitSeconds =
            std::min(automation.runLimitSeconds,
                     static_cast<float>(static_cast<double>(*options.frames) * options.dt));
    std::string error;
    if (!options.script.empty() && !automation.Load(options.script, error)) {
        std::fprintf(stderr, "sideslip: %s\n", error.c_str());
        return false;
    }
    if (!options.telemetry.empty() && !engine.Module<Telemetry>().Open(options.telemetry, error)) {
        std::fprintf(stderr, "sideslip: %s\n", error.c_str());
        return false;
    }
    if (!options.recordAudio.empty()) {
        auto recorder = CreateWavRecordingBackend(options.recordAudio, error);
        if (!recorder) {
            std::fprintf(stderr, "sideslip: %s\n", error.c_str());
            return false;
        }
        engine.Module<AudioSystem>().SetBackend(std::move(recorder));
    }
    return true;
}

bool RunControl::ShouldStop(Engine& engine, const Options& options, long long frames) {
    if (options.frames && frames >= *options.frames) return true;
    // The margin absorbs rounding in a time summed from frame steps: at 0.9999999999 a run with
    // --seconds 1 stops instead of playing one more frame.
    if (options.seconds && engine.time.unscaledTime + 1e-9 >= *options.seconds) return true;
    if (engine.application.quitRequested) return true;
    if (const int signal = QuitSignals::Received()) {
        Log::Warning(std::string("Stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                     ": the run ends as if the window were closed.");
        return true;
    }
    // Headless runs test the game's data: one that cannot be loaded ends the run at once.
    if (options.headless && !engine.application.loadErrors.empty()) return true;
    if (engine.Module<Telemetry>().failed()) return true;
    if (!engine.Module<AudioSystem>().backend().failure().empty()) return true;
    Automation& automation = engine.Module<Automation>();
    if (automation.failed()) return true;
    // A script with no bound ends the run when its last command is done.
    return automation.active() && automation.finished() && !options.frames && !options.seconds;
}

int RunControl::Finish(Engine& engine, const Options& options) {
    // Written before the checks below, so that a failure to write this last line is still caught
    // by telemetry.failed() and changes the exit status.
    engine.Module<Telemetry>().WriteLine();
    const std::vector<std::string>& loadErrors = engine.application.loadErrors;
    if (options.headless && !loadErrors.empty()) {
        std::fprintf(stderr, "sideslip: %zu load error%s; the first: %s\n", loadErrors.size(),
                     loadErrors.size() == 1 ? "" : "s", loadErrors.front().c_str());
        return 4;
    }
    Automation& automation = engine.Module<Automation>();
    if (automation.failed()) {
        std::fprintf(stderr, "sideslip: %s\n", automation.failure().c_str());
        return 1;
    }
    if (const Telemetry& telemetry = engine.Module<Telemetry>(); telemetry.failed()) {
        std::fprintf(stderr, "sideslip: %s\n", telemetry.failure().c_str());
        return 1;
    }
    if (std::string failure = engine.Module<AudioSystem>().backend().failure(); !failure.empty()) {
        std::fprintf(stderr, "sideslip: %s\n", failure.c_str());
        return 1;
    }
    // Reached when something else ended the run first, such as a closed window or --seconds
    // running out halfway through the script. The game's own exit code counts only when none of
    // these checks returned.
    if (automation.active() && !automation.finished()) {
        std::fprintf(stderr, "sideslip: the run ended before the script did\n");
        return 1;
    }
    return engine.application.exitCode;
}

}  // namespace eng
