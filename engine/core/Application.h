#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace eng {

enum class NetworkReachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };

// Application-wide services: identity, frame-rate target, reachability, web addresses, quit.
struct Application {
    std::string productName = "Sideslip";
    std::string companyName = "Sideslip Games";
    std::string version = "0.1.0";
    std::string platform = "Linux";
    std::string deviceModel = "Desktop";
    int targetFrameRate = 60;
    bool isEditor = false;  // a development run (--dev): device-only steps are skipped
    bool isMobile = false;
    bool headless = false;  // no window: web addresses are logged, never opened
    bool quitRequested = false;
    int exitCode = 0;
    // Replaced by tests and scripts; the default asks the system whether a default route exists.
    std::function<NetworkReachability()> reachabilityCheck;
    // Replaced by tests; the default hands the address to the desktop's opener without a shell,
    // in a process the game does not wait for or leave behind (headless runs only log it).
    std::function<bool(const std::string&)> urlOpener;

    // Game settings that are not player settings (config file and --set).
    std::map<std::string, std::string> settings;
    std::string Setting(const std::string& key, const std::string& fallback = "") const;

    NetworkReachability internetReachability() const;
    // Only http and https addresses are opened; anything else is refused and logged.
    bool OpenURL(const std::string& url) const;
    void Quit(int code = 0);

    // Data the game could not load (a data file, a scene's part): each text names the file and
    // what is wrong. Headless runs end with a non-zero status once one is reported; window runs
    // show them on screen and go on with what could be built.
    std::vector<std::string> loadErrors;
    // Logs the text as an error and keeps it in loadErrors (the first MAX_LOAD_ERRORS).
    void ReportLoadError(const std::string& text);
    static constexpr size_t MAX_LOAD_ERRORS = 64;

    // Memory figures for diagnostics, in bytes.
    static double ResidentBytes();
    static double PeakResidentBytes();
};

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

struct Screen {
    int width = 1280;
    int height = 720;
    float dpi = 96.0f;  // may be 0 where the system cannot tell
    bool fullScreen = false;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    bool autorotateToPortrait = false;
    bool autorotateToPortraitUpsideDown = false;
    bool autorotateToLandscapeLeft = true;
    bool autorotateToLandscapeRight = true;
    // The fixed-DPI render scaling factor (0..1]: the scene is drawn into a buffer this much smaller.
    float renderScale = 1.0f;
    // The desktop cursor: held in the window (mouse movement still reported) and shown or not.
    // The window host applies both each frame; a touch device has no cursor.
    bool cursorLocked = false;
    bool cursorVisible = true;
    // Set by SetResolution; the window host applies and clears it.
    bool resolutionRequested = false;
    int requestedWidth = 0;
    int requestedHeight = 0;

    void SetResolution(int w, int h, bool full);
};

struct QualitySettings {
    std::vector<std::string> names{"Low", "Medium", "High"};
    int level = 2;
    int antiAliasing = 0;  // MSAA samples: 0, 2, 4 or 8
    bool shadows = true;
    bool softShadows = true;
    void SetQualityLevel(int index);
};

// The global listener: overall volume and a pause for every game sound.
struct AudioListenerSettings {
    float volume = 1.0f;
    bool paused = false;
};

}  // namespace eng
