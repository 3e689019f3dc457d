// Garage costs, headless: switching the shown car (the old one destroyed, the next one built
// from its template, seeded and dressed in its stored modifications), applying every stored
// modification to the shown car, and the garage's CPU time per frame with a car on show.
#include <benchmark/benchmark.h>

#include "content/Game.h"
#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Options.h"
#include "engine/store/Store.h"
#include "game/garage/GarageManager.h"

namespace {

constexpr float DT = 1.0f / 60.0f;

game::GarageManager* OpenGarage(eng::Engine& engine) {
    eng::Log::SetEcho(false);
    eng::Options options;
    options.headless = true;
    content::ConfigureEngine(engine, options);
    engine.application.isEditor = true;
    engine.SetStore(eng::Store::Open(":memory:"));
    content::RegisterGame(engine);
    const auto names = content::CarTemplateNames();
    if (!names.empty() && !engine.HasTemplate(names[0])) content::RegisterCarTemplates(engine);
    engine.scenes().LoadScene("Garage");
    // Past the opening overlay, with the first car settled on its spot.
    for (int i = 0; i < 150; ++i) engine.Frame(DT);
    return engine.FindComponent<game::GarageManager>();
}

void BM_SwitchShownCar(benchmark::State& state) {
    eng::Engine engine;
    game::GarageManager* m = OpenGarage(engine);
    if (!m || !m->spawnedVehicle) {
        state.SkipWithError("the garage shows no car");
        return;
    }
    for (auto _ : state) {
        m->MoveDatabaseVehicle(true);
        benchmark::DoNotOptimize(m->spawnedVehicle.Get());
        // The old car is freed at the end of a frame; that frame is not part of the switch.
        state.PauseTiming();
        engine.Frame(DT);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SwitchShownCar)->Unit(benchmark::kMillisecond)->Iterations(99);

void BM_ApplyEveryModification(benchmark::State& state) {
    eng::Engine engine;
    game::GarageManager* m = OpenGarage(engine);
    if (!m || !m->spawnedVehicle) {
        state.SkipWithError("the garage shows no car");
        return;
    }
    for (auto _ : state) m->AdjustingTheModification("Everything");
}
BENCHMARK(BM_ApplyEveryModification)->Unit(benchmark::kMicrosecond);

void BM_GarageFrame(benchmark::State& state) {
    eng::Engine engine;
    game::GarageManager* m = OpenGarage(engine);
    if (!m || !m->spawnedVehicle) {
        state.SkipWithError("the garage shows no car");
        return;
    }
    for (auto _ : state) engine.Frame(DT);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GarageFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
