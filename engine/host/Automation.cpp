#include "engine/host/Automation.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace eng {
namespace {

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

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

bool Automation::ParseFloat(const std::string& s, float& out) {
    try {
        size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

Automation::Automation(Engine& engine) : engine_(engine) {
    RegisterCommand("wait", [](const std::vector<std::string>& a, const std::string&) {
        Result r;
        float s = 0;
        if (a.size() != 1 || !ParseFloat(a[0], s) || s < 0)
            return Result{false, "wait takes one number of seconds"};
        r.waitSeconds = s;
        return r;
    });
    RegisterCommand("key", [this](const std::vector<std::string>& a, const std::string& rest) {
        if (a.size() < 2 || (a[0] != "down" && a[0] != "up")) return Result{false, "key takes down|up NAME"};
        std::string name = Trim(rest.substr(a[0].size()));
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
        const std::string& active = engine_.scenes().activeSceneName();
        if (active != rest)
            return Result{false, "expected scene \"" + rest + "\" but \"" + active + "\" is active"};
        return Result{};
    });
    RegisterCommand("quit", [this](const std::vector<std::string>&, const std::string&) {
        engine_.application.Quit(0);
        finished_ = true;
        return Result{};
    });
    RegisterCommand("log", [](const std::vector<std::string>&, const std::string& rest) {
        Log::Info("script: " + rest);
        return Result{};
    });
}

bool Automation::Load(const std::string& path, std::string& error) {
    std::ifstream f(path);
    if (!f) {
        error = "cannot read script " + path;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    LoadText(ss.str());
    return true;
}

void Automation::LoadText(const std::string& text) {
    lines_.clear();
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        lines_.emplace_back(n, t);
    }
    next_ = 0;
    resumeAt_ = 0.0;
    framesToWait_ = 0;
    retryStarted_ = -1.0;
    finished_ = lines_.empty();
    failed_ = false;
    failure_.clear();
}

void Automation::RegisterCommand(const std::string& verb, Command command) {
    commands_[verb] = std::move(command);
}

void Automation::Fail(const std::string& message) {
    failed_ = true;
    finished_ = true;
    int line = next_ < lines_.size() ? lines_[next_].first : 0;
    failure_ = "script line " + std::to_string(line) + " (" +
               (next_ < lines_.size() ? lines_[next_].second : "") + "): " + message;
    Log::Error(failure_);
    engine_.application.Quit(2);
}

Automation::Result Automation::Execute(const std::string& line) {
    std::istringstream s(line);
    std::string verb;
    s >> verb;
    std::vector<std::string> args;
    std::string w;
    while (s >> w) args.push_back(w);
    std::string rest = Trim(line.substr(verb.size()));
    auto it = commands_.find(verb);
    if (it == commands_.end()) return Result{false, "unknown command \"" + verb + "\""};
    return it->second(args, rest);
}

void Automation::Step() {
    if (finished_) return;
    if (framesToWait_ > 0) {
        --framesToWait_;
        return;
    }
    if (engine_.time.unscaledTime + 1e-9 < resumeAt_) return;
    while (next_ < lines_.size() && !finished_) {
        Result r = Execute(lines_[next_].second);
        if (!r.ok) {
            Fail(r.error);
            return;
        }
        if (r.retry) {
            if (retryStarted_ < 0) retryStarted_ = engine_.time.unscaledTime;
            if (engine_.time.unscaledTime - retryStarted_ > retryPatience) {
                Fail(r.error.empty() ? "gave up waiting" : r.error);
            }
            return;  // same line again next frame
        }
        retryStarted_ = -1.0;
        ++next_;
        if (r.waitSeconds > 0.0f || r.waitFrames > 0) {
            resumeAt_ = engine_.time.unscaledTime + r.waitSeconds;
            framesToWait_ = r.waitFrames;
            return;
        }
    }
    if (next_ >= lines_.size()) finished_ = true;
}

}  // namespace eng
