// Entry of the game executable: reads the options, opens the store, registers the game's
// scenes and templates, and runs the headless or the window host.
#include <cstdio>
#include <memory>

#include "content/Game.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/Options.h"
#include "engine/store/Store.h"

int main(int argc, char** argv) {
    eng::Options options;
    std::string error = eng::Options::Parse(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "sideslip: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(eng::Options::HelpText().c_str(), stdout);
        return 0;
    }
    eng::Engine engine;
    content::ConfigureEngine(engine, options);
    engine.SetStore(eng::Store::Open(options.store.empty() ? eng::Store::DefaultPath() : options.store));
    content::RegisterGame(engine);
    if (!engine.scenes().LoadScene(options.startScene)) return 2;
    if (options.headless) return eng::RunHeadless(engine, options);
    return content::RunWindowed(engine, options);
}
