/*
 * Plays a text script against the engine, one Step per frame. The text becomes a list of numbered,
 * trimmed lines; Step looks up each line's first word in a command table and goes on until a
 * command waits, asks for a retry, fails or ends the script. The constructor fills the table with
 * the built-in commands, and RegisterCommand adds to the same table. Load checks the text before
 * it replaces the current script. The first failure is kept, ends the script and asks the
 * application to quit with status 2.
 */
#include "engine/host/Automation.h"

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace eng {
namespace {

// Text of blanks alone gives an empty string. Removing '\r' as well lets scripts with Windows line
// ends work.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// The whole string has to be used up: for "2x" stoi reads 2 but used is 1, so the result is false.
// In that case out has already been changed, so read it only after true. Overflow and non-numbers
// throw and end as false.
bool ToInt(const std::string& s, int& out) {
    try {
        size_t used = 0;
        out = std::stoi(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

bool Automation::IsPlainDecimal(const std::string& s) {
    // Digits with at most one point, an optional minus in front: no exponent, no hexadecimal,
    // no "inf" or "nan", which the standard parsers would take.
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            digits = true;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // The digit test refuses "", "-" and ".". The length counts the sign and the point too.
    return digits && s.size() <= 32;
}

// The shape test comes first because stof alone would take "1e3" or "inf". With at most 32
// characters the value stays below 1e32, well inside the range of a float.
bool Automation::ParseFloat(const std::string& s, float& out) {
    if (!IsPlainDecimal(s)) return false;
    try {
        size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

bool Automation::IsKeyName(const std::string& name) {
    // The names the window host gives keys: SDL's key names, in lower case.
    return !name.empty() && SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN;
}

// The commands capture this, so they are valid only while this object stays at its address. They
// fetch Input when they run, not when they are registered.
Automation::Automation(Engine& engine) : engine_(engine) {
    RegisterCommand("wait", [this](const std::vector<std::string>& a, const std::string&) {
        Result r;
        std::string error;
        if (a.size() != 1 || !CheckWait(a[0], r.waitSeconds, error)) return Result{false, error};
        return r;
    });
    RegisterCommand("key", [this](const std::vector<std::string>& a, const std::string& rest) {
        if (a.size() < 2 || (a[0] != "down" && a[0] != "up")) return Result{false, "key takes down|up NAME"};
        // The name is cut from rest, not taken from a[1], so that blanks survive: "down left
        // shift" without its first 4 characters, trimmed, is "left shift".
        std::string name = Trim(rest.substr(a[0].size()));
        if (!IsKeyName(name)) return Result{false, "unknown key name \"" + name + "\""};
        engine_.Module<Input>().SetKey(name, a[0] == "down");
        return Result{};
    });
    RegisterCommand("mouse", [this](const std::vector<std::string>& a, const std::string&) {
        Input& in = engine_.Module<Input>();
        if (a.size() == 2 && (a[0] == "down" || a[0] == "up")) {
            int b = 0;
            if (!ToInt(a[1], b) || b < 0 || b > 2) return Result{false, "mouse down|up takes a button 0..2"};
            in.SetMouseButton(b, a[0] == "down");
            return Result{};
        }
        float x = 0, y = 0;
        if (a.size() == 3 && a[0] == "move" && ParseFloat(a[1], x) && ParseFloat(a[2], y)) {
            in.SetMousePosition({x, y});
            return Result{};
        }
        return Result{false, "mouse takes down|up BUTTON or move X Y"};
    });
    RegisterCommand("touch", [this](const std::vector<std::string>& a, const std::string&) {
        int id = 0;
        float x = 0, y = 0;
        // The size test must stay first: it guards the a[1] to a[3] reads after it.
        if (a.size() != 4 || !ToInt(a[1], id) || !ParseFloat(a[2], x) || !ParseFloat(a[3], y)) {
            return Result{false, "touch takes down|move|up ID X Y"};
        }
        Input& in = engine_.Module<Input>();
        if (a[0] == "down") {
            in.TouchDown(id, {x, y});
        } else if (a[0] == "move") {
            in.TouchMove(id, {x, y});
        } else if (a[0] == "up") {
            in.TouchUp(id, {x, y});
        } else {
            return Result{false, "touch takes down|move|up ID X Y"};
        }
        return Result{};
    });
    RegisterCommand("expect-scene", [this](const std::vector<std::string>&, const std::string& rest) {
        // Compares once, without a retry, so the scene has to be active already when this line
        // runs; put a wait before it if a change is under way.
        const std::string& active = engine_.scenes().activeSceneName();
        if (active != rest)
            return Result{false, "expected scene \"" + rest + "\" but \"" + active + "\" is active"};
        return Result{};
    });
    RegisterCommand("quit", [this](const std::vector<std::string>&, const std::string&) {
        engine_.application.Quit(0);
        // Ends the loop in Step at once, so lines after quit do not run.
        finished_ = true;
        return Result{};
    });
    RegisterCommand("log", [](const std::vector<std::string>&, const std::string& rest) {
        Log::Info("script: " + rest);
        return Result{};
    });
}

// Used both by Check and by the wait command itself, because LoadText takes text that Check has
// not seen. Zero is allowed, and so is a wait exactly as long as the limit.
bool Automation::CheckWait(const std::string& text, float& seconds, std::string& error) const {
    if (!ParseFloat(text, seconds) || seconds < 0.0f) {
        error = "wait takes seconds as a plain decimal number (for example 2.5), got \"" + text + "\"";
        return false;
    }
    if (seconds > runLimitSeconds) {
        // A stream prints 2.5 as "2.5", where std::to_string would give "2.500000".
        std::ostringstream limit;
        limit << runLimitSeconds;
        error = "wait " + text + " is longer than the run's limit of " + limit.str() + " s";
        return false;
    }
    return true;
}

// The script already loaded stays untouched on every refusal, as LoadText is reached only at the
// end.
bool Automation::Load(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder, a device or a pipe would read as empty or never end.
    if (!fs::is_regular_file(path, ec)) {
        error = "script " + path + (fs::exists(path, ec) ? " is not a regular file" : " does not exist");
        return false;
    }
    // If the size cannot be read, file_size returns the largest possible value, so that case is
    // refused here too.
    if (fs::file_size(path, ec) > MAX_SCRIPT_BYTES) {
        error = "script " + path + " is larger than " + std::to_string(MAX_SCRIPT_BYTES / 1024) + " KiB";
        return false;
    }
    std::ifstream f(path);
    if (!f) {
        error = "cannot read script " + path;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    if (!Check(ss.str(), error)) {
        error = "script " + path + ": " + error;
        return false;
    }
    LoadText(ss.str());
    return true;
}

// Only the arguments of wait are checked ahead of the run. An unknown verb or a bad argument
// elsewhere shows up when Execute reaches the line.
bool Automation::Check(const std::string& text, std::string& error) const {
    std::istringstream in(text);
    std::string line;
    int n = 0, commands = 0;
    while (std::getline(in, line)) {
        ++n;
        const std::string where = "line " + std::to_string(n) + ": ";
        // Measured before trimming, so outer blanks and comment lines count as well.
        if (line.size() > MAX_LINE_LENGTH) {
            error = where + "longer than " + std::to_string(MAX_LINE_LENGTH) + " characters";
            return false;
        }
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        ++commands;
        std::istringstream words(t);
        std::string verb;
        words >> verb;
        if (verb == "wait") {
            std::string amount, extra;
            // "wait 1 2" puts "2" in extra and leaves why empty, which selects the general
            // message. A bare "wait" leaves amount empty, and CheckWait explains that one.
            words >> amount >> extra;
            float seconds = 0.0f;
            std::string why;
            if (!extra.empty() || !CheckWait(amount, seconds, why)) {
                error = where + (why.empty() ? "wait takes one number of seconds" : why);
                return false;
            }
        }
    }
    if (commands == 0) {
        error = "has no commands (only blank lines and comments)";
        return false;
    }
    return true;
}

void Automation::LoadText(const std::string& text) {
    lines_.clear();
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Counts skipped lines too, so messages match the script as written: after a comment and a
        // blank line, the first command is stored with number 3.
        ++n;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        lines_.emplace_back(n, t);
    }
    next_ = 0;
    resumeAt_ = 0.0;
    framesToWait_ = 0;
    retryStarted_ = -1.0;
    // An empty script starts out finished, so Step does nothing.
    finished_ = lines_.empty();
    failed_ = false;
    failure_.clear();
}

void Automation::RegisterCommand(const std::string& verb, Command command) {
    // Registering a verb again replaces the earlier command, built-in ones included.
    commands_[verb] = std::move(command);
}

void Automation::Fail(const std::string& message) {
    // Step advances next_ only after a command succeeds, so here it still names the failing line.
    FailLine(next_, message);
}

void Automation::FailLine(size_t index, const std::string& message) {
    if (failed_) return;  // the first failure is the one to report
    failed_ = true;
    finished_ = true;
    int line = index < lines_.size() ? lines_[index].first : 0;
    failure_ = "script line " + std::to_string(line) + " (" +
               (index < lines_.size() ? lines_[index].second : "") + "): " + message;
    Log::Error(failure_);
    engine_.application.Quit(2);
}

void Automation::FailLastCommand(const std::string& message) {
    // By now next_ has moved past the command in question, so last_ is used.
    FailLine(last_, message);
}

Automation::Result Automation::Execute(const std::string& line) {
    std::istringstream s(line);
    std::string verb;
    s >> verb;
    std::vector<std::string> args;
    std::string w;
    while (s >> w) args.push_back(w);
    // Cutting by the verb's length relies on the stored line being trimmed, with the verb at
    // position 0.
    std::string rest = Trim(line.substr(verb.size()));
    auto it = commands_.find(verb);
    if (it == commands_.end()) return Result{false, "unknown command \"" + verb + "\""};
    return it->second(args, rest);
}

void Automation::Step() {
    if (finished_) return;
    // Frames are counted before time is looked at. After waitFrames = 1, the next Step only counts
    // down to 0 and the one after it runs the next command.
    if (framesToWait_ > 0) {
        --framesToWait_;
        return;
    }
    // The small margin absorbs rounding in the summed clock: at 2.4999999999 a wait until 2.5 is
    // over, instead of costing another frame.
    if (engine_.time.unscaledTime + 1e-9 < resumeAt_) return;
    while (next_ < lines_.size() && !finished_) {
        last_ = next_;
        Result r = Execute(lines_[next_].second);
        if (!r.ok) {
            Fail(r.error);
            return;
        }
        if (r.retry) {
            // Patience runs from the first retry: with 10 s, a command first retried at 3.0 fails
            // once the clock is past 13.0.
            if (retryStarted_ < 0) retryStarted_ = engine_.time.unscaledTime;
            if (engine_.time.unscaledTime - retryStarted_ > retryPatience) {
                Fail(r.error.empty() ? "gave up waiting" : r.error);
            }
            return;  // same line again next frame
        }
        // Cleared on success so that the next retrying command gets its full patience.
        retryStarted_ = -1.0;
        ++next_;
        if (r.waitSeconds > 0.0f || r.waitFrames > 0) {
            resumeAt_ = engine_.time.unscaledTime + r.waitSeconds;
            framesToWait_ = r.waitFrames;
            return;
        }
    }
    // A wait on the last line returns from the loop with finished_ still false. The script ends
    // only here, on the first Step after that wait is over.
    if (next_ >= lines_.size()) finished_ = true;
}

}  // namespace eng
