/*
 * Builds the opening scene in code: a manager object, a canvas with loading, language and menu
 * panels, and buttons that call back into the manager. Texts come from a data file whose list of
 * label names fixes the order of the text widgets, so entry k of a language list belongs to widget
 * k. The manager is created early because the button handlers refer to it, and it receives its
 * panels and labels at the end, once they exist.
 */
#include <string>
#include <vector>

#include "content/DataFile.h"
#include "content/Scenes.h"
#include "content/ui/AdPanels.h"
#include "content/ui/Backdrop.h"
#include "content/ui/UiKit.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/cameras/PhotoMode.h"
#include "game/report/DeviceDataSender.h"
#include "game/shell/ImmersiveMode.h"
#include "game/shell/StartManager.h"

namespace content {
namespace {

// Mirrors the simulated loading progress on the bar's fill.
class LoadingBarFill : public eng::Component {
  public:
    // OnFrame does its work only when both references resolve, so a missing manager or fill leaves
    // the bar as it was.
    eng::Ref<game::StartManager> manager;
    eng::Ref<eng::Image> fill;
    void OnFrame() override {
        game::StartManager* m = manager.Get();
        eng::Image* f = fill.Get();
        // adTimer is read as a percentage: 25 fills a quarter of the bar. While no loading runs,
        // the bar is shown full.
        if (m && f) f->fillAmount = m->shouldRunLoading ? m->adTimer / 100.0f : 1.0f;
    }
};

void BuildStart(eng::Engine& engine) {
    using namespace ui;
    const DataFile textFile = DataFile::Load("texts/start.json");
    const DataValue texts = textFile.Root();
    std::vector<std::string> labelNames = texts["labels"].AsTextList(1);

    // Made before the canvas because the privacy button near the end needs it.
    game::AdManager* adManager = BuildAdManager(engine);
    eng::SceneObject* managerObject = engine.CreateObject("StartManager");
    auto* manager = managerObject->AddComponent<game::StartManager>();
    manager->languageEnglish = texts["English"].AsTextList(1);
    manager->languageTurkish = texts["Turkish"].AsTextList(1);
    // Only the lengths are compared, since labels and texts are paired by position: one text too
    // few or too many would put translations on the wrong widgets. An entry that is not a list is
    // passed over here.
    for (const char* language : {"English", "Turkish"}) {
        const DataValue list = texts[language];
        if (list.IsList() && list.AsList().size() != labelNames.size())
            list.Fail("expected one text per label (" + std::to_string(labelNames.size()) + ")");
    }
    // The launch report goes out from the first scene, once per start of the game.
    engine.CreateObject("DeviceDataSender")->AddComponent<game::DeviceDataSender>();
    // Each scene keeps the system bars hidden on its own, since a load destroys the last one's.
    engine.CreateObject("Immersive Mode")->AddComponent<game::ImmersiveMode>();
    engine.CreateObject("Photo Mode")->AddComponent<game::PhotoMode>();

    eng::SceneObject* canvas = MakeCanvas(engine, "Canvas");
    eng::SceneObject* background = MakeFullPanel(*canvas, "Background", {0.07f, 0.09f, 0.16f, 1.0f});
    // The background fills the canvas, so it is kept out of pointer hit tests.
    background->GetComponent<eng::Panel>()->raycastTarget = false;
    MakeDuskCity(*background);

    // One slot per label name, in file order. A slot stays null until a widget of that name is
    // filed.
    std::vector<eng::Text*> labels(labelNames.size(), nullptr);
    // Files a widget in each slot whose name matches. A name the data does not list is dropped
    // silently, and a name listed twice gets the same widget in both slots.
    auto label = [&](const std::string& name, eng::Text* t) {
        for (size_t k = 0; k < labelNames.size(); ++k) {
            if (labelNames[k] == name) labels[k] = t;
        }
    };
    label("Title", MakeText(*canvas, "Title", "SIDESLIP", {0.5f, 1.0f}, {0, -110}, {1200, 180}, 140, ACCENT));
    // A plate under the hint keeps it readable over the lit windows of the backdrop.
    MakePanel(*canvas, "Hint Plate", {0.5f, 1.0f}, {0, -310}, {1100, 70}, PANEL, 20)
        ->GetComponent<eng::Panel>()
        ->raycastTarget = false;
    label("Hint", MakeText(*canvas, "Hint", "", {0.5f, 1.0f}, {0, -315}, {1400, 60}, 36, WHITE));

    // Loading bar, shown first and again while a scene is being opened.
    eng::SceneObject* loading = MakePanel(*canvas, "Loading Panel", {0.5f, 0.5f}, {0, -60}, {1000, 220});
    eng::Text* loadingText =
        MakeText(*loading, "Loading Text", "Loading %0", {0.5f, 1.0f}, {0, -60}, {900, 70}, 44);
    // Track and fill share anchor, offset and size, so a fill amount of 1 covers the track
    // exactly.
    MakePanel(*loading, "Bar", {0.5f, 0.0f}, {0, 50}, {860, 40}, {0.18f, 0.2f, 0.26f, 1.0f}, 20);
    eng::SceneObject* fillObj = MakePanel(*loading, "Bar Fill", {0.5f, 0.0f}, {0, 50}, {860, 40}, ACCENT, 20);
    auto* barFill = loading->AddComponent<LoadingBarFill>();
    barFill->manager = manager;
    barFill->fill = fillObj->GetComponent<eng::Panel>();

    eng::SceneObject* language = MakePanel(*canvas, "Language Panel", {0.5f, 0.5f}, {0, -110}, {1000, 520});
    label("Choose",
          MakeText(*language, "Choose", "Choose your language", {0.5f, 1.0f}, {0, -40}, {900, 80}, 52));
    // Each handler captures its own reference to the manager and tests it before the call, so a
    // press does nothing when the reference is empty. The two language buttons are not filed as
    // labels and keep their own spelling in either language.
    MakeButton(
        *language, "English", "English", {0.5f, 0.5f}, {-230, 40}, {400, 140},
        [m = eng::Ref<game::StartManager>(manager)] {
            if (m) m->LoadedLanguage("English");
        },
        48);
    MakeButton(
        *language, "Turkish", "Türkçe", {0.5f, 0.5f}, {230, 40}, {400, 140},
        [m = eng::Ref<game::StartManager>(manager)] {
            if (m) m->LoadedLanguage("Turkish");
        },
        48);
    eng::Button* cont = MakeButton(
        *language, "Continue", "Continue", {0.5f, 0.0f}, {0, 50}, {500, 130},
        [m = eng::Ref<game::StartManager>(manager)] {
            if (m) m->LoadingOpen();
        },
        48, ACCENT);
    label("Continue", ButtonLabel(*cont));
    // ButtonLabel can be null as far as this code is concerned: filing a null merely leaves the
    // slot empty, but the colour change has to test first.
    if (eng::Text* t = ButtonLabel(*cont)) t->color = {0.08f, 0.08f, 0.1f, 1.0f};
    // The language panel, the menu panel and the exit button are switched off after building,
    // which leaves the loading panel as the one in view at the start.
    language->SetActive(false);

    eng::SceneObject* menu = MakePanel(*canvas, "Menu Panel", {0.5f, 0.5f}, {0, -110}, {900, 520});
    eng::Button* garage = MakeButton(
        *menu, "Garage", "Garage", {0.5f, 0.5f}, {0, 110}, {640, 150},
        [m = eng::Ref<game::StartManager>(manager)] {
            // The level name is fixed here and separate from the visible label, so translating the
            // button does not change where it leads.
            if (m) m->LoadedLevel("Garage");
        },
        56);
    eng::Button* drive = MakeButton(
        *menu, "Drive", "Drive", {0.5f, 0.5f}, {0, -90}, {640, 150},
        [m = eng::Ref<game::StartManager>(manager)] {
            if (m) m->LoadedLevel("Main");
        },
        56, ACCENT);
    if (eng::Text* t = ButtonLabel(*drive)) t->color = {0.08f, 0.08f, 0.1f, 1.0f};
    label("Garage", ButtonLabel(*garage));
    label("Drive", ButtonLabel(*drive));
    menu->SetActive(false);

    // Placed on the canvas, not in a panel, so it is shown and hidden on its own; the manager gets
    // its object as exitImage.
    eng::Button* exit = MakeButton(
        *canvas, "Exit", "Exit", {1.0f, 1.0f}, {-40, -40}, {220, 120},
        [m = eng::Ref<game::StartManager>(manager)] {
            if (m) m->ExitGame();
        },
        40, RED);
    label("Exit", ButtonLabel(*exit));
    exit->object().SetActive(false);

    BuildPrivacyButton(*canvas, *adManager);

    manager->menuPanel = menu;
    manager->loadingPanel = loading;
    manager->languagePanel = language;
    manager->exitImage = &exit->object();
    manager->loadingText = loadingText;
    // Keeps the order of the label names. An unmatched name is warned about but still adds an
    // empty entry, so later indexes do not shift: with slot 2 empty, slot 3 is still found at
    // index 3.
    for (size_t k = 0; k < labels.size(); ++k) {
        if (!labels[k]) eng::Log::Warning("Start scene has no label named " + labelNames[k]);
        manager->languageText.emplace_back(labels[k]);
    }
}

}  // namespace

// Hands over the builder function itself under the scene's name, not a finished scene.
void RegisterStartScene(eng::Engine& engine) {
    engine.scenes().Register("Start", BuildStart);
}

}  // namespace content
