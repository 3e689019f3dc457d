/*
 * Turns the frame's mouse, finger and script input into handler calls on scene objects. BeginFrame
 * collects one sample per pointer, drops pointers that have no sample, then passes each sample to
 * Process, which finds the front-most hit and runs hover, press, move and release in that order.
 * Targets are chosen at press time and kept in the Pointer until Release, so one gesture keeps
 * talking to the same objects. Two caches support hit testing: laid-out graphics shared within a
 * frame, and recent front-most hits that last until layout, screen or canvases change. The text
 * search for controls and the queue of script frames serve the automation commands.
 */
#include "engine/ui/UiEvents.h"

#include <algorithm>
#include <functional>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvent.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiCommands.h"

namespace eng {
namespace {

// Components of the object that take events of kind H now: enabled on an active object.
template <class H>
std::vector<H*> HandlersOn(SceneObject& object) {
    // Returns a fresh list, so callers can run handlers without iterating over the object's own
    // component list. The cast goes from component to handler type, so one component may show up
    // for several kinds of H.
    std::vector<H*> out;
    if (!object.IsActiveInTree()) return out;
    for (const auto& c : object.components()) {
        if (c->destroyed() || !c->enabled()) continue;
        if (auto* h = dynamic_cast<H*>(c.get())) out.push_back(h);
    }
    return out;
}

template <class H>
bool Handles(SceneObject& object) {
    return !HandlersOn<H>(object).empty();
}

// The nearest object from start up through its ancestors that handles H.
template <class H>
SceneObject* FindHandler(SceneObject* start) {
    // An object whose handlers are all disabled counts as having none, so the search goes on to
    // its parent.
    for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
        if (Handles<H>(t->object())) return &t->object();
    }
    return nullptr;
}

// Any one of the three drag kinds is enough, so a whole drag goes to one object even if it
// implements only OnDrag.
bool HandlesDrag(SceneObject& o) {
    return Handles<BeginDragHandler>(o) || Handles<DragHandler>(o) || Handles<EndDragHandler>(o);
}

SceneObject* FindDragHandler(SceneObject* start) {
    for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
        if (HandlesDrag(t->object())) return &t->object();
    }
    return nullptr;
}

// Returns whether any handler was called.
template <class H, class Fn>
bool Deliver(SceneObject* target, Fn call) {
    if (!target) return false;
    // The list is taken before the first call, so a handler component added during delivery gets
    // no call in this round.
    std::vector<H*> handlers = HandlersOn<H>(*target);
    for (H* h : handlers) call(*h);
    return !handlers.empty();
}

// Enter and exit handlers do not count: an object that only reacts to hovering is not a press
// target.
bool TakesPointer(SceneObject& o) {
    return Handles<PointerDownHandler>(o) || Handles<PointerUpHandler>(o) ||
           Handles<PointerClickHandler>(o) || HandlesDrag(o);
}

// An object a player can operate: it takes pointer presses, and a Selectable on it must be
// interactable.
bool IsControl(SceneObject& o) {
    if (!TakesPointer(o)) return false;
    // Only enabled Selectables are listed, so a disabled one does not stop the object from being a
    // control.
    std::vector<Selectable*> selectables = HandlersOn<Selectable>(o);
    return selectables.empty() || std::any_of(selectables.begin(), selectables.end(),
                                              [](Selectable* s) { return s->IsInteractable(); });
}

// The labels are borrowed pointers into the scene, good only for the search that collected them.
struct ControlEntry {
    SceneObject* object;
    std::vector<const Text*> labels;
};

