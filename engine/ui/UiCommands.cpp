/*
 * Registers the script commands click, press, release and drag, which work widgets by name or
 * label through queued pointer frames. Except for release, each first has Locate find the widget
 * and check that its centre can be hit. Wrong arguments give Fail, while a missing or covered
 * widget gives Retry, since that may clear up later. held_ ties a press to its later release by
 * keeping the pointer id and position under the text used. The callbacks capture this, so the
 * object must stay alive as long as they can be called.
 */
#include "engine/ui/UiCommands.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/host/Automation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvents.h"

namespace eng {
namespace {

using Result = Automation::Result;

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

Result Fail(const std::string& message) {
    Result r;
    r.ok = false;
    r.error = message;
    return r;
}

Result Retry(const std::string& message) {
    Result r;
    r.retry = true;
    r.error = message;
    return r;
}

// Resumes the script once every queued pointer frame has been applied.
Result WaitFor(int pendingFrames) {
    Result r;
    // One less than the pending count and not below 0: 3 pending frames give 2.
    r.waitFrames = pendingFrames > 0 ? pendingFrames - 1 : 0;
    return r;
}

}  // namespace

UiCommands::UiCommands(Engine& engine, UiEvents& events) : engine_(engine), events_(events) {}

// Writes screenPoint and scaleFactor only on success, and error only on failure.
bool UiCommands::Locate(const std::string& text, Vec2& screenPoint, float& scaleFactor,
                        std::string& error) const {
    SceneObject* control = events_.FindControl(text);
    if (!control) {
        error = "no active, interactable widget named or labelled " + Quoted(text);
        return false;
    }
    const RectTransform* rt = control->GetComponent<RectTransform>();
    const Vec2 center = rt->ScreenCenter();
    // A press at the centre must reach this control, not something lying over it (a loading
    // screen) or a control inside it: wait for the way to clear.
    SceneObject* top = nullptr;
    SceneObject* reached = events_.ControlAt(center, &top);
    if (!top) {
        error = "widget " + Quoted(text) + " has nothing a pointer can hit at its centre";
        return false;
    }
    if (reached != control) {
        // reached is null when the topmost object belongs to no control, such as a plain image;
        // the message then names that object.
        error = "widget " + Quoted(text) + " is covered by " + Quoted(reached ? reached->name : top->name);
        return false;
    }
    screenPoint = center;
    scaleFactor = rt->scaleFactor();
    return true;
}

void UiCommands::Register() {
    Automation& automation = engine_.Module<Automation>();

    automation.RegisterCommand("click", [this](const std::vector<std::string>&, const std::string& text) {
        if (text.empty()) return Fail("click takes the name or label of a widget");
        Vec2 at;
        float scale = 1.0f;
        std::string error;
        if (!Locate(text, at, scale, error)) return Retry("click " + Quoted(text) + ": " + error);
        const int id = UiEvents::SCRIPT_POINTER_ID;
        // Down and up go into separate frames, so the press is handled one frame before the
        // release.
        return WaitFor(events_.QueueScriptFrames(
            {{{UiEvents::ScriptStep::Down, id, at}}, {{UiEvents::ScriptStep::Up, id, at}}}));
    });

    automation.RegisterCommand("press", [this](const std::vector<std::string>&, const std::string& text) {
        if (text.empty()) return Fail("press takes the name or label of a widget");
        if (held_.count(text)) return Fail("press " + Quoted(text) + ": it is already held");
        Vec2 at;
        float scale = 1.0f;
        std::string error;
        if (!Locate(text, at, scale, error)) return Retry("press " + Quoted(text) + ": " + error);
        // Held presses take ids downwards from here, skipping those in use: with one press held,
        // the next gets SCRIPT_POINTER_ID - 2. Click and drag keep SCRIPT_POINTER_ID for
        // themselves, so they can run during a press without sharing its id.
        int id = UiEvents::SCRIPT_POINTER_ID - 1;
        while (
            std::any_of(held_.begin(), held_.end(), [id](const auto& h) { return h.second.pointerId == id; }))
            --id;
        // Recorded only after Locate succeeds; an earlier entry would make a retried press fail as
        // already held.
        held_[text] = Held{id, at};
        return WaitFor(events_.QueueScriptFrames({{{UiEvents::ScriptStep::Down, id, at}}}));
    });

    automation.RegisterCommand("release", [this](const std::vector<std::string>&, const std::string& text) {
        auto it = held_.find(text);
        // An empty text means the one held press. With several held it matches none, since press
        // refuses empty texts, and the command fails.
        if (text.empty() && held_.size() == 1) it = held_.begin();
        if (it == held_.end()) return Fail("release " + Quoted(text) + ": no press is held on it");
        // Copied because erase invalidates the iterator. The pointer goes up where it went down,
        // even if the widget has moved since.
        const Held h = it->second;
        held_.erase(it);
        return WaitFor(events_.QueueScriptFrames({{{UiEvents::ScriptStep::Up, h.pointerId, h.position}}}));
    });

    automation.RegisterCommand("drag", [this](const std::vector<std::string>&, const std::string& rest) {
        // The name may contain blanks; the two numbers are the last two words.
        const size_t lastSpace = rest.find_last_of(" \t");
        const size_t midSpace =
            lastSpace == std::string::npos ? std::string::npos : rest.find_last_of(" \t", lastSpace - 1);
        float dx = 0.0f, dy = 0.0f;
        // For "Music volume 40 0" the last blank precedes DY and the one before it precedes DX,
        // giving dx 40, dy 0 and the name "Music volume".
        if (midSpace == std::string::npos || !Automation::ParseFloat(rest.substr(lastSpace + 1), dy) ||
            !Automation::ParseFloat(rest.substr(midSpace + 1, lastSpace - midSpace - 1), dx)) {
            return Fail("drag takes TEXT DX DY");
        }
        // Drops the blanks between the name and DX. If only blanks precede DX, nothing is found
        // and the name is empty.
        const size_t nameEnd = rest.find_last_not_of(" \t", midSpace);
        const std::string text = nameEnd == std::string::npos ? std::string() : rest.substr(0, nameEnd + 1);
        if (text.empty()) return Fail("drag takes TEXT DX DY");
        Vec2 at;
        float scale = 1.0f;
        std::string error;
        if (!Locate(text, at, scale, error)) return Retry("drag " + Quoted(text) + ": " + error);
        const int id = UiEvents::SCRIPT_POINTER_ID;
        // DX and DY are in canvas units: a DX of 40 at scale 1.5 moves the pointer 60 pixels.
        const Vec2 offset = Vec2(dx, dy) * scale;
        std::vector<UiEvents::ScriptFrame> frames{{{UiEvents::ScriptStep::Down, id, at}}};
        // Spreads the way evenly over the move frames. The last has t = 1, so the pointer is
        // already at the end point when it goes up.
        for (int i = 1; i <= DRAG_MOVE_FRAMES; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(DRAG_MOVE_FRAMES);
            frames.push_back({{UiEvents::ScriptStep::Move, id, at + offset * t}});
        }
        frames.push_back({{UiEvents::ScriptStep::Up, id, at + offset}});
        return WaitFor(events_.QueueScriptFrames(frames));
    });
}

}  // namespace eng
