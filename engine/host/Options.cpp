/*
 * Turns the command line into an Options value and reads the settings file it may name. Errors
 * travel as text: an empty string means success, and the first problem found is returned as the
 * message. Arguments are read in one pass, with --set values held back; the config file is loaded
 * after that pass, and the held values are laid over it.
 */
#include "engine/host/Options.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

namespace eng {
namespace {

// Takes all that stod takes, exponents included, so "1e-3" is valid here. The finite test turns
// away "inf" and "nan", and the comparison with size turns away trailing text such as "5s".
bool ParseDouble(const std::string& s, double& out) {
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// from_chars does not throw, skip blanks or accept a plus sign. Text that is empty, too large for
// T or followed by anything else gives false: "60x" stops at the x, short of the end.
template <class T>
bool ParseInteger(const std::string& s, T& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// A raw string, so blanks and line breaks are printed as typed. Ranges given here are repeated by
// hand in the checks and messages of Parse; change them together.
std::string Options::HelpText() {
    return R"(Usage: sideslip [options]

  --headless            run without window or sound device, at a fixed frame time
  --dt SECONDS          frame time of a headless run, 0.0001 to 0.5 (default 0.016667)
  --seconds N           stop after N seconds of game time
  --frames N            stop after N frames
  --script FILE         run an automation script (see README); the run ends after its last
                        command unless --seconds or --frames give the length
  --telemetry FILE      write one JSON line of game state per second of game time
  --record-audio FILE   mix the game's sound into a WAV file (44.1 kHz, 16 bit) instead of
                        the sound card, one frame's time of sound per frame (headless runs too)
  --store PATH          store file (default: the user's data directory); one game
                        process owns it at a time
  --seed N              seed of the game's random generator
  --fullscreen          open full screen
  --size WxH            window size (default 1280x720)
  --touch               show the on-screen touch controls on a desktop
  --dev                 development run (log console on F1, frame-rate display)
  --console             open the log console at start (implies --dev)
  --scene NAME          first scene (default Start)
  --config FILE         JSON file of game settings (edition, endpoints, ad network)
  --set KEY=VALUE       one game setting, overriding the config file
  --help                this text

Environment:
  SIDESLIP_ASSETS       folder of the game's data files (default: the assets/ folder of the
                        source tree the game was built from)
  XDG_DATA_HOME         the data folder is $XDG_DATA_HOME/sideslip (default ~/.local/share/sideslip);
                        it holds the store and sideslip.log (warnings and errors, the previous
                        run's in sideslip.log.1)

Exit status: 0 success; 1 a script command, a telemetry or an audio recording write failed;
2 bad options or script, or a recording that cannot be started; 3 the store cannot be
used; 4 a data file could not be loaded (headless runs).
)";
}

// Fills o as it goes, so after an error o may hold the options read before it; use it only when
// the result is empty. When an option is repeated, the last value wins.
std::string Options::Parse(int argc, const char* const* argv, Options& o) {
    // No option or value of the game is anywhere near this long; a longer one is a mistake
    // (or an attack) and fails before anything reads it.
    for (int i = 1; i < argc; ++i) {
        if (std::char_traits<char>::length(argv[i]) > MAX_ARGUMENT_LENGTH)
            return "argument " + std::to_string(i) + " is longer than " +
                   std::to_string(MAX_ARGUMENT_LENGTH) + " characters";
    }
    // Takes i by reference and moves it onto the value, so the loop's own ++i then steps past it.
    // The value is taken as it stands, even if it starts with "--".
    auto need = [&](int& i, const std::string& flag) -> std::optional<std::string> {
        if (i + 1 >= argc) return std::nullopt;
        (void)flag;
        return std::string(argv[++i]);
    };
    // Held back until the config file is read, so --set wins wherever it stands on the command
    // line.
    std::map<std::string, std::string> overrides;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--touch") {
            o.touch = true;
        } else if (a == "--dev") {
            o.dev = true;
        } else if (a == "--console") {
            o.dev = o.console = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on, so a bad option after --help is still reported as an error.
            o.help = true;
        } else if (a == "--dt" || a == "--seconds" || a == "--frames" || a == "--seed" || a == "--script" ||
                   a == "--telemetry" || a == "--record-audio" || a == "--store" || a == "--config" ||
                   a == "--set" || a == "--size" || a == "--scene") {
            auto v = need(i, a);
            if (!v) return a + " needs a value";
            if (a == "--dt") {
                double d = 0;
                // Below a tenth of a millisecond the game clock would barely move.
                if (!ParseDouble(*v, d) || d < MIN_DT || d > 0.5)
                    return "--dt takes seconds from 0.0001 to 0.5, got " + *v;
                // Narrowed only after the range check: 0.0001 as a float is slightly less than
                // 0.0001, so a check on the float could refuse the documented minimum.
                o.dt = static_cast<float>(d);
            } else if (a == "--seconds") {
                double d = 0;
                if (!ParseDouble(*v, d) || d < 0.0) return "--seconds takes a non-negative number, got " + *v;
                o.seconds = d;
            } else if (a == "--frames") {
                long long n = 0;
                if (!ParseInteger(*v, n) || n < 0)
                    return "--frames takes a non-negative whole number, got " + *v;
                o.frames = n;
            } else if (a == "--seed") {
                unsigned long long n = 0;
                // The type is unsigned, so from_chars refuses a minus sign, and the range is 0 to
                // 18446744073709551615.
                if (!ParseInteger(*v, n)) return "--seed takes a whole number, got " + *v;
                o.seed = n;
            } else if (a == "--size") {
                // Splits at the first x: "1280x720" gives "1280" and "720", while "1280x720x2"
                // leaves "720x2", which ParseInteger refuses. The npos test must come before the
                // substr calls that use x.
                auto x = v->find('x');
                int w = 0, h = 0;
                if (x == std::string::npos || !ParseInteger(v->substr(0, x), w) ||
                    !ParseInteger(v->substr(x + 1), h) || w < 64 || h < 64 || w > 16384 || h > 16384) {
                    return "--size takes WIDTHxHEIGHT, got " + *v;
                }
                o.width = w;
                o.height = h;
            } else if (a == "--set") {
                // Only the first '=' splits, so "a=b=c" sets a to "b=c". An empty value is
                // allowed, an empty key is not.
                auto eq = v->find('=');
                if (eq == std::string::npos || eq == 0) return "--set takes KEY=VALUE, got " + *v;
                overrides[v->substr(0, eq)] = v->substr(eq + 1);
            } else if (a == "--script") {
                o.script = *v;
            } else if (a == "--telemetry") {
                o.telemetry = *v;
            } else if (a == "--record-audio") {
                o.recordAudio = *v;
            } else if (a == "--store") {
                o.store = *v;
            } else if (a == "--config") {
                o.config = *v;
            } else if (a == "--scene") {
                o.startScene = *v;
            }
        } else {
            return "unknown option " + a + " (see --help)";
        }
    }
    // Waits for the end of the loop so that only the last --config given is read.
    if (!o.config.empty()) {
        std::string err = LoadSettingsFile(o.config, o.settings);
        if (!err.empty()) return err;
    }
    for (auto& [k, v] : overrides) o.settings[k] = v;
    return {};
}

// Adds to out and overwrites equal keys, leaving others alone. Entries are stored one by one, so
// those before a refused one remain in out when an error is returned.
std::string LoadSettingsFile(const std::string& path, std::map<std::string, std::string>& out) {
    std::ifstream f(path);
    if (!f) return "cannot read config file " + path;
    // The false turns exceptions off: broken JSON comes back as a discarded value, which the next
    // line tests.
    nlohmann::json j = nlohmann::json::parse(f, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return "config file " + path + " is not a JSON object";
    for (auto& [k, v] : j.items()) {
        if (v.is_string()) {
            // Strings are taken by value because dump would keep the JSON quotes around them.
            out[k] = v.get<std::string>();
        } else if (v.is_number() || v.is_boolean()) {
            // Stores the JSON spelling, so true becomes "true" and 2.5 becomes "2.5". Null, arrays
            // and nested objects fall through to the error.
            out[k] = v.dump();
        } else {
            return "config file " + path + ": setting \"" + k + "\" must be a string, number or boolean";
        }
    }
    return {};
}

}  // namespace eng