// Controls of a canvas tree in drawing order, each with the visible labels it owns (texts
// whose nearest control ancestor it is). Controls that are not interactable still own
// their labels, so a disabled button's label does not count for its parent.
void CollectControls(SceneObject& o, int owner, std::vector<ControlEntry>& out) {
    // The owner is an index and not a pointer, because push_back may move the entries while the
    // recursion is still running. An owner of -1 means no control has been met yet. For a button
    // with a text child, the button becomes entry 0 and the child's text is added to entry 0.
    if (TakesPointer(o) && o.GetComponent<RectTransform>()) {
        out.push_back({&o, {}});
        owner = static_cast<int>(out.size()) - 1;
    }
    if (owner >= 0) {
        for (const Text* t : HandlersOn<Text>(o)) {
            if (t->visible()) out[static_cast<size_t>(owner)].labels.push_back(t);
        }
    }
    for (Transform* child : o.transform().children()) {
        if (child->object().IsActiveInTree()) CollectControls(child->object(), owner, out);
    }
}

}  // namespace

// commands_ is the last member declared, so it is built after the state it may reach through
// *this, and destroyed before it.
UiEvents::UiEvents(Engine& engine)
    : engine_(engine),
      input_(engine.Module<Input>()),
      commands_(std::make_unique<UiCommands>(engine, *this)) {
    commands_->Register();
}

// Defined here because the header only forward-declares UiCommands, and unique_ptr needs the full
// type to delete it.
UiEvents::~UiEvents() = default;

// Canvases ---------------------------------------------------------------------------------

void UiEvents::AddCanvas(Canvas& canvas) {
    // Adding a canvas twice keeps one entry. A new entry makes the frame's graphics stale, so they
    // are rebuilt at the next RaycastAll.
    PruneCanvases();
    for (const Ref<Canvas>& c : canvases_) {
        if (c.Get() == &canvas) return;
    }
    canvases_.emplace_back(&canvas);
    frameCacheValid_ = false;
}

void UiEvents::RemoveCanvas(Canvas& canvas) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.Get() == &canvas; });
    frameCacheValid_ = false;
}

// Const because the queries call it; canvases_ is mutable for this. After it runs, each remaining
// reference can be dereferenced until a canvas is destroyed.
void UiEvents::PruneCanvases() const {
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
}

std::vector<Canvas*> UiEvents::SortedCanvases() const {
    PruneCanvases();
    std::vector<Canvas*> out;
    for (const Ref<Canvas>& c : canvases_) {
        Canvas* canvas = c.Get();
        if (canvas->IsLive() && canvas->isRootCanvas()) out.push_back(canvas);
    }
    // Equal sort orders fall back to creation order, so the canvas created later is drawn in
    // front. Orders 0, 5, 0 created in that sequence come out as first, third, second.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->creationIndex() < b->creationIndex();
    });
    return out;
}

// Hit testing ------------------------------------------------------------------------------

struct UiEvents::CanvasGraphics {
    Canvas* canvas;
    std::vector<GraphicLayout> graphics;
};

// Keeps drawing order both between canvases and inside each one; RaycastAll depends on that when
// it walks the lists backwards.
void UiEvents::BuildGraphics(std::vector<CanvasGraphics>& out) const {
    out.clear();
    for (Canvas* c : SortedCanvases()) {
        out.push_back({c, {}});
        c->CollectGraphics(out.back().graphics);
    }
}

std::vector<UiHit> UiEvents::RaycastAll(const Vec2& screenPoint) const {
    std::vector<UiHit> hits;
    // A NaN or infinite point hits nothing, rather than entering the layout arithmetic.
    if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return hits;
    std::vector<CanvasGraphics> fresh;
    // Outside BeginFrame nothing announces widget changes to this cache, so each call lays out
    // afresh. Inside it, the layout is reused until Delivered or a canvas change clears the valid
    // flag.
    if (!frameCacheOn_) {
        BuildGraphics(fresh);
    } else if (!frameCacheValid_) {
        BuildGraphics(frameGraphics_);
        frameCacheValid_ = true;
    }
    const std::vector<CanvasGraphics>& trees = frameCacheOn_ ? frameGraphics_ : fresh;
    for (auto tree = trees.rbegin(); tree != trees.rend(); ++tree) {
        for (auto g = tree->graphics.rbegin(); g != tree->graphics.rend(); ++g) {
            if (!g->graphic->raycastTarget || !g->hasRect) continue;
            Vec2 local;
            if (!g->layout.ToLocal(screenPoint, local) || !g->layout.rect.Contains(local)) continue;
            hits.push_back({g->graphic, &g->graphic->object(), tree->canvas});
        }
    }
    return hits;
}

