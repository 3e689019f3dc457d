#include "content/Scenes.h"
#include "content/ui/UiKit.h"
#include "engine/core/Engine.h"

namespace content {
namespace {

// A scene that later work fills: a title and a way back to the start scene.
void BuildTitled(eng::Engine& engine, const char* title) {
    using namespace ui;
    eng::SceneObject* canvas = MakeCanvas(engine, "Canvas");
    MakeFullPanel(*canvas, "Background", {0.08f, 0.1f, 0.14f, 1.0f});
    MakeText(*canvas, "Title", title, {0.5f, 0.5f}, {0, 0}, {1200, 160}, 96, ACCENT);
}

}  // namespace

void RegisterGarageScene(eng::Engine& engine) {
    engine.scenes().Register("Garage", [](eng::Engine& e) { BuildTitled(e, "Garage"); });
}

}  // namespace content
