/*
 * Registers a builder that gives the root object a canvas, a full backdrop panel and a text plate,
 * then points a game::Loading component at the pieces it works with.
 */
#include "content/Scenes.h"
#include "content/ui/Backdrop.h"
#include "content/ui/UiKit.h"
#include "engine/core/Engine.h"
#include "game/shell/Loading.h"

namespace content {

// The overlay shown while a scene loads: the city at dusk over everything, the title and the
// loading label on a plate.
void RegisterLoadingTemplate(eng::Engine& engine) {
    engine.RegisterTemplate(game::Loading::TEMPLATE_NAME, [](eng::SceneObject& root) {
        using namespace ui;
        auto* canvas = root.AddComponent<eng::Canvas>();
        // A high order puts this canvas above those with lower values.
        canvas->sortOrder = 1000;
        eng::SceneObject* panel = MakeFullPanel(root, "Panel", {0.04f, 0.05f, 0.08f, 1.0f});
        // The backdrop's own panel, not the plate's, is what becomes loadingImage below.
        auto* image = panel->GetComponent<eng::Panel>();
        MakeDuskCity(*panel);
        MakeText(*panel, "Title", "SIDESLIP", {0.5f, 1.0f}, {0, -90}, {1200, 160}, 120, ACCENT);
        eng::SceneObject* plate = MakePanel(*panel, "Loading Plate", {0.5f, 0.5f}, {0, 120}, {760, 200});
        plate->GetComponent<eng::Panel>()->raycastTarget = false;
        MakePanel(*plate, "Stripe", {0.5f, 0}, {0, 34}, {600, 12}, ACCENT, 6);
        eng::Text* label =
            MakeText(*plate, "Loading Text", "Loading %0", {0.5f, 1}, {0, -24}, {720, 110}, 72);
        auto* loading = root.AddComponent<game::Loading>();
        // Both pointers refer to objects under the same root, so they belong to this one overlay.
        loading->loadingText = label;
        loading->loadingImage = image;
    });
}

}  // namespace content
