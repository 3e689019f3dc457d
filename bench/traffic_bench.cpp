// The driving scene headless with its traffic: simulated seconds per CPU second (rendering
// excluded, as in every headless run) with the player's car, the twelve path-following chasers,
// the highway cruisers and the ambient cars, beside the same scene with the player's car alone.
// The player circles on the start lot so the chasers keep working. Goal: at least 100 with the
// traffic. `traffic_bench --traffic` runs the busy figure alone (for a profiler) and prints a
// checksum of every body's final pose: the run is deterministic, so a change meant to leave the
// physics alone must leave the checksum as it was.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "content/Game.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Automation.h"
#include "engine/host/Options.h"
#include "engine/physics/RigidBody.h"
#include "engine/store/Store.h"
#include "game/traffic/TrafficMonitor.h"

namespace {

constexpr float DT = 1.0f / 60.0f;   // the headless host's frame time
constexpr double SIMULATED = 120.0;  // s of game time measured per figure

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string CircleDrive() {
    std::ostringstream s;
    for (int i = 0; i < 6; ++i)
        s << "press Gas\npress Right\nwait 12\nrelease Right\npress Left\nwait 8\nrelease Left\n";
    return s.str();
}

struct Figure {
    double ratio = 0.0;
    int computerCars = 0;
    unsigned long long poses = 0;  // FNV-1a over every body's position and rotation
};

unsigned long long PoseChecksum(eng::Engine& engine) {
    unsigned long long h = 1469598103934665603ull;
    for (eng::RigidBody* b : engine.FindComponents<eng::RigidBody>()) {
        const eng::Vec3 p = b->transform().position();
        const eng::Quat q = b->transform().rotation();
        const float v[7] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
        unsigned char bytes[sizeof v];
        std::memcpy(bytes, v, sizeof v);
        for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

Figure Measure(bool traffic) {
    eng::Engine engine;
    eng::Options options;
    options.headless = true;
    content::ConfigureEngine(engine, options);
    engine.application.settings["trafficHeadStart"] = std::string("0");  // the chase from the first second
    engine.SetStore(eng::Store::Open(":memory:"));
    engine.store().SetInt("ShouldLoadDefaults", 1);
    engine.store().SetInt("Controls", 0);
    engine.store().SetInt("DrawDistance", 500);
    content::RegisterGame(engine);
    engine.scenes().LoadScene("Main");
    for (int i = 0; i < 150; ++i) engine.Frame(DT);  // the opening behind the dark page
    if (eng::SceneObject* zone = engine.Find("Missions/Mission Zone")) zone->SetActive(false);
    if (!traffic) {
        if (eng::SceneObject* t = engine.Find("Traffic")) engine.Destroy(t);
        engine.Frame(DT);
    }
    Figure f;
    if (auto* m = engine.FindComponent<game::TrafficMonitor>()) f.computerCars = m->ComputerCars();
    auto& automation = engine.Module<eng::Automation>();
    automation.LoadText(CircleDrive());
    const double start = engine.time.time;
    const double cpu0 = CpuSeconds();
    while (engine.time.time - start < SIMULATED) {
        automation.Step();
        engine.Frame(DT);
    }
    const double cpu = CpuSeconds() - cpu0;
    f.ratio = cpu > 0.0 ? (engine.time.time - start) / cpu : 0.0;
    f.poses = PoseChecksum(engine);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    eng::Log::SetEcho(false);
    if (argc > 1 && std::string(argv[1]) == "--traffic") {
        const Figure busy = Measure(true);
        std::printf("with %d computer cars: %.1f simulated s per CPU s; poses %016llx\n", busy.computerCars,
                    busy.ratio, busy.poses);
        return 0;
    }
    const Figure alone = Measure(false);
    const Figure busy = Measure(true);
    std::printf("driving scene, headless, %.0f s of game time per figure at frames of %.4f s\n", SIMULATED,
                static_cast<double>(DT));
    std::printf("  player's car alone:                 %.1f simulated s per CPU s\n", alone.ratio);
    std::printf("  with %d computer cars (12 chasing):  %.1f simulated s per CPU s (goal >= 100)\n",
                busy.computerCars, busy.ratio);
    std::printf("  traffic costs %.0f %% of the one-car speed\n",
                alone.ratio > 0.0 ? 100.0 * (1.0 - busy.ratio / alone.ratio) : 0.0);
    return 0;
}
