#pragma once
#include "engine/core/Math.h"

namespace eng {

class SceneObject;

// One pointer's event: the mouse is one pointer, every finger its own, scripts have theirs.
// Positions in screen pixels, origin bottom left, y up. The objects are valid during the call
// only; keep a Ref to hold on to one.
struct PointerEvent {
    int pointerId = 0;
    Vec2 position{0.0f};
    Vec2 delta{0.0f};  // movement since the previous frame
    Vec2 pressPosition{0.0f};
    SceneObject* hitObject = nullptr;    // top-most raycast target under the pointer now
    SceneObject* pressObject = nullptr;  // the object that took this press's pointer-down
    SceneObject* dragObject = nullptr;   // the object that takes this press's drag events
    bool pressed = false;  // a press is in progress (also in its up and click); false when hovering
    bool dragging = false;
};

// Handler interfaces a component implements to receive pointer events. An event goes to the
// nearest object, from the hit object up through its ancestors, with an active and enabled
// component implementing the interface; every such component on that object gets it.

class PointerEnterHandler {
  public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEvent& e) = 0;
};

class PointerExitHandler {
  public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEvent& e) = 0;
};

class PointerDownHandler {
  public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEvent& e) = 0;
};

// Goes to the handler found from the object hit at the press, wherever the pointer is released,
// so a held control always learns that it was let go.
class PointerUpHandler {
  public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEvent& e) = 0;
};

// A release over the same click handler that was found at the press.
class PointerClickHandler {
  public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEvent& e) = 0;
};

class BeginDragHandler {
  public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEvent& e) = 0;
};

class DragHandler {
  public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(const PointerEvent& e) = 0;
};

class EndDragHandler {
  public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(const PointerEvent& e) = 0;
};

}  // namespace eng
