// Cost of the player's car per physics step: one car and a field of 13, each a complete car
// from the catalogue (VehicleController, four wheel components, four physics wheels, rigid
// body) circling on the physics test ground under full throttle and full lock.
//
//   StepOnly: the physics-step phase alone (every component's step work, then the physics world).
//   Frame:    a whole 0.02 s frame (one physics step plus the per-frame work: controls, gears,
//             presets, ground test, wheel poses, dust).
// The empty ground (0 cars, the manager only) is measured too, so the cars' share can be read
// off; divide the difference by the number of cars for the cost per car.
//
//   FrameEffectsOff: the 13-car frame with every car stripped of what makes it come alive
//             (its sound sources, lamps, exhaust and flame effects, lens flares and dents), the
//             cost the car had before those existed. Frame itself runs with all of it on and the
//             headlights lit, so Frame/13 over FrameEffectsOff/13 is what the effects cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "content/cars/CarCatalogue.h"
#include "content/cars/CarModifications.h"
#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/TestGround.h"
#include "engine/store/Store.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/DamageSystem.h"
#include "game/vehicle/FlareManager.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"

namespace {

constexpr float STEP = 0.02f;

struct Field {
    std::unique_ptr<eng::Engine> engine;
    game::MainManager* manager = nullptr;
    std::vector<eng::Component*> stepComponents;  // in the engine's own order: cars, then manager
};

// Takes away the car's sound, lamps, exhaust and flames, flares and dents; the controller's
// steps find their links empty and skip that work.
void StripEffects(eng::Engine& e, eng::SceneObject& car) {
    for (const char* path : {"Audio", "ConfigurableJoints/Chassis/Vehicle/Lights",
                             "ConfigurableJoints/Chassis/Vehicle/Exhaust"}) {
        if (eng::SceneObject* o = car.Find(path)) e.Destroy(o);
    }
    if (auto* d = car.GetComponent<game::DamageSystem>()) e.Destroy(d);
    if (auto* f = car.GetComponent<game::FlareManager>()) e.Destroy(f);
}

Field MakeField(int cars, bool effects = true) {
    eng::Log::SetEcho(false);
    Field f;
    f.engine = std::make_unique<eng::Engine>();
    eng::Engine& e = *f.engine;
    e.SetStore(eng::Store::Open(":memory:"));
    content::AddCarModificationArt(e);
    std::vector<content::CarCatalogueEntry> catalogue = content::LoadCarCatalogue();
    e.BeginBatch();
    eng::TestGround::Build(e);
    eng::SceneObject* m = e.CreateObject("Main Manager");
    m->SetTag("Manager");
    f.manager = m->AddComponent<game::MainManager>();  // before the cars, which look it up
    e.EndBatch();
    // Cars in a grid 90 m apart, each circling on its own patch of asphalt.
    std::vector<game::VehicleController*> controllers;
    for (int i = 0; i < cars; ++i) {
        const content::CarSpec& spec = catalogue[static_cast<size_t>(i) % catalogue.size()].spec;
        e.BeginBatch();
        eng::SceneObject* root = e.CreateObject(spec.name);
        std::string error;
        content::BuildCarTemplate(*root, spec, error);
        float x = -135.0f + 90.0f * static_cast<float>(i % 4),
              z = -135.0f + 90.0f * static_cast<float>(i / 4);
        root->transform().SetPosition(eng::Vec3(x, 0.0f, z));
        e.EndBatch();
        if (!effects) StripEffects(e, *root);
        controllers.push_back(root->GetComponent<game::VehicleController>());
    }
    e.Frame(0.0f);
    f.manager->lights = effects;  // night driving: every car's headlights on
    for (auto* c : controllers) {
        f.stepComponents.push_back(c);
        for (const auto& w : c->allWheelColliders) f.stepComponents.push_back(w.Get());
    }
    f.stepComponents.push_back(f.manager);
    // Settle, then drive in circles until the cars are in a steady slide.
    for (int i = 0; i < 60; ++i) e.Frame(STEP);
    f.manager->GetAxis("Gas Active");
    f.manager->GetAxis("Right Active");
    for (int i = 0; i < 400; ++i) e.Frame(STEP);
    return f;
}

void StepOnly(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    Field f = MakeField(cars);
    eng::Engine& e = *f.engine;
    auto& world = e.Module<eng::PhysicsWorld>();
    e.time.frameTime = e.time.physicsStep;
    e.time.inPhysicsStep = true;
    for (auto _ : state) {
        for (eng::Component* c : f.stepComponents) c->OnPhysicsStep();
        world.PhysicsStep(STEP);
    }
    e.time.inPhysicsStep = false;
    state.counters["cars"] = cars;
    int driving = 0;
    for (eng::Component* c : f.stepComponents) {
        if (auto* car = dynamic_cast<game::VehicleController*>(c); car && car->carSpeed > 10.0f) ++driving;
    }
    state.counters["driving"] = driving;  // cars still under way at the end (a sanity check)
}

void RunFrames(benchmark::State& state, bool effects) {
    const int cars = static_cast<int>(state.range(0));
    Field f = MakeField(cars, effects);
    auto& world = f.engine->Module<eng::PhysicsWorld>();
    long long before = world.stepCount();
    for (auto _ : state) f.engine->Frame(STEP);
    state.counters["steps_per_frame"] =
        static_cast<double>(world.stepCount() - before) / static_cast<double>(state.iterations());
    state.counters["cars"] = cars;
    int driving = 0;
    for (eng::Component* c : f.stepComponents) {
        if (auto* car = dynamic_cast<game::VehicleController*>(c); car && car->carSpeed > 10.0f) ++driving;
    }
    state.counters["driving"] = driving;  // cars still under way at the end (a sanity check)
}

void Frame(benchmark::State& state) {
    RunFrames(state, true);
}

void FrameEffectsOff(benchmark::State& state) {
    RunFrames(state, false);
}

}  // namespace

BENCHMARK(StepOnly)->Arg(0)->Arg(1)->Arg(13)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame)->Arg(0)->Arg(1)->Arg(13)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameEffectsOff)->Arg(13)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
