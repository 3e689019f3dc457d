#pragma once
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/services/AdService.h"

namespace eng {

class HouseAd;
class HouseBanner;
class HouseFullScreen;

// One creative of the house network: the game's own products, in each interface language.
struct HouseCreative {
    std::string headlineEnglish, headlineTurkish;
    std::string bodyEnglish, bodyTurkish;
    std::string shape = "car";  // an interface shape drawn on the card (see UiShapes)
    Vec4 color{1.0f, 0.70f, 0.10f, 1.0f};
};

// How loads and shows turn out. The settings "ads.outcome", "ads.fillRate", "ads.failureRate",
// "ads.latency", "ads.init", "ads.openFails", "ads.closeDelay", "ads.rewardDelay" and "ads.autoClose" set
// them at start (config file or --set); the script command "ads ..." changes them during a run.
struct HouseAdBehaviour {
    enum class Outcome { Random, Fill, NoFill, Error };
    Outcome outcome = Outcome::Random;  // Random draws from the two rates below
    float fillRate = 1.0f;              // 0..1, share of loads that get an ad
    float failureRate = 0.0f;           // 0..1, share of loads that fail with a network error
    float latencySeconds = 0.4f;        // real seconds from a request to its completion
    bool initFails = false;             // initialisation completes without a status
    bool openFails = false;             // full-screen shows fail to open
    float closeDelaySeconds = 3.0f;     // countdown before a full-screen card can be closed
    float rewardDelaySeconds = 5.0f;    // watching time that earns a rewarded ad's reward
    // Seconds after which a card closes itself as if the player had closed it (a rewarded card
    // not before its reward); 0 keeps it until it is closed. Headless runs have no player.
    float autoCloseSeconds = 0.0f;
};

// The game's own ad network: no connection, no outside code. Banners are strips and full-screen
// ads are cards drawn by the interface on an overlay canvas kept across scenes; every completion
// and event is queued and raised on the main thread at the start of a later frame.
class HouseAdNetwork : public EngineModule, public AdService {
  public:
    explicit HouseAdNetwork(Engine& engine);
    ~HouseAdNetwork() override;

    HouseAdBehaviour behaviour;
    std::vector<HouseCreative> creatives;
    // "English" or "Turkish": the language the cards and strips are written in.
    std::string language = "English";

    // AdService.
    void SetRaiseEventsOnMainThread(bool on) override;
    void Initialize(std::function<void(const AdInitStatus*)> done) override;
    void SetRequestConfiguration(const AdRequestConfiguration& configuration) override;
    const AdRequestConfiguration& requestConfiguration() const override { return configuration_; }
    void SetLanguage(const std::string& name) override { language = name; }
    std::shared_ptr<BannerAd> CreateBanner(const std::string& unitId, AdPosition position) override;
    void LoadInterstitial(const std::string& unitId, const AdRequest& request,
                          AdLoadCallback<FullScreenAd> done) override;
    void LoadRewarded(const std::string& unitId, const AdRequest& request,
                      AdLoadCallback<RewardedAd> done) override;
    void LoadAppOpen(const std::string& unitId, const AdRequest& request,
                     AdLoadCallback<FullScreenAd> done) override;
    int AddAppStateListener(std::function<void(AppState)> listener) override;
    void RemoveAppStateListener(int id) override;

    // Tells the listeners that the game went to the background or came back.
    void NotifyAppState(AppState state);

    // What the game asked for, for tests and telemetry.
    struct RequestRecord {
        AdFormat format;
        std::string unitId;
        AdRequest request;
        bool personalized;
    };
    const std::vector<RequestRecord>& requests() const { return requests_; }
    int initializeCalls() const { return initializeCalls_; }
    // The full-screen ad in front, or none.
    HouseFullScreen* shownFullScreen() const;
    // Closes the full-screen ad in front, as its close control does; false when none is.
    bool CloseFullScreen(bool evenDuringCountdown = false);
    // Where personalised ads are allowed (the consent step's answer); house ads carry no
    // profile either way, the flag is recorded with each request.
    std::function<bool()> personalizedAllowed;

    // Queues fn for the main thread, delay real seconds from now (at the earliest next frame).
    void Post(std::function<void()> fn, float delay = 0.0f);

    void BeginFrame() override;

    Engine& engine() { return engine_; }
    // The overlay root the strips and cards are built under (created on first use).
    SceneObject& Overlay();
    const HouseCreative& NextCreative();

