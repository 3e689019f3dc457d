/*
 * Builds one object that outlives scene changes and carries the log console, the frame-rate
 * display and a key handler. The handler finds the console through GetComponent, so the two have
 * to stay on the same object.
 */
#include "game/diagnostics/DeveloperOverlays.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "game/diagnostics/ConsoleGUIDisplay.h"
#include "game/diagnostics/ErrorConsoleToGUI.h"

namespace game {

namespace {
// F1 toggles the console panel.
class ConsoleKey : public eng::Component {
  public:
    void OnFrame() override {
        eng::Input* in = engine().FindModule<eng::Input>();
        if (!in || !in->GetKeyDown("f1")) return;
        // Flips the same flag as the console's on-screen button, so key and button never disagree.
        if (auto* c = GetComponent<ErrorConsoleToGUI>()) c->showLogsPanel = !c->showLogsPanel;
    }
};
}  // namespace

void AddDeveloperOverlays(eng::Engine& engine, bool openConsole) {
    engine.BeginBatch();
    eng::SceneObject* o = engine.CreateObject("Developer Overlays");
    engine.KeepAcrossScenes(o);
    auto* console = o->AddComponent<ErrorConsoleToGUI>();
    console->showLogsPanel = openConsole;
    o->AddComponent<ConsoleGUIDisplay>();
    o->AddComponent<ConsoleKey>();
    engine.EndBatch();
}

}  // namespace game
