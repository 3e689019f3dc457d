// Headless frame-loop overhead: frames per second of an empty scene and of the start scene,
// and the time from an engine being made to its first frame finished (start-up cost).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "content/Game.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Options.h"
#include "engine/store/Store.h"

namespace {

void Prepare(eng::Engine& engine, const char* scene) {
    eng::Options options;
    options.headless = true;
    content::ConfigureEngine(engine, options);
    engine.application.isEditor = true;
    engine.SetStore(eng::Store::Open(":memory:"));
    content::RegisterGame(engine);
    engine.scenes().LoadScene(scene);
}

void BM_EmptySceneFrame(benchmark::State& state) {
    eng::Log::SetEcho(false);
    eng::Engine engine;
    engine.scenes().Register("Empty", [](eng::Engine&) {});
    engine.scenes().LoadScene("Empty");
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptySceneFrame);

void BM_StartSceneFrame(benchmark::State& state) {
    eng::Log::SetEcho(false);
    eng::Engine engine;
    Prepare(engine, "Start");
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StartSceneFrame);

// From nothing to the first frame of the start scene: engine, store, registration, scene build.
void BM_StartupToFirstFrame(benchmark::State& state) {
    eng::Log::SetEcho(false);
    for (auto _ : state) {
        eng::Engine engine;
        Prepare(engine, "Start");
        engine.Frame(1.0f / 60.0f);
        benchmark::DoNotOptimize(engine.time.frameCount);
    }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