  private:
    friend class HouseBanner;
    struct Pending {
        double at;
        long long order;
        std::function<void()> fn;
    };
    template <class T>
    void LoadFullScreen(AdFormat format, const std::string& unitId, const AdRequest& request,
                        AdLoadCallback<T> done);
    // The outcome of one load: none on fill, else the error to report.
    bool DrawLoadError(AdError& error);
    // The settings are read on first use: the engine exists before its configuration is applied.
    void ReadSettings();
    bool settingsRead_ = false;
    void RegisterCommands();
    void Tick();

    Engine& engine_;
    AdRequestConfiguration configuration_;
    std::vector<Pending> pending_;
    long long nextOrder_ = 0;
    std::vector<RequestRecord> requests_;
    std::vector<std::weak_ptr<HouseAd>> ads_;
    std::vector<std::pair<int, std::function<void(AppState)>>> appStateListeners_;
    int nextListenerId_ = 1;
    int initializeCalls_ = 0;
    int nextResponse_ = 1;
    size_t nextCreative_ = 0;
    std::mt19937 random_{20240611u};
    Ref<SceneObject> overlay_;
};

// The network's ad objects; the game sees them through the AdService interfaces.
class HouseAd {
  public:
    HouseAd(HouseAdNetwork& network, AdFormat format, std::string unitId, std::string responseId);
    virtual ~HouseAd() = default;
    AdFormat houseFormat() const { return format_; }
    const std::string& houseUnitId() const { return unitId_; }
    bool isDestroyed() const { return destroyed_; }
    AdResponseInfo responseInfo() const;
    virtual void Tick() {}

  protected:
    // Raises one of this ad's events later, unless the ad is gone by then.
    void Raise(std::function<void()> fn);
    virtual AdEvents& houseEvents() = 0;
    virtual std::weak_ptr<HouseAd> self() = 0;
    HouseAdNetwork& network_;
    AdFormat format_;
    std::string unitId_;
    std::string responseId_;
    bool destroyed_ = false;
    friend class HouseAdNetwork;
};

class HouseBanner : public BannerAd, public HouseAd, public std::enable_shared_from_this<HouseBanner> {
  public:
    HouseBanner(HouseAdNetwork& network, std::string unitId, AdPosition position);
    ~HouseBanner() override;
    AdFormat format() const override { return AdFormat::Banner; }
    const std::string& unitId() const override { return unitId_; }
    AdResponseInfo GetResponseInfo() const override { return responseInfo(); }
    void Destroy() override;
    bool destroyed() const override { return destroyed_; }
    void LoadAd(const AdRequest& request) override;
    void Show() override;
    void Hide() override;
    bool visible() const override;
    bool loaded() const { return loaded_; }
    AdPosition position() const { return position_; }
    void Tick() override;

  private:
    AdEvents& houseEvents() override { return events; }
    std::weak_ptr<HouseAd> self() override { return std::static_pointer_cast<HouseAd>(shared_from_this()); }
    // Draws the strip of the creative in the network's current language.
    void Build(const HouseCreative& creative);
    void Click();
    AdPosition position_;
    HouseCreative creative_;     // what the strip shows, kept to redraw it in another language
    std::string builtLanguage_;  // the language the strip was drawn in
    bool loaded_ = false;
    bool hidden_ = false;
    bool impressed_ = false;
    int loadGeneration_ = 0;
    Ref<SceneObject> strip_;
};

class HouseFullScreen : public RewardedAd,
                        public HouseAd,
                        public std::enable_shared_from_this<HouseFullScreen> {
  public:
    HouseFullScreen(HouseAdNetwork& network, AdFormat format, std::string unitId, std::string responseId);
    ~HouseFullScreen() override;
    AdFormat format() const override { return format_; }
    const std::string& unitId() const override { return unitId_; }
    AdResponseInfo GetResponseInfo() const override { return responseInfo(); }
    void Destroy() override;
    bool destroyed() const override { return destroyed_; }
    bool CanShow() const override;
    void Show() override;
    void Show(std::function<void(const AdReward&)> onReward) override;
    void Tick() override;

    bool showing() const { return showing_; }
    bool closable() const;
    // Seconds the card has been in front.
    double shownFor() const;
    void Close();

  private:
    AdEvents& houseEvents() override { return events; }
    std::weak_ptr<HouseAd> self() override { return std::static_pointer_cast<HouseAd>(shared_from_this()); }
    void Build();
    void RemoveCard();
    bool used_ = false;
    bool showing_ = false;
    bool rewarded_ = false;
    double shownAt_ = 0.0;
    std::function<void(const AdReward&)> onReward_;
    Ref<SceneObject> card_;
    Ref<SceneObject> closeButton_;
    Ref<SceneObject> countdown_;
};

}  // namespace eng
