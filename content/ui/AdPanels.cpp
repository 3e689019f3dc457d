/*
 * Creates the ad manager object with its consent component, fills in its settings and edition
 * rows, and hangs its panels on one canvas under the same object. The advert panel, its exit
 * button, the restart panel and the fuel message are all left inactive, and the manager receives
 * references to them. A small component on the canvas rewrites the captions every frame from the
 * manager's language. The privacy button is built separately and needs a finished manager, because
 * it is handed to the consent component found through it.
 */
#include "content/ui/AdPanels.h"

#include <string>

#include "content/DataFile.h"
#include "content/ui/UiKit.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Automation.h"
#include "engine/store/Store.h"
#include "game/ads/AdManager.h"
#include "game/ads/GDPRManager.h"

namespace content {
namespace {

using eng::Vec2;
using eng::Vec4;

// Dark text for the exit and restart captions, which both lie on accent-coloured plates.
const Vec4 DARK_LABEL{0.08f, 0.08f, 0.1f, 1.0f};

// Keeps the panels' fixed captions in the ad manager's language, and the exit button's caption
// with its plate: the plate is switched off while the ad is still in front.
class AdPanelTexts : public eng::Component {
  public:
    eng::Ref<game::AdManager> manager;
    eng::Ref<eng::Image> exitPlate;
    eng::Ref<eng::Text> exitLabel, restartLabel, title;

