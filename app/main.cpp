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

namespace {

// Exit status when the store is refused (2: bad options or scene, 1: a failed script).
constexpr int STORE_REFUSED_STATUS = 3;

}  // namespace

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
    // A store that cannot be used safely (another game process owns it, another program holds
    // it locked, the path is no file) ends the run before anything is shown or written.
    std::string refusal;
    std::unique_ptr<eng::Store> store =
        eng::Store::Open(options.store ? *options.store : eng::Store::DefaultPath(), refusal);
    if (!store) {
        eng::Log::Error("Store: " + refusal);
        std::fprintf(stderr, "sideslip: cannot use the store: %s\n", refusal.c_str());
        return STORE_REFUSED_STATUS;
    }
    engine.SetStore(std::move(store));
    content::RegisterGame(engine);
    if (!engine.scenes().LoadScene(options.startScene)) return 2;
    if (options.headless) return eng::RunHeadless(engine, options);
    return content::RunWindowed(engine, options);
}
