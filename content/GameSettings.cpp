#include "content/GameSettings.h"

#include <charconv>

namespace content {

const std::vector<GameSetting>& GameSettings() {
    using Kind = GameSetting::Kind;
    static const std::vector<GameSetting> table = {
        {"productName", Kind::Text, 0, 0, "the edition's product name"},
        {"mobileController", Kind::Switch, 0, 0, "on-screen driving controls (default true)"},
        {"websiteUrl", Kind::WebAddress, 0, 0, "address behind the garage's Website button"},
        {"privacyPolicyUrl", Kind::WebAddress, 0, 0, "address behind Privacy Policy"},
        {"moreGamesUrl", Kind::WebAddress, 0, 0, "address behind More Games"},
        {"provingGroundCar", Kind::Text, 0, 0, "car of --scene ProvingGround"},
        {"provingGroundScheme", Kind::WholeNumber, 0, 3, "control scheme on the proving ground"},
        {"provingGroundPreset", Kind::WholeNumber, 0, 7, "handling preset on the proving ground"},
        {"webUrl", Kind::WebAddress, 0, 0, "launch report endpoint (https only; empty: no report)"},
        {"webCaFile", Kind::Text, 0, 0, "extra certificate authority (PEM file) for the launch report"},
    };
    return table;
}

namespace {

bool IsSwitch(const std::string& v) {
    for (const char* word : {"true", "false", "1", "0", "on", "off"}) {
        if (v == word) return true;
    }
    return false;
}

bool IsWholeNumber(const std::string& v, int min, int max) {
    int n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && n >= min && n <= max;
}

bool IsWebAddress(const std::string& v) {
    return v.rfind("https://", 0) == 0 || v.rfind("http://", 0) == 0;
}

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
        if (!Fits(*known, value)) return "setting " + key + "=" + value + ": expected " + Expectation(*known);
    }
    return {};
}

std::string GameSettingsHelp() {
    std::string out = "Game settings (--set KEY=VALUE or --config FILE):\n";
    for (const GameSetting& s : GameSettings()) {
        std::string line = "  " + std::string(s.key);
        line.resize(24, ' ');
        out += line + s.meaning + "; " + Expectation(s) + "\n";
    }
    return out;
}

}  // namespace content