// Asks each canvas for its own top hit from the front, and stops at the first answer, so canvases
// behind it are not tested.
SceneObject* UiEvents::SearchTop(const Vec2& screenPoint) const {
    std::vector<Canvas*> canvases = SortedCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        if (SceneObject* hit = (*it)->TopHit(screenPoint)) return hit;
    }
    return nullptr;
}

// Stamps are compared by position in canvases_, so a canvas added, removed or replaced by another
// makes the check fail. An empty list also fails, which makes RaycastTop take a new stamp before
// it stores the first hit.
bool UiEvents::RememberedHitsHold() const {
    if (remembered_.empty() || rememberedRevision_ != engine_.layoutRevision() ||
        rememberedWidth_ != engine_.screen.width || rememberedHeight_ != engine_.screen.height ||
        rememberedCanvases_.size() != canvases_.size()) {
        return false;
    }
    for (size_t i = 0; i < canvases_.size(); ++i) {
        const Canvas* c = canvases_[i].Get();
        const CanvasStamp& s = rememberedCanvases_[i];
        if (c != s.canvas || !c || c->sortOrder != s.sortOrder ||
            c->referenceResolution != s.referenceResolution ||
            c->matchWidthOrHeight != s.matchWidthOrHeight) {
            return false;
        }
    }
    return true;
}

// Old hits are dropped together with the old stamp; keeping them would let a hit from the former
// layout pass as current.
void UiEvents::StampRememberedHits() const {
    remembered_.clear();
    rememberedRevision_ = engine_.layoutRevision();
    rememberedWidth_ = engine_.screen.width;
    rememberedHeight_ = engine_.screen.height;
    rememberedCanvases_.clear();
    for (const Ref<Canvas>& r : canvases_) {
        const Canvas* c = r.Get();
        rememberedCanvases_.push_back(
            c ? CanvasStamp{c, c->sortOrder, c->referenceResolution, c->matchWidthOrHeight} : CanvasStamp{});
    }
}

SceneObject* UiEvents::RaycastTop(const Vec2& screenPoint) const {
    if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return nullptr;
    if (!RememberedHitsHold()) StampRememberedHits();
    // The point must match exactly, so this helps pointers that stay still and repeated queries at
    // one point, not moving ones.
    auto known = std::find_if(remembered_.begin(), remembered_.end(),
                              [&](const RememberedHit& h) { return h.point == screenPoint; });
    // A remembered miss (null hit) is a valid answer too. A hit whose object is gone is searched
    // again, and its entry is overwritten in place.
    if (known != remembered_.end() && (!known->hit || known->alive.Get() == known->hit)) return known->hit;
    SceneObject* hit = SearchTop(screenPoint);
    if (known == remembered_.end()) {
        // The oldest entry goes first: with 8 points stored, a ninth removes the one at the front.
        if (remembered_.size() >= MAX_REMEMBERED_HITS) remembered_.erase(remembered_.begin());
        known = remembered_.insert(remembered_.end(), RememberedHit{});
    }
    known->point = screenPoint;
    known->hit = hit;
    known->alive = hit;
    return hit;
}

bool UiEvents::IsPointOverControl(const Vec2& screenPoint) const {
    return RaycastTop(screenPoint) != nullptr;
}

// Answers from the state Process stored, without a new hit test. A pointer's entry stays until a
// BeginFrame brings no sample for it.
bool UiEvents::IsPointerOverControl(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.overControl;
}

bool UiEvents::IsPointerHeld(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.held;
}

