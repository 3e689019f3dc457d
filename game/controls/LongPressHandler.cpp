/*
 * Counts how long a pointer stays down on the element and runs the listed actions once the time is
 * reached; leaving the element ends the hold just as lifting does.
 */
#include "game/controls/LongPressHandler.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/EventTrigger.h"

namespace game {

void LongPressHandler::OnStart() {
    auto* trigger = object().GetComponent<eng::EventTrigger>();
    if (!trigger) return;
    trigger->Add(eng::PointerEventType::PointerDown, [this](const eng::PointerEvent&) {
        _isPointerDown = true;
        _timer = 0.0f;
    });
    trigger->Add(eng::PointerEventType::PointerUp,
                 [this](const eng::PointerEvent&) { _isPointerDown = false; });
    trigger->Add(eng::PointerEventType::PointerExit,
                 [this](const eng::PointerEvent&) { _isPointerDown = false; });
}

void LongPressHandler::OnFrame() {
    if (!_isPointerDown) return;
    _timer += engine().time.frameTime;
    if (_timer < requiredHoldTime) return;
    // The hold is ended before the actions run, so a finger that stays down does not fire them
    // again on the next frame.
    _isPointerDown = false;
    _timer = 0.0f;
    ++firedCount;
    // Copied first: an action may change the list (or destroy this component's object).
    const auto actions = onLongPressExecuted;
    for (const auto& action : actions) {
        if (action) action();
    }
}

}  // namespace game
