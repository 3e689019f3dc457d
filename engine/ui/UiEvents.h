#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

class Canvas;
class Graphic;
class Input;
struct PointerEvent;
class UiCommands;

struct UiHit {
    Graphic* graphic = nullptr;
    SceneObject* object = nullptr;
    Canvas* canvas = nullptr;
};

// Turns the mouse, every finger and the scripts' virtual pointers into pointer events on the
// widgets under them, each pointer on its own: enter and exit, down, up, click, begin drag,
// drag, end drag. Runs in BeginFrame right after Input, so every component sees this frame's
// events before its OnFrame. Hit testing goes front to back: canvases by sort order, and
// inside a canvas later siblings and children over earlier ones; only active, enabled
// graphics with raycastTarget set are hit. Also registers the automation commands that reach
// widgets (click, press, release, drag).
class UiEvents : public EngineModule {
  public:
    static constexpr int MOUSE_POINTER_ID = -1;   // the left mouse button; fingers use their ids
    static constexpr int SCRIPT_POINTER_ID = -2;  // scripted clicks and drags; presses take -3 and below

    struct ScriptStep {
        enum Kind { Down, Move, Up } kind = Down;
        int pointerId = SCRIPT_POINTER_ID;
        Vec2 position{0.0f};
    };
    using ScriptFrame = std::vector<ScriptStep>;

    explicit UiEvents(Engine& engine);
    ~UiEvents() override;
    void BeginFrame() override;

    // Screen pixels a pressed pointer must move from its press position before a drag begins.
    float dragThreshold = 8.0f;

    // Hits under a screen point, front to back.
    std::vector<UiHit> RaycastAll(const Vec2& screenPoint) const;
    // The object of the front-most hit, or nullptr. Remembered per point until the widget
    // trees, the canvases or the screen size change (Engine::layoutRevision).
    SceneObject* RaycastTop(const Vec2& screenPoint) const;
    bool IsPointOverControl(const Vec2& screenPoint) const;
    // Whether the pointer was over a raycast target when this frame's events were processed.
    // Fingers that ended this frame still answer; unknown pointers are not over anything.
    bool IsPointerOverControl(int pointerId) const;
    bool IsPointerHeld(int pointerId) const;

    // Root canvases, back to front (drawing order).
    std::vector<Canvas*> SortedCanvases() const;
    // The object a press at the point would reach: the nearest object taking pointer events
    // from the top-most hit upward (nullptr when none); topHit receives that hit.
    SceneObject* ControlAt(const Vec2& screenPoint, SceneObject** topHit = nullptr) const;
    // The front-most active control (an object with a pointer handler; a Selectable must be
    // interactable) whose object name or visible label equals text; nullptr when none.
    SceneObject* FindControl(const std::string& text) const;

    // Virtual pointers: each queued frame is applied at one BeginFrame, in order, so a press
    // and its release land in consecutive frames. Returns the number of frames now pending.
    int QueueScriptFrames(const std::vector<ScriptFrame>& frames);
    int pendingScriptFrames() const { return static_cast<int>(scriptFrames_.size()); }

    // Called by Canvas when it is enabled or disabled.
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

  private:
    struct Sample {
        int id = 0;
        Vec2 position{0.0f};
        bool pressed = false;   // went down this frame
        bool released = false;  // went up this frame
        bool held = false;
        bool cancelled = false;  // lost without a proper release: no click
        bool hovers = false;     // the mouse hovers without a button held
    };
    struct Pointer {
        int id = 0;
        Vec2 position{0.0f};
        Vec2 delta{0.0f};
        Vec2 pressPosition{0.0f};
        bool fresh = true;
        bool held = false;
        bool dragging = false;
        bool eligibleForClick = false;
        bool overControl = false;
        Ref<SceneObject> hit, press, up, click, drag;
        std::vector<Ref<SceneObject>> hovered;  // the hit object and its ancestors
    };
    struct CanvasGraphics;
    // Front-most hits remembered by screen point: pointers held still are tested every frame.
    // They hold while the layout revision (Engine::layoutRevision), the screen size and every
    // canvas's order and scaling stay as they were when the first was found.
    struct RememberedHit {
        Vec2 point{0.0f};
        SceneObject* hit = nullptr;
        Ref<SceneObject> alive;  // the same object; empty once it is gone
    };
    struct CanvasStamp {
        const Canvas* canvas = nullptr;
        int sortOrder = 0;
        Vec2 referenceResolution{0.0f};
        float matchWidthOrHeight = 0.0f;
    };
    static constexpr size_t MAX_REMEMBERED_HITS = 8;
    struct ScriptPointer {
        Vec2 position{0.0f};
        bool held = false;
    };

    void CollectSamples(std::vector<Sample>& out);
    void ApplyScriptFrame(std::vector<Sample>& out);
    void Process(const Sample& s);
    void Press(Pointer& p);
    void Move(Pointer& p);
    void Release(Pointer& p, bool cancelled);
    void UpdateHover(Pointer& p, SceneObject* hit);
    PointerEvent MakeEvent(const Pointer& p) const;
    void PruneCanvases() const;
    void BuildGraphics(std::vector<CanvasGraphics>& out) const;
    SceneObject* SearchTop(const Vec2& screenPoint) const;
    bool RememberedHitsHold() const;
    void StampRememberedHits() const;
    void Delivered(bool any) {
        if (any) frameCacheValid_ = false;
    }

    Engine& engine_;
    Input& input_;
    std::map<int, Pointer> pointers_;
    std::map<int, ScriptPointer> scriptPointers_;
    std::deque<ScriptFrame> scriptFrames_;
    mutable std::vector<Ref<Canvas>> canvases_;
    // Within BeginFrame the laid-out graphics are shared by all pointers until an event is
    // delivered (a handler may change the widgets).
    mutable std::vector<CanvasGraphics> frameGraphics_;
    mutable bool frameCacheOn_ = false;
    mutable bool frameCacheValid_ = false;
    mutable std::vector<RememberedHit> remembered_;
    mutable std::vector<CanvasStamp> rememberedCanvases_;
    mutable unsigned long long rememberedRevision_ = 0;
    mutable int rememberedWidth_ = 0, rememberedHeight_ = 0;
    std::unique_ptr<UiCommands> commands_;
};

}  // namespace eng
