/*
 * Lets callbacks be attached to an object's pointer events by type. Each handler override passes
 * its event to Fire with the matching PointerEventType, and Fire runs the callbacks in triggers
 * that carry this type, in list order. They are copied out before the first one runs, so a
 * callback may change triggers without disturbing the round in progress.
 */
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvent.h"

namespace eng {

// Each value pairs with one handler interface and one override below; a new value never fires
// until it has both.
enum class PointerEventType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    BeginDrag,
    Drag,
    EndDrag
};

// Forwards pointer events of its object to callbacks set by the scene or other components.
// It handles every event type, so it also keeps them from bubbling to its ancestors.
class EventTrigger : public Component,
                     public PointerEnterHandler,
                     public PointerExitHandler,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public BeginDragHandler,
                     public DragHandler,
                     public EndDragHandler {
  public:
    // An entry with an empty callback is allowed and is skipped when its event fires.
    struct Entry {
        PointerEventType type = PointerEventType::PointerClick;
        std::function<void(const PointerEvent&)> callback;
    };
    // Several entries may share a type; duplicates are kept and each one is called.
    std::vector<Entry> triggers;

    void Add(PointerEventType type, std::function<void(const PointerEvent&)> callback);

    void OnPointerEnter(const PointerEvent& e) override { Fire(PointerEventType::PointerEnter, e); }
    void OnPointerExit(const PointerEvent& e) override { Fire(PointerEventType::PointerExit, e); }
    void OnPointerDown(const PointerEvent& e) override { Fire(PointerEventType::PointerDown, e); }
    void OnPointerUp(const PointerEvent& e) override { Fire(PointerEventType::PointerUp, e); }
    void OnPointerClick(const PointerEvent& e) override { Fire(PointerEventType::PointerClick, e); }
    void OnBeginDrag(const PointerEvent& e) override { Fire(PointerEventType::BeginDrag, e); }
    void OnDrag(const PointerEvent& e) override { Fire(PointerEventType::Drag, e); }
    void OnEndDrag(const PointerEvent& e) override { Fire(PointerEventType::EndDrag, e); }

  private:
    void Fire(PointerEventType type, const PointerEvent& e);
};

}  // namespace eng