SceneObject* UiEvents::ControlAt(const Vec2& screenPoint, SceneObject** topHit) const {
    SceneObject* top = RaycastTop(screenPoint);
    // Written even when nothing takes the press, so a caller can tell a point over a passive
    // graphic from a point over nothing.
    if (topHit) *topHit = top;
    for (Transform* t = top ? &top->transform() : nullptr; t; t = t->parent()) {
        if (TakesPointer(t->object())) return &t->object();
    }
    return nullptr;
}

SceneObject* UiEvents::FindControl(const std::string& text) const {
    std::vector<Canvas*> canvases = SortedCanvases();
    std::vector<ControlEntry> controls;
    // Both loops run backwards over drawing order, so of two controls that match, the one drawn
    // later wins. The comparison is exact, including case.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        controls.clear();
        CollectControls((*it)->object(), -1, controls);
        for (auto c = controls.rbegin(); c != controls.rend(); ++c) {
            if (!IsControl(*c->object)) continue;
            bool labelled = std::any_of(c->labels.begin(), c->labels.end(),
                                        [&](const Text* t) { return t->text == text; });
            if (c->object->name == text || labelled) return c->object;
        }
    }
    return nullptr;
}

// Script pointers --------------------------------------------------------------------------

int UiEvents::QueueScriptFrames(const std::vector<ScriptFrame>& frames) {
    // Frames are appended behind those already waiting. Queuing a Down frame and an Up frame on an
    // empty queue returns 2 and takes two BeginFrame calls to play.
    for (const ScriptFrame& f : frames) scriptFrames_.push_back(f);
    return pendingScriptFrames();
}

void UiEvents::ApplyScriptFrame(std::vector<Sample>& out) {
    // Steps for one pointer in one frame merge into one sample. Down then Up gives pressed and
    // released with held false, at the position of the last step.
    std::map<int, Sample> changed;
    if (!scriptFrames_.empty()) {
        ScriptFrame frame = std::move(scriptFrames_.front());
        scriptFrames_.pop_front();
        for (const ScriptStep& step : frame) {
            ScriptPointer& sp = scriptPointers_[step.pointerId];
            Sample& s = changed[step.pointerId];
            s.id = step.pointerId;
            switch (step.kind) {
                case ScriptStep::Down:
                    // Only a real change of state counts: Down on a held pointer or Up on a free
                    // one sets no flag.
                    if (!sp.held) s.pressed = true;
                    sp.held = true;
                    break;
                case ScriptStep::Move:
                    break;
                case ScriptStep::Up:
                    if (sp.held) s.released = true;
                    sp.held = false;
                    break;
            }
            sp.position = step.position;
        }
    }
    // Held pointers are reported each frame, even with no step queued; otherwise BeginFrame would
    // take them for vanished and cancel their press. A pointer that is neither held nor just
    // released gives no sample and is forgotten, so a Move without a Down has no effect.
    for (auto it = scriptPointers_.begin(); it != scriptPointers_.end();) {
        auto c = changed.find(it->first);
        if (it->second.held || (c != changed.end() && c->second.released)) {
            Sample s = c != changed.end() ? c->second : Sample{};
            s.id = it->first;
            s.position = it->second.position;
            s.held = it->second.held;
            out.push_back(s);
        }
        it = it->second.held ? std::next(it) : scriptPointers_.erase(it);
    }
}

// Frame ------------------------------------------------------------------------------------

