#include "engine/ui/EventTrigger.h"

namespace eng {

void EventTrigger::Add(PointerEventType type, std::function<void(const PointerEvent&)> callback) {
    triggers.push_back({type, std::move(callback)});
}

void EventTrigger::Fire(PointerEventType type, const PointerEvent& e) {
    // A callback may add entries; those wait for the next event.
    std::vector<std::function<void(const PointerEvent&)>> matching;
    for (const Entry& entry : triggers) {
        if (entry.type == type && entry.callback) matching.push_back(entry.callback);
    }
    for (auto& fn : matching) fn(e);
}

}  // namespace eng
