/*
 * Implements an ad network that draws its own banners and full-screen cards on an overlay canvas
 * and simulates fills, failures and delays. A load draws its outcome at once and queues its
 * completion through Post; BeginFrame runs the due entries in order, then ticks the live ads. Ads
 * raise their events through the same queue, so handlers run in a later frame. The network keeps
 * weak links in ads_, and an ad removes its scene objects when it is destroyed or dropped.
 * Settings are read once, before first use; script commands then change the same behaviour values.
 */
#include "engine/services/HouseAdNetwork.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/host/Automation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace eng {

std::string AdError::Describe() const {
    return "Code: " + std::to_string(code) + ", Domain: " + domain + ", Message: " + message;
}

std::string AdResponseInfo::Describe() const {
    return "{ \"Response ID\": \"" + responseId + "\", \"Ad source\": \"" + adSource + "\" }";
}

const char* AppStateName(AppState state) {
    return state == AppState::Foreground ? "Foreground" : "Background";
}

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::AppOpen:
            return "app-open";
    }
    return "?";
}

namespace {

// Error codes of the house network, in the ranges ad networks commonly use.
constexpr int ERROR_NETWORK = 2;
constexpr int ERROR_NO_FILL = 3;
constexpr int ERROR_ALREADY_SHOWN = 19;
constexpr int ERROR_OPEN_FAILED = 20;

constexpr int OVERLAY_SORT_ORDER = 1050;  // above every scene canvas and the loading overlay (1000)

const Vec4 CARD_BACK{0.03f, 0.04f, 0.07f, 0.97f};
const Vec4 CARD{0.10f, 0.12f, 0.17f, 1.0f};
const Vec4 STRIP{0.09f, 0.10f, 0.15f, 0.96f};
const Vec4 BADGE{0.95f, 0.80f, 0.20f, 1.0f};
const Vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
const Vec4 DIM{0.75f, 0.78f, 0.85f, 1.0f};
const Vec4 DARK{0.08f, 0.08f, 0.10f, 1.0f};

// Any other language, including an empty one, gets the English texts.
bool Turkish(const std::string& language) {
    return language == "Turkish";
}

// Uses one point for both anchors and the pivot, so pos is the offset between the same point of
// parent and child, and size is the full size. With anchor {1, 0.5} and pos {-16, 0}, the right
// edge of the child sits 16 units inside the right edge of its parent.
RectTransform* PlaceRect(SceneObject& o, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto* rt = o.GetComponent<RectTransform>();
    if (!rt) rt = o.AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

Image* Box(SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Vec4 color,
           float corner = 0.0f, const std::string& shape = "") {
    SceneObject* o = parent.engine().CreateObject(name, &parent);
    PlaceRect(*o, anchor, pos, size);
    auto* image = o->AddComponent<Image>();
    image->color = color;
    image->cornerRadius = corner;
    image->shape = shape;
    return image;
}

Text* Label(SceneObject& parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 pos,
            Vec2 size, int fontSize, Vec4 color, TextAnchor align = TextAnchor::MiddleCenter) {
    SceneObject* o = parent.engine().CreateObject(name, &parent);
    PlaceRect(*o, anchor, pos, size);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = align;
    // Labels lie on top of buttons and must not take the press meant for them. Boxes used as
    // decoration have the flag cleared by their callers for the same reason.
    t->raycastTarget = false;
    return t;
}

// Leaves out untouched when the word is not recognised, as ParseOutcome does, so callers can pass
// a live behaviour field directly and keep its value on bad input.
bool ParseBool(const std::string& text, bool& out) {
    if (text == "on" || text == "true" || text == "1" || text == "yes") {
        out = true;
        return true;
    }
    if (text == "off" || text == "false" || text == "0" || text == "no") {
        out = false;
        return true;
    }
    return false;
}

bool ParseOutcome(const std::string& text, HouseAdBehaviour::Outcome& out) {
    using O = HouseAdBehaviour::Outcome;
    if (text == "fill") {
        out = O::Fill;
    } else if (text == "no-fill") {
        out = O::NoFill;
    } else if (text == "error") {
        out = O::Error;
    } else if (text == "random") {
        out = O::Random;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Network ----------------------------------------------------------------------------------------

HouseAdNetwork::HouseAdNetwork(Engine& engine) : engine_(engine) {
    creatives.push_back({"SIDESLIP GARAGE", "SIDESLIP GARAJI", "New paints, rims and underglow every week.",
                         "Her hafta yeni boyalar, jantlar ve neon ışıklar.", "car",
                         Vec4(1.0f, 0.70f, 0.10f, 1.0f)});
    RegisterCommands();
}

HouseAdNetwork::~HouseAdNetwork() = default;

// Runs its body once, on the first frame or the first call that needs the behaviour. Every entry
// point that depends on these values calls it first.
void HouseAdNetwork::ReadSettings() {
    if (settingsRead_) return;
    settingsRead_ = true;
    const Application& app = engine_.application;
    // An empty setting keeps the default silently; one that doesn't parse or lies outside lo..hi
    // keeps it with a warning. For example, "ads.fillRate" = 1.5 is refused rather than clamped to
    // 1.
    auto number = [&app](const char* key, float& out, float lo, float hi) {
        const std::string text = app.Setting(key);
        if (text.empty()) return;
        float v = 0.0f;
        if (!Automation::ParseFloat(text, v) || v < lo || v > hi) {
            Log::Warning(std::string("Setting ") + key + " = \"" + text + "\" is not a number in " +
                         std::to_string(lo) + ".." + std::to_string(hi) + "; keeping " + std::to_string(out));
            return;
        }
        out = v;
    };
    auto flag = [&app](const char* key, bool& out) {
        const std::string text = app.Setting(key);
        if (!text.empty() && !ParseBool(text, out))
            Log::Warning(std::string("Setting ") + key + " = \"" + text + "\" is not on or off; ignored");
    };
    number("ads.fillRate", behaviour.fillRate, 0.0f, 1.0f);
    number("ads.failureRate", behaviour.failureRate, 0.0f, 1.0f);
    number("ads.latency", behaviour.latencySeconds, 0.0f, 60.0f);
    number("ads.closeDelay", behaviour.closeDelaySeconds, 0.0f, 60.0f);
    number("ads.rewardDelay", behaviour.rewardDelaySeconds, 0.0f, 120.0f);
    number("ads.autoClose", behaviour.autoCloseSeconds, 0.0f, 600.0f);
    const std::string init = app.Setting("ads.init");
    if (init == "fail") behaviour.initFails = true;
    flag("ads.openFails", behaviour.openFails);
    const std::string outcome = app.Setting("ads.outcome");
    if (!outcome.empty() && !ParseOutcome(outcome, behaviour.outcome))
        Log::Warning("Setting ads.outcome = \"" + outcome +
                     "\" is not fill, no-fill, error or random; ignored");
}

void HouseAdNetwork::RegisterCommands() {
    // ads fill|no-fill|error|random    how later loads turn out
    // ads init ok|fail                 how later initialisations complete
    // ads open-fails on|off            whether full-screen shows fail to open
    // ads close                        close the full-screen ad in front (after its countdown)
    // ads app foreground|background    the game leaves or returns to the screen
    using Result = Automation::Result;
    engine_.Module<Automation>().RegisterCommand(
        "ads", [this](const std::vector<std::string>& a, const std::string&) -> Result {
            // The settings must be applied before the command changes anything, or a later first
            // read would overwrite what the script asked for.
            ReadSettings();
            if (a.size() == 1 && ParseOutcome(a[0], behaviour.outcome)) return Result{};
            if (a.size() == 2 && a[0] == "init" && (a[1] == "ok" || a[1] == "fail")) {
                behaviour.initFails = a[1] == "fail";
                return Result{};
            }
            if (a.size() == 2 && a[0] == "open-fails" && ParseBool(a[1], behaviour.openFails))
                return Result{};
            if (a.size() == 1 && a[0] == "close") {
                if (CloseFullScreen()) return Result{};
                // The card may not be up yet or may still be counting down, so the result is
                // marked for retry and not as a plain failure.
                Result wait;
                wait.retry = true;
                wait.error = "no full-screen ad could be closed";
                return wait;
            }
            if (a.size() == 2 && a[0] == "app" && (a[1] == "foreground" || a[1] == "background")) {
                NotifyAppState(a[1] == "foreground" ? AppState::Foreground : AppState::Background);
                return Result{};
            }
            return Result{false,
                          "ads takes fill|no-fill|error|random, init ok|fail, open-fails on|off, close, "
                          "or app foreground|background"};
        });
}

// Queues fn for BeginFrame, at least delay seconds from now; a negative delay counts as zero. The
// running order number separates entries with equal times, so events posted together keep their
// sequence.
void HouseAdNetwork::Post(std::function<void()> fn, float delay) {
    pending_.push_back({engine_.time.realTime + std::max(delay, 0.0f), nextOrder_++, std::move(fn)});
}

void HouseAdNetwork::BeginFrame() {
    ReadSettings();
    // Only what was due before this frame runs; anything posted by a handler waits for a later
    // frame, so no completion ever runs inside the call that caused it.
    const double now = engine_.time.realTime;
    // Due entries are moved out of pending_ before any of them runs. Handlers call Post, which
    // appends to pending_, and that would invalidate a loop running over the same vector.
    std::vector<Pending> due;
    auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                       [now](const Pending& p) { return p.at > now + 1e-9; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
    pending_.erase(split, pending_.end());
    // Sorts by due time, then by posting order. An entry posted earlier with a long latency
    // therefore runs after a later one that was due sooner.
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    for (Pending& p : due) {
        if (p.fn) p.fn();
    }
    // Ads are ticked after the handlers, so an ad loaded or shown by a handler in this frame is
    // already up to date when the frame goes on.
    Tick();
}

// Drops the links of ads that the game released or destroyed, then ticks the rest.
void HouseAdNetwork::Tick() {
    std::erase_if(ads_, [](const std::weak_ptr<HouseAd>& w) {
        auto ad = w.lock();
        return !ad || ad->isDestroyed();
    });
    // Strong references hold each ad for the length of its Tick, and the loop doesn't depend on
    // ads_ staying unchanged.
    std::vector<std::shared_ptr<HouseAd>> live;
    for (auto& w : ads_) {
        if (auto ad = w.lock()) live.push_back(ad);
    }
    for (auto& ad : live) ad->Tick();
}

void HouseAdNetwork::SetRaiseEventsOnMainThread(bool on) {
    if (!on) Log::Warning("House ads always raise their events on the main thread.");
}

// Whether the start fails is fixed at the time of the call, so an "ads init" command given during
// the latency affects only later calls. Calls are not merged: each one queues its own completion.
void HouseAdNetwork::Initialize(std::function<void(const AdInitStatus*)> done) {
    ReadSettings();
    ++initializeCalls_;
    const bool fails = behaviour.initFails;
    Post(
        [done = std::move(done), fails] {
            if (!done) return;
            if (fails) {
                done(nullptr);
                return;
            }
            // The status lives on the stack of this handler. The pointer passed to done is valid
            // only during the call, so a receiver that needs it later must copy it.
            AdInitStatus status;
            status.adapters["house"] = "Ready";
            done(&status);
        },
        behaviour.latencySeconds);
}

void HouseAdNetwork::SetRequestConfiguration(const AdRequestConfiguration& configuration) {
    configuration_ = configuration;
}

// Returns true and fills error when the load is to fail; on a fill it returns false and leaves
// error alone. Banners and full-screen ads both decide their outcome here, when the load is
// requested and not when it completes.
bool HouseAdNetwork::DrawLoadError(AdError& error) {
    ReadSettings();
    using O = HouseAdBehaviour::Outcome;
    O outcome = behaviour.outcome;
    if (outcome == O::Random) {
        // The failure draw comes first and the fill rate applies only to what is left. With a
        // failure rate of 0.1 and a fill rate of 0.8, about 10% of loads end in an error, 0.9 x
        // 0.8 = 72% fill and the remaining 18% get no fill.
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        if (unit(random_) < behaviour.failureRate) {
            outcome = O::Error;
        } else {
            outcome = unit(random_) < behaviour.fillRate ? O::Fill : O::NoFill;
        }
    }
    if (outcome == O::Fill) return false;
    if (outcome == O::NoFill) {
        error = {ERROR_NO_FILL, "house", "No fill."};
    } else {
        error = {ERROR_NETWORK, "house", "Network error."};
    }
    return true;
}

// The banner is linked for ticking straight away but has nothing on screen until a LoadAd
// succeeds.
std::shared_ptr<BannerAd> HouseAdNetwork::CreateBanner(const std::string& unitId, AdPosition position) {
    ReadSettings();
    auto banner = std::make_shared<HouseBanner>(*this, unitId, position);
    ads_.push_back(std::static_pointer_cast<HouseAd>(banner));
    return banner;
}

template <class T>
void HouseAdNetwork::LoadFullScreen(AdFormat format, const std::string& unitId, const AdRequest& request,
                                    AdLoadCallback<T> done) {
    // Each request is recorded even if it later fails, together with whether personalised ads were
    // allowed at that moment. With no personalizedAllowed callback set, this counts as allowed.
    requests_.push_back({format, unitId, request, personalizedAllowed ? personalizedAllowed() : true});
    AdError error;
    const bool failed = DrawLoadError(error);
    const std::string responseId = "house-" + std::to_string(nextResponse_++);
    Post(
        [this, format, unitId, failed, error, responseId, done = std::move(done)] {
            if (!done) return;
            if (failed) {
                done(nullptr, &error);
                return;
            }
            // The ad is created only when the load completes. Only a weak link stays here, so the
            // receiver must keep the shared pointer; otherwise the ad is gone as soon as done
            // returns.
            auto ad = std::make_shared<HouseFullScreen>(*this, format, unitId, responseId);
            ads_.push_back(std::static_pointer_cast<HouseAd>(ad));
            done(ad, nullptr);
        },
        behaviour.latencySeconds);
}

void HouseAdNetwork::LoadInterstitial(const std::string& unitId, const AdRequest& request,
                                      AdLoadCallback<FullScreenAd> done) {
    LoadFullScreen<FullScreenAd>(AdFormat::Interstitial, unitId, request, std::move(done));
}

void HouseAdNetwork::LoadRewarded(const std::string& unitId, const AdRequest& request,
                                  AdLoadCallback<RewardedAd> done) {
    LoadFullScreen<RewardedAd>(AdFormat::Rewarded, unitId, request, std::move(done));
}

void HouseAdNetwork::LoadAppOpen(const std::string& unitId, const AdRequest& request,
                                 AdLoadCallback<FullScreenAd> done) {
    LoadFullScreen<FullScreenAd>(AdFormat::AppOpen, unitId, request, std::move(done));
}

// Ids count upwards and are not handed out again, so removing an old id can't hit a newer
// listener.
int HouseAdNetwork::AddAppStateListener(std::function<void(AppState)> listener) {
    appStateListeners_.emplace_back(nextListenerId_, std::move(listener));
    return nextListenerId_++;
}

void HouseAdNetwork::RemoveAppStateListener(int id) {
    std::erase_if(appStateListeners_, [id](const auto& entry) { return entry.first == id; });
}

void HouseAdNetwork::NotifyAppState(AppState state) {
    Post([this, state] {
        // Iterates over a copy, because a listener may add or remove listeners while it runs. Such
        // changes take effect from the next notification; this one still reaches everybody who was
        // registered when it began.
        auto listeners = appStateListeners_;
        for (auto& [id, fn] : listeners) {
            if (fn) fn(state);
        }
    });
}

// Finds the full-screen ad now on screen, or null. Show refuses to open a second one, so there is
// at most one.
HouseFullScreen* HouseAdNetwork::shownFullScreen() const {
    for (const auto& w : ads_) {
        auto ad = w.lock();
        if (!ad || ad->isDestroyed() || ad->houseFormat() == AdFormat::Banner) continue;
        // The cast relies on ads_ holding just two kinds of object: banners from CreateBanner,
        // skipped above, and HouseFullScreen from LoadFullScreen. A new kind of ad would need its
        // own check here.
        auto* full = static_cast<HouseFullScreen*>(ad.get());
        if (full->showing()) return full;
    }
    return nullptr;
}

// Returns false when nothing is showing or the countdown still runs, unless evenDuringCountdown
// overrides the countdown.
bool HouseAdNetwork::CloseFullScreen(bool evenDuringCountdown) {
    HouseFullScreen* ad = shownFullScreen();
    if (!ad || (!evenDuringCountdown && !ad->closable())) return false;
    ad->Close();
    return true;
}

// Creates the shared canvas on first use and again if its object has gone. It is kept across
// scenes so that a banner loaded in one scene stays up in the next.
SceneObject& HouseAdNetwork::Overlay() {
    if (SceneObject* o = overlay_.Get()) return *o;
    engine_.BeginBatch();
    SceneObject* root = engine_.CreateObject("House Ads");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortOrder = OVERLAY_SORT_ORDER;
    engine_.EndBatch();
    engine_.KeepAcrossScenes(root);
    overlay_ = root;
    return *root;
}

// Hands out the creatives in turn: with three in the list, the calls yield 0, 1, 2, 0 and so on.
// An empty list first gets a default entry, which keeps the modulo from dividing by zero. The
// reference points into the vector, so a caller that needs the advert after the list may have
// changed must copy it, as the banner does.
const HouseCreative& HouseAdNetwork::NextCreative() {
    if (creatives.empty()) creatives.push_back(HouseCreative{});
    const HouseCreative& c = creatives[nextCreative_ % creatives.size()];
    ++nextCreative_;
    return c;
}

// Ads ----------------------------------------------------------------------------------------------

HouseAd::HouseAd(HouseAdNetwork& network, AdFormat format, std::string unitId, std::string responseId)
    : network_(network), format_(format), unitId_(std::move(unitId)), responseId_(std::move(responseId)) {}

AdResponseInfo HouseAd::responseInfo() const {
    return {responseId_, "house"};
}

// Queues an event of this ad. The callers' lambdas capture a raw this, which holds only because fn
// runs after the weak link was locked. An event still queued when the ad is destroyed or dropped
// is discarded.
void HouseAd::Raise(std::function<void()> fn) {
    network_.Post([weak = self(), fn = std::move(fn)] {
        auto ad = weak.lock();  // keeps the ad alive while its handler runs
        if (!ad || ad->isDestroyed()) return;
        fn();
    });
}

// Banner

HouseBanner::HouseBanner(HouseAdNetwork& network, std::string unitId, AdPosition position)
    : HouseAd(network, AdFormat::Banner, std::move(unitId), ""), position_(position) {}

// Covers a banner that the game drops without calling Destroy; its strip would otherwise stay on
// the overlay.
HouseBanner::~HouseBanner() {
    if (SceneObject* s = strip_.Get()) s->engine().Destroy(s);
}

void HouseBanner::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (SceneObject* s = strip_.Get()) s->engine().Destroy(s);
    strip_.Reset();
}

// Starts a load, or replaces one still pending. A failed load leaves the strip of an earlier
// successful one on screen.
void HouseBanner::LoadAd(const AdRequest& request) {
    if (destroyed_) return;
    network_.requests_.push_back({AdFormat::Banner, unitId_, request,
                                  network_.personalizedAllowed ? network_.personalizedAllowed() : true});
    AdError error;
    const bool failed = network_.DrawLoadError(error);
    // Only the newest load may report. If a second LoadAd comes before the first completes, the
    // counter goes from 1 to 2, and the first completion finds 1 != 2 and ends without calling a
    // handler.
    const int generation = ++loadGeneration_;
    const std::string responseId = "house-" + std::to_string(network_.nextResponse_++);
    network_.Post(
        [weak = std::weak_ptr<HouseBanner>(shared_from_this()), generation, failed, error, responseId] {
            auto banner = weak.lock();
            if (!banner || banner->destroyed_ || banner->loadGeneration_ != generation) return;
            // Copies: a handler may destroy the banner it belongs to.
            auto onLoaded = banner->onBannerLoaded;
            auto onFailed = banner->onBannerLoadFailed;
            if (failed) {
                if (onFailed) onFailed(error);
                return;
            }
            banner->responseId_ = responseId;
            banner->loaded_ = true;
            // A new advert counts as a new impression, so the next visible Tick raises the events
            // again.
            banner->impressed_ = false;
            banner->Build(banner->network_.NextCreative());
            if (onLoaded) onLoaded();
        },
        network_.behaviour.latencySeconds);
}

// Replaces the current strip with one showing the given advert in the current language. It runs
// after a load and again from Tick when the language changes.
void HouseBanner::Build(const HouseCreative& creative) {
    if (strip_.Get()) {
        network_.engine().Destroy(strip_.Get());
        strip_.Reset();
    }
    // The copy lets Tick rebuild the same advert later without taking the next one from the
    // rotation.
    creative_ = creative;
    builtLanguage_ = network_.language;
    const HouseCreative& c = creative_;
    const bool tr = Turkish(network_.language);
    SceneObject& overlay = network_.Overlay();
    Engine& e = network_.engine();
    e.BeginBatch();
    const bool top = position_ == AdPosition::Top;
    const Vec2 anchor{0.5f, top ? 1.0f : 0.0f};
    Image* strip = Box(overlay, top ? "Banner Top" : "Banner Bottom", anchor, {0, 0},
                       {BANNER_WIDTH, BANNER_HEIGHT}, STRIP, 14.0f);
    SceneObject& s = strip->object();
    auto* button = s.AddComponent<Button>();
    // The button belongs to the scene, not to the ad. A shared pointer captured in its listener
    // would keep the banner alive after the game let go of it.
    std::weak_ptr<HouseBanner> weak = shared_from_this();
    button->onClick.AddListener([weak] {
        if (auto b = weak.lock()) b->Click();
    });
    Box(s, "Accent", {0.0f, 0.5f}, {0, 0}, {12, BANNER_HEIGHT}, c.color, 0.0f)->raycastTarget = false;
    Box(s, "Icon", {0.0f, 0.5f}, {30, 0}, {70, 70}, c.color, 0.0f, c.shape)->raycastTarget = false;
    Label(s, "Headline", tr ? c.headlineTurkish : c.headlineEnglish, {0.0f, 1.0f}, {120, -4}, {560, 44}, 32,
          WHITE, TextAnchor::MiddleLeft);
    Label(s, "Body", tr ? c.bodyTurkish : c.bodyEnglish, {0.0f, 0.0f}, {120, 4}, {600, 36}, 22, DIM,
          TextAnchor::MiddleLeft);
    Box(s, "Badge", {1.0f, 0.5f}, {-170, 0}, {70, 36}, BADGE, 6.0f)->raycastTarget = false;
    Label(s, "Badge Text", tr ? "Reklam" : "Ad", {1.0f, 0.5f}, {-170, 0}, {70, 36}, 20, DARK);
    Box(s, "Open", {1.0f, 0.5f}, {-16, 0}, {130, 56}, c.color, 28.0f)->raycastTarget = false;
    Label(s, "Open Text", tr ? "AÇ" : "OPEN", {1.0f, 0.5f}, {-16, 0}, {130, 56}, 26, DARK);
    e.EndBatch();
    strip_ = &s;
    // A banner hidden before or during its load is built inactive and appears at the next Show.
    s.SetActive(!hidden_);
}

// The handler is copied before it runs, here and in the other events, so it may replace itself in
// events while it is running.
void HouseBanner::Click() {
    Raise([this] {
        if (auto f = events.onClicked) f();
    });
}

void HouseBanner::Show() {
    hidden_ = false;
    if (SceneObject* s = strip_.Get()) s->SetActive(true);
}

void HouseBanner::Hide() {
    hidden_ = true;
    if (SceneObject* s = strip_.Get()) s->SetActive(false);
}

// True only once a load has succeeded, while the strip still exists and is active.
bool HouseBanner::visible() const {
    const SceneObject* s = strip_.Get();
    return loaded_ && !hidden_ && s && s->IsActiveSelf();
}

void HouseBanner::Tick() {
    // Strips load once in the start scene, often before the player has picked a language; the
    // one on screen is redrawn when the language changes, still the same advert.
    if (loaded_ && strip_.Get() && builtLanguage_ != network_.language) Build(creative_);
    // A strip counts as seen the first frame it is on screen after a load.
    if (impressed_ || !visible()) return;
    // Set before the events are queued, so the frames until they are delivered don't queue them
    // again. A rebuild for another language leaves the flag alone and adds no impression.
    impressed_ = true;
    Raise([this] {
        if (auto f = events.onImpressionRecorded) f();
    });
    Raise([this] {
        if (auto f = events.onPaid) f(AdValue{1200, "USD"});
    });
}

// Full screen

HouseFullScreen::HouseFullScreen(HouseAdNetwork& network, AdFormat format, std::string unitId,
                                 std::string responseId)
    : HouseAd(network, format, std::move(unitId), std::move(responseId)) {}

HouseFullScreen::~HouseFullScreen() {
    if (SceneObject* c = card_.Get()) c->engine().Destroy(c);
}

// Takes the card down without a close event: setting destroyed_ makes Raise discard whatever is
// still queued, including an earned reward not yet delivered. Use Close when the game must hear
// about the end.
void HouseFullScreen::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    showing_ = false;
    RemoveCard();
}

void HouseFullScreen::RemoveCard() {
    if (SceneObject* c = card_.Get()) c->engine().Destroy(c);
    card_.Reset();
    closeButton_.Reset();
    countdown_.Reset();
}

// Tells only whether this ad is unspent. Show can still fail when another full-screen ad is up or
// openFails is set.
bool HouseFullScreen::CanShow() const {
    return !destroyed_ && !used_;
}

void HouseFullScreen::Show() {
    Show(nullptr);
}

// Opens the card, or raises the failure event if it can't. Both ways use up the ad, so the game
// has to load a new one after a failed show too. On a destroyed ad it does nothing.
void HouseFullScreen::Show(std::function<void(const AdReward&)> onReward) {
    if (destroyed_) return;
    if (used_ || network_.behaviour.openFails || network_.shownFullScreen()) {
        // The error is chosen before used_ is set. An ad refused because another is showing
        // reports 20 the first time and 19 on a further try.
        const AdError error = used_ ? AdError{ERROR_ALREADY_SHOWN, "house", "The ad has already been shown."}
                                    : AdError{ERROR_OPEN_FAILED, "house", "The ad could not be opened."};
        used_ = true;
        Raise([this, error] {
            if (auto f = events.onFullScreenContentFailed) f(error);
        });
        return;
    }
    used_ = true;
    // Must be set, along with the start time, before Build, which ends in a Tick that does nothing
    // unless the ad is showing.
    showing_ = true;
    rewarded_ = false;
    shownAt_ = network_.engine().time.realTime;
    onReward_ = std::move(onReward);
    Build();
    // All three events are posted with no delay, so they arrive in this order: opened, impression,
    // paid.
    Raise([this] {
        if (auto f = events.onFullScreenContentOpened) f();
    });
    Raise([this] {
        if (auto f = events.onImpressionRecorded) f();
    });
    Raise([this] {
        if (auto f = events.onPaid) f(AdValue{format_ == AdFormat::Rewarded ? 15000 : 8000, "USD"});
    });
}

double HouseFullScreen::shownFor() const {
    return showing_ ? network_.engine().time.realTime - shownAt_ : 0.0;
}

bool HouseFullScreen::closable() const {
    if (!showing_) return false;
    // A rewarded card may be closed at any time; leaving early forfeits the reward.
    if (format_ == AdFormat::Rewarded) return true;
    // The small tolerance keeps rounding in the time difference from holding the card closed for
    // one more frame. The reward and auto-close checks in Tick use the same margin.
    return shownFor() + 1e-6 >= network_.behaviour.closeDelaySeconds;
}

// Draws the card for the next advert and stores handles to the parts that Tick updates. The texts
// of the advert keep the language of this moment; only the countdown line follows a later change.
void HouseFullScreen::Build() {
    RemoveCard();
    const HouseCreative& c = network_.NextCreative();
    const bool tr = Turkish(network_.language);
    Engine& e = network_.engine();
    SceneObject& overlay = network_.Overlay();
    e.BeginBatch();
    SceneObject* back = e.CreateObject("Ad Card", &overlay);
    auto* rt = back->AddComponent<RectTransform>();
    rt->Stretch();
    back->AddComponent<Image>()->color = CARD_BACK;  // takes every press meant for the game below
    Image* card = Box(*back, "Card", {0.5f, 0.5f}, {0, 0}, {1280, 820}, CARD, 36.0f);
    SceneObject& k = card->object();
    Box(k, "Badge", {0.0f, 1.0f}, {40, -40}, {250, 60}, BADGE, 10.0f)->raycastTarget = false;
    Label(k, "Badge Text", tr ? "REKLAM" : "ADVERTISEMENT", {0.0f, 1.0f}, {40, -40}, {250, 60}, 28, DARK);
    Box(k, "Glow", {0.5f, 0.5f}, {0, 110}, {420, 420}, Vec4(c.color.x, c.color.y, c.color.z, 0.18f), 0.0f,
        "circle")
        ->raycastTarget = false;
    Box(k, "Picture", {0.5f, 0.5f}, {0, 110}, {360, 360}, c.color, 0.0f, c.shape)->raycastTarget = false;
    Label(k, "Headline", tr ? c.headlineTurkish : c.headlineEnglish, {0.5f, 0.0f}, {0, 200}, {1180, 100}, 76,
          WHITE);
    Label(k, "Body", tr ? c.bodyTurkish : c.bodyEnglish, {0.5f, 0.0f}, {0, 120}, {1180, 60}, 36, DIM);
    Text* countdown =
        Label(k, "Countdown", "", {1.0f, 1.0f}, {-170, -40}, {520, 60}, 32, DIM, TextAnchor::MiddleRight);
    Image* close =
        Box(k, "Close Ad", {1.0f, 1.0f}, {-30, -30}, {120, 120}, Vec4(0.2f, 0.22f, 0.28f, 1.0f), 60.0f);
    Box(close->object(), "Icon", {0.5f, 0.5f}, {0, 0}, {64, 64}, WHITE, 0.0f, "close")->raycastTarget = false;
    auto* button = close->object().AddComponent<Button>();
    std::weak_ptr<HouseFullScreen> weak = shared_from_this();
    button->onClick.AddListener([weak] {
        // Checks closable again at the press, so a press that arrives during the countdown has no
        // effect.
        if (auto ad = weak.lock(); ad && ad->closable()) ad->Close();
    });
    e.EndBatch();
    card_ = back;
    closeButton_ = &close->object();
    countdown_ = &countdown->object();
    // Sets the countdown text and the state of the close button at once, so the card is never seen
    // with an empty line or an early button.
    Tick();
}

// Advances a showing ad by one frame: earns the reward, refreshes the countdown and the close
// button, and closes the card when auto-close is on.
void HouseFullScreen::Tick() {
    if (!showing_) return;
    const double shown = shownFor();
    const bool tr = Turkish(network_.language);
    const HouseAdBehaviour& b = network_.behaviour;
    // rewarded_ lets the reward be raised once per show. Closing earlier clears showing_, so this
    // point is not reached and no reward is raised.
    if (format_ == AdFormat::Rewarded && !rewarded_ && shown + 1e-6 >= b.rewardDelaySeconds) {
        rewarded_ = true;
        auto reward = onReward_;
        Raise([reward] {
            if (reward) reward(AdReward{10.0, "coins"});
        });
    }
    std::string text;
    if (format_ == AdFormat::Rewarded) {
        // Rounds up, so the number reaches 0 only when the delay is over: with a delay of 5 s and
        // 1.2 s shown, 3.8 becomes 4.
        const int left = static_cast<int>(std::ceil(std::max(0.0, b.rewardDelaySeconds - shown)));
        text = rewarded_ ? (tr ? "Ödül kazanıldı!" : "Reward earned!")
                         : (tr ? "Ödül " + std::to_string(left) + " sn sonra"
                               : "Reward in " + std::to_string(left) + " s");
    } else if (!closable()) {
        const int left = static_cast<int>(std::ceil(std::max(0.0, b.closeDelaySeconds - shown)));
        text =
            tr ? std::to_string(left) + " sn sonra kapatılabilir" : "Close in " + std::to_string(left) + " s";
    }
    if (SceneObject* c = countdown_.Get()) {
        if (auto* t = c->GetComponent<Text>()) t->text = text;
    }
    if (SceneObject* close = closeButton_.Get()) close->SetActive(closable());
    if (b.autoCloseSeconds > 0.0f) {
        // Auto-close waits for the delays that bind a player. With autoClose 2, a closeDelay of 5
        // moves the end to 5 s, and a rewardDelay of 5 moves it to 5.25 s, which leaves time for
        // the reward to be earned and its text seen.
        const double at = format_ == AdFormat::Rewarded
                              ? std::max<double>(b.autoCloseSeconds, b.rewardDelaySeconds + 0.25)
                              : std::max<double>(b.autoCloseSeconds, b.closeDelaySeconds);
        if (shown + 1e-6 >= at) Close();
    }
}

// Ends the show and raises the close event; a second call does nothing. The ad is not marked
// destroyed, because Raise would then discard this event. A reward queued before it has the lower
// order number or the earlier time, so it is delivered first.
void HouseFullScreen::Close() {
    if (!showing_) return;
    showing_ = false;
    RemoveCard();
    Raise([this] {
        if (auto f = events.onFullScreenContentClosed) f();
    });
}

}  // namespace eng
