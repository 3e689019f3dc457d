#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// Command-line options of the game executable.
struct Options {
    bool headless = false;
    bool fullscreen = false;
    bool touch = false;    // force the on-screen controls on a desktop
    bool dev = false;      // development run: overlays available, device-only steps skipped
    bool console = false;  // open the log console overlay at start
    bool help = false;
    int width = 1280;
    int height = 720;
    float dt = 1.0f / 60.0f;  // fixed frame time of headless runs, seconds
    std::optional<double> seconds;
    std::optional<long long> frames;
    std::optional<unsigned long long> seed;
    std::string script;
    std::string telemetry;
    std::string recordAudio;           // WAV file the game's sound is mixed into instead of the sound card
    std::optional<std::string> store;  // --store as given; absent: the default path
    std::string config;
    std::string startScene = "Start";
    // Settings that are not player settings (edition, test mode, endpoints, ad behaviour):
    // from the config file, overridden by --set KEY=VALUE.
    std::map<std::string, std::string> settings;

    static constexpr size_t MAX_ARGUMENT_LENGTH = 4096;
    static constexpr double MIN_DT = 1e-4;  // seconds
    // Returns an error text for bad input, empty on success.
    static std::string Parse(int argc, const char* const* argv, Options& out);
    static std::string HelpText();
};

// Reads a flat JSON object of settings (string, number or boolean values) into out.
// Returns an error text, empty on success.
std::string LoadSettingsFile(const std::string& path, std::map<std::string, std::string>& out);

}  // namespace eng
