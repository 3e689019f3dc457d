#include "content/Scenes.h"
#include "content/ui/UiKit.h"
#include "engine/core/Engine.h"
#include "game/shell/Loading.h"

namespace content {

// The overlay shown while a scene loads: a full-screen panel over everything, with its label.
void RegisterLoadingTemplate(eng::Engine& engine) {
    engine.RegisterTemplate(game::Loading::TEMPLATE_NAME, [](eng::SceneObject& root) {
        using namespace ui;
        auto* canvas = root.AddComponent<eng::Canvas>();
        canvas->sortOrder = 1000;
        eng::SceneObject* panel = MakeFullPanel(root, "Panel", {0.04f, 0.05f, 0.08f, 1.0f});
        auto* image = panel->GetComponent<eng::Panel>();
        MakePanel(*panel, "Stripe", {0.5f, 0.5f}, {0, -120}, {700, 12}, ACCENT, 6);
        eng::Text* label =
            MakeText(*panel, "Loading Text", "Loading %0", {0.5f, 0.5f}, {0, 0}, {1000, 120}, 72);
        auto* loading = root.AddComponent<game::Loading>();
        loading->loadingText = label;
        loading->loadingImage = image;
    });
}

}  // namespace content