void UiEvents::CollectSamples(std::vector<Sample>& out) {
    // With touch simulation the mouse already arrives as finger 0.
    if (input_.mousePresent && !input_.simulateTouchWithMouse) {
        Sample m;
        m.id = MOUSE_POINTER_ID;
        m.position = input_.mousePosition();
        m.pressed = input_.GetMouseButtonDown(0);
        m.released = input_.GetMouseButtonUp(0);
        m.held = input_.GetMouseButton(0);
        m.hovers = true;
        out.push_back(m);
    }
    for (const Touch& t : input_.touches()) {
        Sample s;
        s.id = t.fingerId;
        s.position = t.position;
        s.pressed = t.phase == TouchPhase::Began;
        s.released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        s.cancelled = t.phase == TouchPhase::Canceled;
        // A finger that ended still gives one last sample, with held false, so Process can release
        // it at its final position.
        s.held = !s.released;
        out.push_back(s);
    }
    ApplyScriptFrame(out);
}

void UiEvents::BeginFrame() {
    std::vector<Sample> samples;
    CollectSamples(samples);
    // The cache is on only for this call and starts invalid, since widgets may have changed since
    // the last frame.
    frameCacheOn_ = true;
    frameCacheValid_ = false;

    // Pointers that vanished without a release (a device lost, a finger list reset) let go
    // of what they held; none of them clicks.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        bool seen =
            std::any_of(samples.begin(), samples.end(), [&](const Sample& s) { return s.id == it->first; });
        if (seen) {
            ++it;
            continue;
        }
        // A cancelled release still sends pointer up and, during a drag, end drag, so handlers can
        // undo their pressed state. Then a null hit sends exit to the objects still hovered.
        if (it->second.held) Release(it->second, true);
        UpdateHover(it->second, nullptr);
        it = pointers_.erase(it);
    }
    for (const Sample& s : samples) Process(s);
    frameCacheOn_ = false;
    frameGraphics_.clear();
}

// Copies the state at this moment, so callers must update the Pointer first. Objects destroyed
// since the press come out as null.
PointerEvent UiEvents::MakeEvent(const Pointer& p) const {
    PointerEvent e;
    e.pointerId = p.id;
    e.position = p.position;
    e.delta = p.delta;
    e.pressPosition = p.pressPosition;
    e.hitObject = p.hit.Get();
    e.pressObject = p.press.Get();
    e.dragObject = p.drag.Get();
    e.pressed = p.held;
    e.dragging = p.dragging;
    return e;
}

void UiEvents::Process(const Sample& s) {
    // The first sample of an id creates its entry. Its delta is zero, because there is no earlier
    // position to measure from; later, going from (100, 50) to (104, 50) gives (4, 0).
    Pointer& p = pointers_[s.id];
    p.id = s.id;
    p.delta = p.fresh ? Vec2(0.0f) : s.position - p.position;
    p.position = s.position;
    p.fresh = false;
    SceneObject* hit = RaycastTop(s.position);
    p.hit = hit;
    p.overControl = hit != nullptr;

    // Hover is updated before the press, so a finger's enter arrives before its down. Fingers and
    // script pointers hover only while pressed.
    if (s.hovers || s.pressed || p.held) UpdateHover(p, hit);
    if (s.pressed) {
        // Let go and pressed again between two frames: finish the old press first.
        if (p.held) Release(p, false);
        Press(p);
    } else if (p.held) {
        Move(p);
    }
    // Runs after Press or Move, so a tap that starts and ends within one frame gets both events,
    // and the last motion of a drag is delivered before its end.
    if (s.released && !s.held && p.held) {
        Release(p, s.cancelled);
        // A lifted finger is no longer over anything, so the objects it hovered get their exit
        // now.
        if (!s.hovers) UpdateHover(p, nullptr);
    }
}

void UiEvents::Press(Pointer& p) {
    SceneObject* hit = p.hit.Get();
    p.held = true;
    p.dragging = false;
    p.pressPosition = p.position;
    // Each kind is looked up separately and may land on a different ancestor. For a button inside
    // a scrolling list, down and click can go to the button and drag to the list.
    p.press = FindHandler<PointerDownHandler>(hit);
    p.up = FindHandler<PointerUpHandler>(hit);
    p.click = FindHandler<PointerClickHandler>(hit);
    p.drag = FindDragHandler(hit);
    p.eligibleForClick = static_cast<bool>(p.click);
    // Built after the targets are stored, so OnPointerDown already sees the press and drag
    // objects.
    const PointerEvent e = MakeEvent(p);
    Delivered(Deliver<PointerDownHandler>(p.press.Get(), [&](PointerDownHandler& h) { h.OnPointerDown(e); }));
}

