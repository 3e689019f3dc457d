// Garage costs, headless: switching the shown car (the old one destroyed, the next one built
// from its template, seeded and dressed in its stored modifications), applying every stored
// modification to the shown car, the garage's CPU time per frame with a car on show, and the
// pictures of the wheel, spoiler, hood and roof tiles (28 per car, 168 x 96, drawn on the CPU
// once per shown car).
#include <benchmark/benchmark.h>

#include "content/Game.h"
#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Options.h"
#include "engine/render/MeshSnapshot.h"
#include "engine/store/Store.h"
#include "game/garage/GarageManager.h"
#include "game/garage/ModificationController.h"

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

void BM_PartPicturesOfACar(benchmark::State& state) {
    eng::Engine engine;
    game::GarageManager* m = OpenGarage(engine);
    game::ModificationController* mods = m ? m->modificationController.Get() : nullptr;
    if (!mods) {
        state.SkipWithError("the garage shows no car");
        return;
    }
    eng::SnapshotView view;
    view.width = 168;
    view.height = 96;
    int pictures = 0;
    for (auto _ : state) {
        for (const auto* list :
             {&mods->wheelModels, &mods->spoilerParts, &mods->hoodParts, &mods->roofParts}) {
            for (const auto& part : *list) {
                if (eng::SceneObject* o = part.Get()) {
                    benchmark::DoNotOptimize(
                        eng::TakeSnapshot(eng::SnapshotPartsOf(*o, &mods->transform()), view));
                    ++pictures;
                }
            }
        }
    }
    state.counters["pictures"] = static_cast<double>(pictures) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PartPicturesOfACar)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
