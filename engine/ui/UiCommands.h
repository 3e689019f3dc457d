#pragma once
#include <map>
#include <string>

#include "engine/core/Math.h"

namespace eng {

class Engine;
class UiEvents;

// Automation commands that reach widgets, registered with the Automation module:
//   click TEXT       press the centre of the widget named or labelled TEXT, release it the
//                    next frame; waits (retries) while no such widget is active, interactable
//                    and uncovered, so a widget behind a loading screen is waited for
//   press TEXT       press and hold it (each held press has its own script pointer)
//   release TEXT     release the press held on TEXT
//   drag TEXT DX DY  press the centre, move by DX, DY reference pixels (x right, y up) over
//                    DRAG_MOVE_FRAMES frames, release
class UiCommands {
  public:
    static constexpr int DRAG_MOVE_FRAMES = 5;

    UiCommands(Engine& engine, UiEvents& events);
    void Register();

    // The screen point a command would press for TEXT; false with the reason in error when
    // there is no reachable widget yet.
    bool Locate(const std::string& text, Vec2& screenPoint, float& scaleFactor, std::string& error) const;

  private:
    Engine& engine_;
    UiEvents& events_;
    struct Held {
        int pointerId;
        Vec2 position;
    };
    std::map<std::string, Held> held_;
};

}  // namespace eng