void UiEvents::Move(Pointer& p) {
    SceneObject* drag = p.drag.Get();
    if (!drag) return;
    if (!p.dragging) {
        // The distance is measured from the press position, not from the last frame, so slow
        // motion adds up. With a threshold of 8, an offset of (6, 5) is about 7.8 and waits, while
        // (6, 6) is about 8.5 and starts the drag.
        if (glm::length(p.position - p.pressPosition) < dragThreshold) return;
        p.dragging = true;
        // A drag taken by another object (a list scrolled under a button) is no click.
        if (p.click.Get() != drag) p.eligibleForClick = false;
        const PointerEvent e = MakeEvent(p);
        Delivered(Deliver<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.OnBeginDrag(e); }));
    }
    // The frame that begins the drag also sends OnDrag, with that frame's delta only. The target
    // is read again because OnBeginDrag may have destroyed it.
    if (p.delta != Vec2(0.0f)) {
        const PointerEvent e = MakeEvent(p);
        Delivered(Deliver<DragHandler>(p.drag.Get(), [&](DragHandler& h) { h.OnDrag(e); }));
    }
}

void UiEvents::Release(Pointer& p, bool cancelled) {
    // Taken before the state is cleared, so up, click and end drag all still report the press as
    // held, with its objects.
    const PointerEvent e = MakeEvent(p);
    Delivered(Deliver<PointerUpHandler>(p.up.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(e); }));
    SceneObject* click = p.click.Get();
    // The release must resolve to the same click handler as the press. Pressing a button's edge
    // and releasing over its icon still clicks; releasing outside does not. The target is read
    // after OnPointerUp, which may have destroyed it.
    if (!cancelled && p.eligibleForClick && click && FindHandler<PointerClickHandler>(p.hit.Get()) == click) {
        Delivered(Deliver<PointerClickHandler>(click, [&](PointerClickHandler& h) { h.OnPointerClick(e); }));
    }
    if (p.dragging)
        Delivered(Deliver<EndDragHandler>(p.drag.Get(), [&](EndDragHandler& h) { h.OnEndDrag(e); }));
    p.held = false;
    p.dragging = false;
    p.eligibleForClick = false;
    p.press.Reset();
    p.up.Reset();
    p.click.Reset();
    p.drag.Reset();
}

void UiEvents::UpdateHover(Pointer& p, SceneObject* hit) {
    std::vector<SceneObject*> now;
    // Lists the hit object and its ancestors, innermost first; a null hit gives an empty list, so
    // everything hovered before gets an exit.
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) now.push_back(&t->object());
    std::vector<SceneObject*> before;
    for (const Ref<SceneObject>& r : p.hovered) {
        if (SceneObject* o = r.Get()) before.push_back(o);
    }
    const PointerEvent e = MakeEvent(p);
    // Exits from the innermost object outward, enters from the outermost inward.
    for (SceneObject* o : before) {
        // Objects in both lists get no event: moving from an icon to the button around it sends an
        // exit to the icon and nothing to the button.
        if (std::find(now.begin(), now.end(), o) == now.end()) {
            Delivered(Deliver<PointerExitHandler>(o, [&](PointerExitHandler& h) { h.OnPointerExit(e); }));
        }
    }
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        if (std::find(before.begin(), before.end(), *it) == before.end()) {
            Delivered(
                Deliver<PointerEnterHandler>(*it, [&](PointerEnterHandler& h) { h.OnPointerEnter(e); }));
        }
    }
    p.hovered.clear();
    for (SceneObject* o : now) p.hovered.emplace_back(o);
}

}  // namespace eng
