#include "content/Game.h"

#include <cstdint>
#include <random>

#include "content/ProvingGround.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Options.h"

namespace content {

void ConfigureEngine(eng::Engine& engine, const eng::Options& options) {
    // Windowed play rolls differently every run (the garage's random colour); headless runs keep
    // the generator's fixed default seed so a script repeats exactly.
    if (options.seed)
        engine.random.Seed(*options.seed);
    else if (!options.headless)
        engine.random.Seed((static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
    engine.application.isEditor = options.dev;
    engine.application.headless = options.headless;
    // The command line adds to what the embedding set already (tests preset a few).
    for (const auto& [key, value] : options.settings) engine.application.settings[key] = value;
    // Nobody watches a headless run: house ad cards close themselves unless the run says otherwise.
    if (options.headless) engine.application.settings.emplace("ads.autoClose", "4");
    if (auto it = options.settings.find("productName"); it != options.settings.end()) {
        engine.application.productName = it->second;
    }
    engine.screen.width = options.width;
    engine.screen.height = options.height;
    engine.screen.fullScreen = options.fullscreen;
}

void RegisterGame(eng::Engine& engine) {
    RegisterStartScene(engine);
    RegisterLoadingTemplate(engine);
    RegisterGarageScene(engine);
    RegisterDrivingScene(engine);
    // A flat test ground with one car, for tuning and scripted test drives (--scene ProvingGround).
    RegisterProvingGround(engine);
}

}  // namespace content
