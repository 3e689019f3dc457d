/*
 * Holds the table of settings that a config file or the command line may give, and judges values
 * against it. CheckGameSettings finds the row for each given key, and Fits passes the value to the
 * test for that row's kind. A misfit becomes a message worded by Expectation, which the help text
 * uses too, so both describe accepted values alike. Values are only checked here: they stay text
 * and nothing converts or stores them.
 */
#include "content/GameSettings.h"

#include <charconv>

namespace content {

// The table is built on the first call and lives until the program ends, so callers may keep
// references and pointers into it.
const std::vector<GameSetting>& GameSettings() {
    using Kind = GameSetting::Kind;
    // Each row is key, kind, min, max and meaning; the two bounds count only for WholeNumber and
    // are 0 elsewhere. The order of the rows is the order in the help.
    static const std::vector<GameSetting> table = {
        {"productName", Kind::Text, 0, 0, "the edition's product name"},
        {"mobileController", Kind::Switch, 0, 0, "on-screen driving controls (default true)"},
        {"websiteUrl", Kind::WebAddress, 0, 0, "address behind the garage's Website button"},
        {"privacyPolicyUrl", Kind::WebAddress, 0, 0, "address behind Privacy Policy"},
        {"moreGamesUrl", Kind::WebAddress, 0, 0, "address behind More Games"},
        {"provingGroundCar", Kind::Text, 0, 0, "car of --scene ProvingGround"},
        {"provingGroundScheme", Kind::WholeNumber, 0, 3, "control scheme on the proving ground"},
        {"provingGroundPreset", Kind::WholeNumber, 0, 7, "handling preset on the proving ground"},
        {"currentWeather", Kind::WholeNumber, 0, 4,
         "weather of the driving scene: 0 sunny, 1 rain, 2 snow, 3 overcast, 4 mixed (not stored)"},
        {"webUrl", Kind::WebAddress, 0, 0, "launch report endpoint (https only; empty: no report)"},
        {"webCaFile", Kind::Text, 0, 0, "extra certificate authority (PEM file) for the launch report"},
        {"ads.testMode", Kind::Switch, 0, 0,
         "advertising test mode: no edition table, debug consent (default off)"},
        {"ads.testDeviceId", Kind::Text, 0, 0, "the advertising test device of test mode (32 hex digits)"},
        {"ads.tessaroGames", Kind::Switch, 0, 0, "partner-account editions: missions hold the fuel break"},
        {"ads.minAdDelay", Kind::WholeNumber, 0, 86400,
         "fewest seconds of driving between fuel breaks (at least 5)"},
        {"ads.maxAdDelay", Kind::WholeNumber, 0, 86400, "seconds of driving before the latest fuel break"},
        {"ads.outcome", Kind::Text, 0, 0, "house ad loads: fill, no-fill, error or random (default)"},
        {"ads.fillRate", Kind::Text, 0, 0, "share of random house ad loads that fill, 0..1"},
        {"ads.failureRate", Kind::Text, 0, 0, "share of random house ad loads that fail, 0..1"},
        {"ads.latency", Kind::Text, 0, 0, "seconds from an ad request to its answer"},
        {"ads.init", Kind::Text, 0, 0, "ok or fail: how the ad network's start completes"},
        {"ads.openFails", Kind::Switch, 0, 0, "full-screen house ads fail to open"},
        {"ads.closeDelay", Kind::Text, 0, 0, "seconds before a house card can be closed (default 3)"},
        {"ads.rewardDelay", Kind::Text, 0, 0, "seconds of watching that earn a reward (default 5)"},
        {"ads.autoClose", Kind::Text, 0, 0, "seconds after which cards close themselves (headless 4)"},
        {"consent.geography", Kind::Text, 0, 0, "eea or other (default): whether a consent form is asked"},
        {"consent.update", Kind::Text, 0, 0, "ok or fail: how the consent information update completes"},
        {"consent.form", Kind::Text, 0, 0, "ok or fail: how the consent form completes"},
        {"consent.answer", Kind::Text, 0, 0, "consent or refuse: answer the consent form unattended"},
        {"date", Kind::Text, 0, 0, "the local date YYYY-MM-DD the daily ad limit counts by"},
        {"traffic", Kind::Switch, 0, 0, "computer cars in the driving scene at all (default true)"},
        {"trafficCars", Kind::WholeNumber, 0, 40,
         "computer cars chasing the player in the driving scene (default 12)"},
        {"trafficHeadStart", Kind::WholeNumber, 0, 600, "seconds before the chasers set off (default 30)"},
    };
    return table;
}

namespace {

// Exact, case-sensitive match: "on" passes, while "On", "yes" and an empty text do not.
bool IsSwitch(const std::string& v) {
    for (const char* word : {"true", "false", "1", "0", "on", "off"}) {
        if (v == word) return true;
    }
    return false;
}

// from_chars takes no leading space or plus sign and reports overflow as an error. The end pointer
// must reach the end of the text, so "12x" is refused although 12 was read. With the range 0 to 7,
// "7" fits and "8" does not.
bool IsWholeNumber(const std::string& v, int min, int max) {
    int n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && n >= min && n <= max;
}

// rfind from position 0 can match only at the start, which makes it a prefix test. Nothing after
// the scheme is examined.
bool IsWebAddress(const std::string& v) {
    return v.rfind("https://", 0) == 0 || v.rfind("http://", 0) == 0;
}

// The wording has to read well after "expected " in an error and after "; " in the help.
std::string Expectation(const GameSetting& s) {
    switch (s.kind) {
        case GameSetting::Kind::Text:
            return "a text";
        case GameSetting::Kind::Switch:
            return "true or false (or 1/0, on/off)";
        case GameSetting::Kind::WholeNumber:
            return "a whole number from " + std::to_string(s.min) + " to " + std::to_string(s.max);
        case GameSetting::Kind::WebAddress:
            return "an http:// or https:// address";
    }
    return "a text";
}

// The switch has no default, so a compiler can warn when a new kind is not handled; the final
// return only serves values outside the enum.
bool Fits(const GameSetting& s, const std::string& v) {
    switch (s.kind) {
        case GameSetting::Kind::Text:
            return true;
        case GameSetting::Kind::Switch:
            return IsSwitch(v);
        case GameSetting::Kind::WholeNumber:
            return IsWholeNumber(v, s.min, s.max);
        case GameSetting::Kind::WebAddress:
            return IsWebAddress(v);
    }
    return true;
}

}  // namespace

// Keys come in the map's sorted order and the first misfit ends the check, so warnings then holds
// only unknown keys that sort before it. An empty result means no misfit; warnings is added to,
// never cleared.
std::string CheckGameSettings(const std::map<std::string, std::string>& settings,
                              std::vector<std::string>& warnings) {
    for (const auto& [key, value] : settings) {
        const GameSetting* known = nullptr;
        for (const GameSetting& s : GameSettings()) {
            if (key == s.key) known = &s;
        }
        if (!known) {
            warnings.push_back("unknown setting " + key + " (see --help); kept, but nothing reads it");
            continue;
        }
        // For example, trafficCars=50 gives "setting trafficCars=50: expected a whole number from
        // 0 to 40".
        if (!Fits(*known, value)) return "setting " + key + "=" + value + ": expected " + Expectation(*known);
    }
    return {};
}

std::string GameSettingsHelp() {
    std::string out = "Game settings (--set KEY=VALUE or --config FILE):\n";
    for (const GameSetting& s : GameSettings()) {
        std::string line = "  " + std::string(s.key);
        // Pads the key to a column of 24, but resize would also cut a longer one. The longest keys
        // now have 19 characters, 21 with the indent; a new key must stay under 22 to keep a space
        // before its meaning.
        line.resize(24, ' ');
        out += line + s.meaning + "; " + Expectation(s) + "\n";
    }
    return out;
}

}  // namespace content
