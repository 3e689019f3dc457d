/*
 * Builds the garage's reward screen and keeps it current while the garage runs. BuildRewardScreen
 * creates the widgets hidden, hands the result and waiting panels to RewardAds, and wires the
 * buttons to it by command strings. RewardScreenSync then holds references to the same texts and
 * rewrites them on its frames, so a language change or a used-up ad shows without the buttons
 * doing anything about it. Money flows one way: the ad manager's reward count changes, and the
 * garage is told to read its money again.
 */
#include "content/ui/RewardPanel.h"

#include <string>

#include "content/ui/UiKit.h"
#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/ads/AdManager.h"
#include "game/ads/RewardAds.h"
#include "game/garage/GarageManager.h"

namespace content {
namespace {

using eng::Vec2;
using eng::Vec4;

// Near-black text for the labels on the bright amber and green buttons, where the default white
// would be hard to read.
const Vec4 DARK_LABEL{0.08f, 0.08f, 0.1f, 1.0f};

// The five result panels, by index, in English and Turkish.
struct ResultText {
    const char* english;
    const char* turkish;
};
// The position in this table is the panel index: BuildRewardScreen creates panel i from entry i
// and appends it to rewardedPanels in that order, so reordering entries changes which message a
// panel shows. The 7500$ here is plain text and does not set the amount paid.
constexpr ResultText RESULTS[game::RewardAds::PANEL_COUNT] = {
    {"Enjoy the ad! 7500$ is yours when it ends.", "Reklamın tadını çıkar! Bitince 7500$ senin."},
    {"Today's ads are used up. Come back tomorrow!", "Bugünün reklamları bitti. Yarın tekrar gel!"},
    {"Watch an ad and earn 7500$.", "Bir reklam izle, 7500$ kazan."},
    {"The ad is not ready yet. Try again in a moment.", "Reklam henüz hazır değil. Birazdan tekrar dene."},
    {"No connection. Connect to the internet and try again.",
     "Bağlantı yok. İnternete bağlanıp tekrar dene."},
};

// Keeps the reward screen's texts in the garage's language, the remaining views up to date, and
// the garage's money in step with the store after every reward paid.
class RewardScreenSync : public eng::Component {
  public:
    eng::Ref<game::GarageManager> garage;
    eng::Ref<game::RewardAds> rewards;
    std::vector<eng::Ref<eng::Text>> results;
    eng::Ref<eng::Text> title, remaining, watch, close, open, waiting;
    // Starts at -1, which a count from zero upwards never equals, so the first frame with an ad
    // manager refreshes the money once even when no reward has been granted.
    int seenRewards = -1;

