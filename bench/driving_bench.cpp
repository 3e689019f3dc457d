// The driving scene headless: CPU time per frame over a scripted one-minute drive with the
// player's car (no renderer in headless runs, so rendering is excluded), the time from the
// request to open the scene to the scene being active, and the peak resident memory.
// Prints figures; the goals are at most 1 ms per frame and 250 MB.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "content/Game.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Automation.h"
#include "engine/host/Options.h"
#include "engine/store/Store.h"
#include "game/driving/MainManager.h"
#include "game/shell/StartManager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float DT = 1.0f / 60.0f;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// Slides right and left in turn on the spawn lot and the roads beyond it: throttle, full lock
// with a tug of the handbrake, straighten, for a minute.
std::string OneMinuteDrive() {
    std::string s = "press Gas\nwait 3\n";
    for (int i = 0; i < 7; ++i) {
        const char* side = i % 2 == 0 ? "Right" : "Left";
        s += std::string("press ") + side +
             "\npress Handbrake\nwait 0.8\nrelease Handbrake\nwait 2.2\nrelease " + side + "\nwait 5\n";
    }
    s += "release Gas\nwait 1\n";
    return s;
}

}  // namespace

int main() {
    eng::Log::SetEcho(false);
    eng::Engine engine;
    eng::Options options;
    options.headless = true;
    content::ConfigureEngine(engine, options);
    engine.application.isEditor = true;
    engine.SetStore(eng::Store::Open(":memory:"));
    // The first-run values the start scene writes, with the button controls.
    engine.store().SetInt("ShouldLoadDefaults", 1);
    engine.store().SetInt("Controls", 0);
    engine.store().SetInt("DrawDistance", 500);
    engine.store().SetInt("Resolutions", 3);
    engine.store().SetFloat("GameMusic", 1.0f);
    engine.store().SetFloat("GameSound", 1.0f);
    content::RegisterGame(engine);
    engine.scenes().LoadScene("Start");
    engine.Frame(DT);

    // From the request to open the scene to the scene being active: the fixed 3-second wait of
    // game time, then the loader's frames. Headless frames run as fast as they can, so the
    // wall time is the work of getting there and the game time is what a player waits.
    auto* start = engine.FindComponent<game::StartManager>();
    if (!start) {
        std::fprintf(stderr, "no start scene\n");
        return 1;
    }
    const double gameTimeBefore = engine.time.time;
    const Clock::time_point requested = Clock::now();
    start->LoadedLevel("Main");
    double buildMs = 0.0;
    int frames = 0;
    while (engine.scenes().activeSceneName() != "Main" && frames < 60 * 30) {
        const Clock::time_point t0 = Clock::now();
        engine.Frame(DT);
        buildMs = std::max(buildMs, Ms(Clock::now() - t0));
        ++frames;
    }
    const double loadWallMs = Ms(Clock::now() - requested);
    const double loadGameS = engine.time.time - gameTimeBefore;
    if (engine.scenes().activeSceneName() != "Main") {
        std::fprintf(stderr, "the driving scene did not open\n");
        return 1;
    }

    auto& automation = engine.Module<eng::Automation>();
    // The 2-second opening behind the dark page.
    for (int i = 0; i < 150; ++i) {
        automation.Step();
        engine.Frame(DT);
    }
    automation.LoadText(OneMinuteDrive());
    std::vector<double> frameMs;
    frameMs.reserve(60 * 75);
    float peakScore = 0.0f;
    auto* manager = engine.FindComponent<game::MainManager>();
    while (!automation.finished() && frameMs.size() < 60 * 75) {
        automation.Step();
        const Clock::time_point t0 = Clock::now();
        engine.Frame(DT);
        frameMs.push_back(Ms(Clock::now() - t0));
        if (manager) peakScore = std::max(peakScore, manager->driftScore);
    }
    if (automation.failed()) std::fprintf(stderr, "drive script: %s\n", automation.failure().c_str());

    std::printf("driving scene, headless, %zu frames of %.4f s (rendering excluded)\n", frameMs.size(),
                static_cast<double>(DT));
    std::printf(
        "  CPU per frame: median %.3f ms, 95th percentile %.3f ms, max %.3f ms (goal: median <= 1 ms)\n",
        Percentile(frameMs, 0.5), Percentile(frameMs, 0.95), Percentile(frameMs, 1.0));
    std::printf(
        "  open the scene: %.0f ms wall, %.2f s of game time (3 s fixed wait + loader), slowest frame %.1f "
        "ms\n",
        loadWallMs, loadGameS, buildMs);
    std::printf("  best drift during the drive: %.0f points, money %.2f\n", static_cast<double>(peakScore),
                manager ? static_cast<double>(manager->driftMoney) : 0.0);
    std::printf("  peak resident memory: %.1f MB (goal <= 250 MB)\n",
                eng::Application::PeakResidentBytes() / 1.0e6);
    return automation.failed() ? 1 : 0;
}
