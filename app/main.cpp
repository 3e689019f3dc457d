// Entry of the game executable: reads the options, opens the store, registers the game's
// scenes and templates, and runs the headless or the window host.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "content/Game.h"
#include "content/GameSettings.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/Options.h"
#include "engine/host/QuitSignals.h"
#include "engine/store/Store.h"

namespace {

// Exit status when the store is refused (2: bad options or scene, 1: a failed script).
constexpr int STORE_REFUSED_STATUS = 3;

// The log lives in the data folder beside the store (a store given with --store keeps its log
// beside it, so test runs leave the player's folder alone; an in-memory store logs into the
// data folder).
std::string LogPath(const std::string& storePath) {
    namespace fs = std::filesystem;
    fs::path folder = storePath == ":memory:" ? fs::path(eng::Store::DefaultPath()).parent_path()
                                              : fs::path(storePath).parent_path();
    if (folder.empty()) folder = ".";
    return (folder / "sideslip.log").string();
}

}  // namespace

int main(int argc, char** argv) {
    eng::Options options;
    std::string error = eng::Options::Parse(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "sideslip: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs((eng::Options::HelpText() + "\n" + content::GameSettingsHelp()).c_str(), stdout);
        return 0;
    }
    std::vector<std::string> warnings;
    error = content::CheckGameSettings(options.settings, warnings);
    if (!error.empty()) {
        std::fprintf(stderr, "sideslip: %s\n", error.c_str());
        return 2;
    }
    const std::string storePath = options.store ? *options.store : eng::Store::DefaultPath();
    eng::Engine engine;
    content::ConfigureEngine(engine, options);
    // A store that cannot be used safely (another game process owns it, another program holds
    // it locked, the path is no file) ends the run before anything is shown or written.
    std::string refusal;
    std::unique_ptr<eng::Store> store = eng::Store::Open(storePath, refusal);
    if (!store) {
        eng::Log::Error("Store: " + refusal);
        std::fprintf(stderr, "sideslip: cannot use the store: %s\n", refusal.c_str());
        return STORE_REFUSED_STATUS;
    }
    engine.SetStore(std::move(store));
    // Opened once the store is ours: a refused store leaves nothing new beside it.
    if (!eng::Log::OpenFile(LogPath(storePath), error))
        std::fprintf(stderr, "sideslip: warning: %s; warnings and errors go to standard error only\n",
                     error.c_str());
    for (const std::string& w : warnings) eng::Log::Warning(w);
    content::RegisterGame(engine);
    if (!engine.scenes().LoadScene(options.startScene)) return 2;
    if (options.headless) {
        // Nothing else would turn a stop request into a quit without a window: the process would
        // die mid-frame with a drift's money unpaid and the store left open.
        eng::QuitSignals::Catch();
        return eng::RunHeadless(engine, options);
    }
    return content::RunWindowed(engine, options);
}