    // Rewrites the texts from the current state instead of waiting for change events. Without the
    // garage or the rewards object there is neither a language nor a count to show, so the frame
    // is skipped.
    void OnFrame() override {
        game::GarageManager* g = garage.Get();
        game::RewardAds* r = rewards.Get();
        if (!g || !r) return;
        const bool tr = g->language == "Turkish";
        // Bounded by both the widgets and the table, so a shorter list on either side ends the
        // loop.
        for (size_t i = 0; i < results.size() && i < std::size(RESULTS); ++i) {
            if (eng::Text* t = results[i].Get()) t->text = tr ? RESULTS[i].turkish : RESULTS[i].english;
        }
        // Skips a label whose reference is empty, which also covers ButtonLabel having returned
        // null for a button.
        auto set = [](eng::Ref<eng::Text>& t, const std::string& s) {
            if (eng::Text* x = t.Get()) x->text = s;
        };
        set(title, tr ? "BEDAVA PARA" : "FREE MONEY");
        set(remaining, (tr ? "Bugün kalan: " : "Left today: ") + std::to_string(r->GetRemainingAdWatches()) +
                           " / " + std::to_string(game::RewardAds::DAILY_LIMIT));
        set(watch, tr ? "REKLAM İZLE" : "WATCH AD");
        set(close, tr ? "KAPAT" : "CLOSE");
        set(open, tr ? "+7500$" : "+7500$");
        set(waiting, tr ? "Lütfen bekleyin..." : "Please wait...");
        // The reward is written to the store by the ad manager; the garage shows what is stored.
        if (game::AdManager* ads = r->adManager.Get(); ads && ads->rewardsGranted != seenRewards) {
            // The count is remembered, so one change causes one refresh. If it jumps from 3 to 5
            // between two frames, a single refresh is enough, because the garage reads the stored
            // total and adds nothing itself.
            seenRewards = ads->rewardsGranted;
            g->RefreshMoney();
        }
    }
};

}  // namespace

// The order matters in two places: the panels are registered with RewardAds while the screen is
// being built, and the sync component comes last because it needs the labels of all three buttons.
game::RewardAds* BuildRewardScreen(eng::SceneObject& buttonCanvas, eng::SceneObject& canvas,
                                   game::GarageManager& garage, eng::Vec2 openAnchor, eng::Vec2 openPosition,
                                   eng::Vec2 openSize) {
    using namespace ui;
    eng::Engine& e = canvas.engine();
    // The counter lives on an object that is always active, so it reads the store before the
    // screen is first opened.
    auto* rewards = e.CreateObject("Reward Ads", &canvas)->AddComponent<game::RewardAds>();
    eng::SceneObject* screen = MakeFullPanel(canvas, "Reward Screen", {0.0f, 0.0f, 0.0f, 0.55f});
    // The click handlers outlive this call, so they capture references and test them at each click
    // instead of keeping raw pointers.
    eng::Ref<game::RewardAds> r(rewards);

    eng::SceneObject* box = MakePanel(*screen, "Reward Box", {0.5f, 0.5f}, {0, 0}, {1200, 720});
    eng::Text* title =
        MakeText(*box, "Reward Title", "FREE MONEY", {0.5f, 1.0f}, {0, -50}, {1100, 90}, 64, ACCENT);
    // The shape is set to a coin below, so the panel's corner radius is zero. It is decoration and
    // takes no presses.
    eng::SceneObject* coin = MakePanel(*box, "Coin", {0.5f, 1.0f}, {0, -170}, {150, 150}, GREEN, 0);
    coin->GetComponent<eng::Panel>()->shape = "coin";
    coin->GetComponent<eng::Panel>()->raycastTarget = false;
    eng::Text* remaining =
        MakeText(*box, "Reward Remaining", "", {0.5f, 1.0f}, {0, -290}, {1100, 60}, 38, DIM);
    std::vector<eng::Ref<eng::Text>> resultTexts;
    // All result panels share one spot and start hidden. The box is 720 high, so they span 395 to
    // 505 units from its top and end 35 units above the buttons.
    for (int i = 0; i < game::RewardAds::PANEL_COUNT; ++i) {
        eng::SceneObject* result = MakePanel(*box, "Reward Result " + std::to_string(i), {0.5f, 0.5f},
                                             {0, -90}, {1100, 110}, PANEL_SOLID, 20);
        // Green marks the ad in progress (0), white the offer (2), and red the three cases in
        // which no ad can be shown (1, 3 and 4).
        eng::Text* t = MakeText(*result, "Text", RESULTS[i].english, {0.5f, 0.5f}, {0, 0}, {1080, 100}, 40,
                                i == 1 || i >= 3 ? RED : (i == 0 ? GREEN : WHITE));
        resultTexts.emplace_back(t);
        result->SetActive(false);
        rewards->rewardedPanels.emplace_back(result);
    }
    // Lies exactly where the result panels lie, so it and a result are meant to be shown in turn.
    eng::SceneObject* waiting =
        MakePanel(*box, "Reward Waiting", {0.5f, 0.5f}, {0, -90}, {1100, 110}, PANEL_SOLID, 20);
    eng::Text* waitingText =
        MakeText(*waiting, "Text", "Please wait...", {0.5f, 0.5f}, {0, 0}, {1080, 100}, 40, DIM);
    waiting->SetActive(false);
    rewards->loadedRewarded.emplace_back(waiting);

    // With the pivot at the middle, the two 480-wide buttons span -510 to -30 and 30 to 510,
    // leaving 60 units between them.
    eng::Button* watch = MakeButton(
        *box, "Show Rewarded", "WATCH AD", {0.5f, 0.0f}, {-270, 50}, {480, 130},
        [r] {
            // The string selects an action in RewardAds and is not a caption, so it must not be
            // translated.
            if (game::RewardAds* x = r.Get()) x->ShowAndUpdatePanelAds("Show Rewarded");
        },
        44, ACCENT);
    if (eng::Text* t = ButtonLabel(*watch)) t->color = DARK_LABEL;
    eng::SceneObject* screenObject = screen;
    eng::Button* close = MakeButton(
        *box, "Close Reward", "CLOSE", {0.5f, 0.0f}, {270, 50}, {480, 130},
        [s = eng::Ref<eng::SceneObject>(screenObject)] {
            if (eng::SceneObject* o = s.Get()) o->SetActive(false);
        },
        44);
    screen->SetActive(false);

    // The garage's way in: a money button that opens the screen and prepares an ad.
    eng::Button* openButton = MakeButton(
        buttonCanvas, "Free Money", "+7500$", openAnchor, openPosition, openSize,
        [s = eng::Ref<eng::SceneObject>(screenObject), r] {
            eng::SceneObject* o = s.Get();
            game::RewardAds* x = r.Get();
            if (!o || !x) return;
            // The screen is shown first, then the ad is requested, then the panels are checked, so
            // that the check follows the request.
            o->SetActive(true);
            x->ShowAndUpdatePanelAds("Loaded Rewarded");
            x->ShowAndUpdatePanelAds("Check Panels");
        },
        40, GREEN);
    if (eng::Text* t = ButtonLabel(*openButton)) t->color = DARK_LABEL;

    // Sits on the canvas and not on the screen, because closing hides the screen while the open
    // button's label and the garage's money still need updating.
    auto* sync = canvas.AddComponent<RewardScreenSync>();
    sync->garage = &garage;
    sync->rewards = rewards;
    sync->results = resultTexts;
    sync->title = title;
    sync->remaining = remaining;
    sync->watch = ButtonLabel(*watch);
    sync->close = ButtonLabel(*close);
    sync->open = ButtonLabel(*openButton);
    sync->waiting = waitingText;
    return rewards;
}

}  // namespace content