    // Captions are rewritten on each frame, so a language change shows without any notification.
    // Only the exact text "Turkish" selects the Turkish captions; any other value gives English.
    void OnFrame() override {
        game::AdManager* m = manager.Get();
        if (!m) return;
        const bool tr = m->language == "Turkish";
        if (eng::Text* t = exitLabel.Get()) {
            t->text = tr ? "DEVAM" : "CONTINUE";
            eng::Image* plate = exitPlate.Get();
            // The label is a separate object from the plate's image, so it has to copy the plate's
            // enabled flag or the caption would float without a button. A plate that no longer
            // exists hides the caption too.
            t->SetEnabled(plate && plate->enabled());
        }
        if (eng::Text* t = restartLabel.Get()) t->text = tr ? "YENİDEN BAŞLAT" : "RESTART";
        if (eng::Text* t = title.Get()) t->text = tr ? "YAKIT MOLASI" : "FUEL BREAK";
    }
};

// The comparison is exact and case-sensitive: "True" or "ON" counts as off, just like an empty
// value.
bool SettingOn(const eng::Engine& engine, const char* key) {
    const std::string v = engine.application.Setting(key);
    return v == "on" || v == "true" || v == "1" || v == "yes";
}

// The caller puts the default into out beforehand; an empty or rejected setting leaves it
// untouched.
void SettingInt(const eng::Engine& engine, const char* key, int& out) {
    const std::string text = engine.application.Setting(key);
    if (text.empty()) return;
    float v = 0.0f;
    // The round trip through int rejects fractions: 120.5 becomes 120, which differs, so the
    // default stays, while 90 comes back as 90 and is accepted.
    if (!eng::Automation::ParseFloat(text, v) || v != static_cast<float>(static_cast<int>(v))) {
        eng::Log::Warning(std::string("Setting ") + key + " = \"" + text +
                          "\" is not a whole number; keeping " + std::to_string(out));
        return;
    }
    out = static_cast<int>(v);
}

// Reads one named list of the edition table into rows, keeping the order of the file. Rows without
// a product name are dropped, so the result can be shorter than the list.
std::vector<game::AdManager::Edition> EditionRows(const DataValue& root, const char* part) {
    std::vector<game::AdManager::Edition> rows;
    for (const DataValue& row : root[part].AsList()) {
        game::AdManager::Edition e;
        e.productName = row["productName"].AsText("", true);
        if (e.productName.empty()) continue;  // reported by the reader; a row without a key matches nothing
        e.appID = row["appID"].AsText();
        e.packageID = row["packageID"].AsText();
        e.appOpenAdID = row["appOpenAdID"].AsText();
        e.bannerTopAdID = row["bannerTopAdID"].AsText();
        e.bannerBottomAdID = row["bannerBottomAdID"].AsText();
        e.interstitialAdID = row["interstitialAdID"].AsText();
        e.intermediateAdID = row["intermediateAdID"].AsText();
        e.rewardedAdID = row["rewardedAdID"].AsText();
        rows.push_back(std::move(e));
    }
    return rows;
}

}  // namespace

// Only the call that creates the manager reads the settings and builds the panels. A later call
// returns the existing manager before any of that, so changed settings have no effect on it.
game::AdManager* BuildAdManager(eng::Engine& engine) {
    using namespace ui;
    // The manager survives scene loads; coming back to the start scene keeps the first one.
    if (game::AdManager* existing = game::AdManager::adManagerInstance.Get()) return existing;
    eng::SceneObject* object = engine.CreateObject("AdManager");
    object->SetTag("AdManager");
    auto* m = object->AddComponent<game::AdManager>();
    auto* consent = object->AddComponent<game::GDPRManager>();
    // The two components refer to each other. BuildPrivacyButton depends on this link and builds
    // nothing without it.
    m->gdprManager = consent;
    consent->adManager = m;

    m->productName = engine.application.productName;
    // Until the start scene hands over, the manager's own texts follow the stored language.
    m->language = engine.store().GetInt("Language") != 0 ? "Turkish" : "English";
    m->testMode = SettingOn(engine, "ads.testMode");
    m->deviceID = engine.application.Setting("ads.testDeviceId");
    m->tessaroGames = SettingOn(engine, "ads.tessaroGames");
    // The defaults must be in place before the two SettingInt calls, which write only when the
    // configuration holds a whole number. Each value is replaced on its own, so one can be
    // configured while the other keeps its default.
    m->minAdDelay = 120;
    m->maxAdDelay = 240;
    SettingInt(engine, "ads.minAdDelay", m->minAdDelay);
    SettingInt(engine, "ads.maxAdDelay", m->maxAdDelay);
    // The units used when no edition row matches (and in test mode).
    m->appOpenAdID = "house-test/app-open";
    m->bannerTopAdID = "house-test/banner-top";
    m->bannerBottomAdID = "house-test/banner-bottom";
    m->interstitialAdID = "house-test/interstitial";
    m->intermediateAdID = "house-test/intermediate";
    m->rewardedAdID = "house-test/rewarded";
    const DataFile editions = DataFile::Load("editions.json");
    m->corvaneEditions = EditionRows(editions.Root(), "corvaneGames");
    m->tessaroEditions = EditionRows(editions.Root(), "tessaroGames");

    // The manager's own interface, above the scenes' canvases and below the ads themselves.
    eng::SceneObject* canvas = MakeCanvas(engine, "Ad Canvas", 600, object);
    // The canvas is a child of the manager's object, so the panels stay with the manager across
    // scene loads.
    m->canvasPanel = canvas;

    eng::SceneObject* advert = MakePanel(*canvas, "Advert Panel", {0.5f, 0.5f}, {0, 0}, {1300, 560});
    eng::Text* title =
        MakeText(*advert, "Advert Title", "FUEL BREAK", {0.5f, 1.0f}, {0, -60}, {1200, 80}, 60, ACCENT);
    eng::SceneObject* pump = MakePanel(*advert, "Fuel Icon", {0.5f, 0.5f}, {-470, 10}, {170, 170}, ACCENT, 0);
    pump->GetComponent<eng::Panel>()->shape = "flame";
    // The picture is decoration and must not catch presses.
    pump->GetComponent<eng::Panel>()->raycastTarget = false;
    m->adLoadingText =
        MakeText(*advert, "Ad Loading Text", "", {0.5f, 0.5f}, {90, 10}, {1000, 160}, 46, WHITE);
    // The handler keeps a checked reference instead of the raw pointer, so a press after the
    // manager is gone does nothing. The button gets an empty caption because its visible label is
    // added separately below.
    eng::Button* exit = MakeButton(
        *advert, "Exit Button", "", {0.5f, 0.0f}, {0, 50}, {460, 130},
        [r = eng::Ref<game::AdManager>(m)] {
            if (game::AdManager* a = r.Get()) a->PlayGame();
        },
        48, ACCENT);
    eng::Text* exitLabel =
        MakeText(exit->object(), "Text", "CONTINUE", {0.5f, 0.5f}, {0, 0}, {460, 130}, 48, DARK_LABEL);
    // The button has its own active flag besides the panel's, so activating the advert panel alone
    // does not bring up the exit.
    exit->object().SetActive(false);
    m->exitButton = &exit->object();
    advert->SetActive(false);
    m->advertPanel = advert;

    eng::SceneObject* restart = MakePanel(*canvas, "Restart Panel", {0.5f, 0.5f}, {0, 0}, {1300, 460});
    m->rescueText = MakeText(*restart, "Rescue Text", "Connection lost, please restart!", {0.5f, 1.0f},
                             {0, -110}, {1200, 120}, 52, RED);
    eng::Button* restartButton = MakeButton(
        *restart, "Restart Button", "RESTART", {0.5f, 0.0f}, {0, 60}, {520, 130},
        [r = eng::Ref<game::AdManager>(m)] {
            if (game::AdManager* a = r.Get()) a->RestartGame();
        },
        46, ACCENT);
    // The label belongs to the button and is looked up again further down, so that the per-frame
    // component can translate it.
    if (eng::Text* t = ButtonLabel(*restartButton)) t->color = DARK_LABEL;
    restart->SetActive(false);
    m->restartPanel = restart;

    eng::Text* fuel =
        MakeText(*canvas, "Fueling Message", "", {0.5f, 1.0f}, {0, -430}, {1700, 70}, 44, ACCENT);
    fuel->object().SetActive(false);
    m->fuelingMessage = fuel;

    // The component sits on the canvas, which is not switched off here, and not on one of the
    // panels that start inactive.
    auto* texts = canvas->AddComponent<AdPanelTexts>();
    texts->manager = m;
    // This is the image on the button's own object; its enabled flag, not the object's active
    // state, decides whether the exit caption is shown.
    texts->exitPlate = exit->object().GetComponent<eng::Image>();
    texts->exitLabel = exitLabel;
    texts->restartLabel = ButtonLabel(*restartButton);
    texts->title = title;
    return m;
}

// Without a consent component no button appears at all. The button is created with an empty
// handler and then handed to the consent component.
void BuildPrivacyButton(eng::SceneObject& canvas, game::AdManager& adManager) {
    using namespace ui;
    game::GDPRManager* consent = adManager.gdprManager.Get();
    if (!consent) return;
    eng::Button* button =
        MakeButton(canvas, "Privacy", "", {0.0f, 0.0f}, {110, 110}, {130, 130}, {}, 40, BUTTON);
    eng::SceneObject* icon = MakePanel(button->object(), "Icon", {0.5f, 0.5f}, {0, 0}, {80, 80}, WHITE, 0);
    icon->GetComponent<eng::Panel>()->shape = "lock";
    icon->GetComponent<eng::Panel>()->raycastTarget = false;
    consent->privacyButton = button;
}

}  // namespace content
