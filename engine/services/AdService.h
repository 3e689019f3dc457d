#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// The advertising network the game talks to: initialisation, banners, interstitial, rewarded and
// app-open ads with their events. Every event and completion is delivered on the main thread in a
// later frame, never inside the call that caused it, so a handler may destroy the very ad that
// raised it or start a new load. Ad objects are shared: the game owns them, the network keeps only
// weak links, so an ad dropped by the game raises nothing more.

struct AdError {
    int code = 0;
    std::string domain = "house";
    std::string message;
    std::string Describe() const;
};

// Who served an ad and for which request; shown in the game's log lines.
struct AdResponseInfo {
    std::string responseId;
    std::string adSource;
    std::string Describe() const;
};

// An impression's estimated earnings: micro units (a millionth of the currency unit).
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode = "USD";
};

struct AdReward {
    double amount = 0.0;
    std::string type;
};

struct AdRequest {
    // Network-specific switches, e.g. "collapsible" = "top" for a banner that folds.
    std::map<std::string, std::string> extras;
};

struct AdRequestConfiguration {
    std::vector<std::string> testDeviceIds;
};

// Present on a completed initialisation; a failed one completes with none.
struct AdInitStatus {
    std::map<std::string, std::string> adapters;  // adapter name -> state description
};

enum class AdPosition { Top, Bottom };
// The standard banner: a strip this size in units of the 1920 x 1080 reference canvas, centred
// on the top or bottom edge of the screen. Scenes keep that place free of their own widgets.
constexpr float BANNER_WIDTH = 960.0f;
constexpr float BANNER_HEIGHT = 84.0f;
enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };
enum class AppState { Foreground, Background };
const char* AppStateName(AppState state);
const char* AdFormatName(AdFormat format);

// Events an ad may raise after it was shown (or, for banners, loaded).
struct AdEvents {
    std::function<void(const AdValue&)> onPaid;
    std::function<void()> onImpressionRecorded;
    std::function<void()> onClicked;
    std::function<void()> onFullScreenContentOpened;
    std::function<void()> onFullScreenContentClosed;
    std::function<void(const AdError&)> onFullScreenContentFailed;
};

class Ad {
  public:
    virtual ~Ad() = default;
    AdEvents events;
    virtual AdFormat format() const = 0;
    virtual const std::string& unitId() const = 0;
    virtual AdResponseInfo GetResponseInfo() const = 0;
    // Releases what the ad shows; it raises nothing afterwards. Safe to call more than once and
    // from inside one of its own handlers.
    virtual void Destroy() = 0;
    virtual bool destroyed() const = 0;
};

// A strip at the top or bottom edge of the screen. It shows itself on load unless hidden.
class BannerAd : public Ad {
  public:
    std::function<void()> onBannerLoaded;
    std::function<void(const AdError&)> onBannerLoadFailed;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool visible() const = 0;
};

// Interstitial and app-open ads: one show each (single-use); CanShow is false once shown.
class FullScreenAd : public Ad {
  public:
    virtual bool CanShow() const = 0;
    virtual void Show() = 0;
};

class RewardedAd : public FullScreenAd {
  public:
    using FullScreenAd::Show;
    // onReward runs when the player has watched long enough to earn it (before the close event).
    virtual void Show(std::function<void(const AdReward&)> onReward) = 0;
};

template <class T>
using AdLoadCallback = std::function<void(std::shared_ptr<T> ad, const AdError* error)>;

class AdService {
  public:
    virtual ~AdService() = default;

    // The local network always raises events on the main thread; the switch is kept so callers
    // state what they rely on, and it is reported in the log.
    virtual void SetRaiseEventsOnMainThread(bool on) = 0;
    // Starts the network. done receives a status, or none when the start failed. A call while a
    // start is pending starts it again; each call gets its own completion.
    virtual void Initialize(std::function<void(const AdInitStatus*)> done) = 0;
    virtual void SetRequestConfiguration(const AdRequestConfiguration& configuration) = 0;
    // The language of the network's own texts on its ads: "English" or "Turkish".
    virtual void SetLanguage(const std::string& language) = 0;
    virtual const AdRequestConfiguration& requestConfiguration() const = 0;

    virtual std::shared_ptr<BannerAd> CreateBanner(const std::string& unitId, AdPosition position) = 0;
    virtual void LoadInterstitial(const std::string& unitId, const AdRequest& request,
                                  AdLoadCallback<FullScreenAd> done) = 0;
    virtual void LoadRewarded(const std::string& unitId, const AdRequest& request,
                              AdLoadCallback<RewardedAd> done) = 0;
    virtual void LoadAppOpen(const std::string& unitId, const AdRequest& request,
                             AdLoadCallback<FullScreenAd> done) = 0;

    // Application foreground and background notifications; the id removes the listener.
    virtual int AddAppStateListener(std::function<void(AppState)> listener) = 0;
    virtual void RemoveAppStateListener(int id) = 0;
};

}  // namespace eng
