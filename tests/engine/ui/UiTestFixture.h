/*
 * Gives UI tests an engine with one canvas, touch input and recorders for pointer events. The
 * input helpers pass a touch to the input module and then run a frame, so its effects can be
 * checked as soon as the helper returns. Recorders built on the same trace vector interleave their
 * entries there, which shows the order of events across objects, while each one also keeps its own
 * copies for checking the details.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Automation.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEvent.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/UiFactory.h"

namespace uitest {

// Writes every pointer event it gets as "<id>:<kind>" into a shared trace.
class EventRecorder : public eng::Component,
                      public eng::PointerEnterHandler,
                      public eng::PointerExitHandler,
                      public eng::PointerDownHandler,
                      public eng::PointerUpHandler,
                      public eng::PointerClickHandler,
                      public eng::BeginDragHandler,
                      public eng::DragHandler,
                      public eng::EndDragHandler {
  public:
    // The trace is borrowed and must outlive every event the recorder gets. Enter and exit are
    // left out unless hover is true, so a test about presses or drags needn't list them.
    EventRecorder(std::vector<std::string>* trace, std::string id, bool hover = false)
        : trace_(trace), id_(std::move(id)), hover_(hover) {}

    // Same order as this recorder's own entries in the trace.
    std::vector<eng::PointerEvent> events;

    void OnPointerEnter(const eng::PointerEvent& e) override {
        if (hover_) Note("enter", e);
    }
    void OnPointerExit(const eng::PointerEvent& e) override {
        if (hover_) Note("exit", e);
    }
    void OnPointerDown(const eng::PointerEvent& e) override { Note("down", e); }
    void OnPointerUp(const eng::PointerEvent& e) override { Note("up", e); }
    void OnPointerClick(const eng::PointerEvent& e) override { Note("click", e); }
    void OnBeginDrag(const eng::PointerEvent& e) override { Note("begin", e); }
    void OnDrag(const eng::PointerEvent& e) override { Note("drag", e); }
    void OnEndDrag(const eng::PointerEvent& e) override { Note("end", e); }

  private:
    void Note(const char* kind, const eng::PointerEvent& e) {
        trace_->push_back(id_ + ":" + kind);
        events.push_back(e);
    }
    std::vector<std::string>* trace_;
    std::string id_;
    bool hover_;
};

class UiTest : public ::testing::Test {
  public:
    void SetUp() override {
        eng::Log::SetEcho(false);
        // Set before the canvas is created, and to the size that At() assumes.
        SetScreen(1920, 1080);
        canvas = eng::UiFactory::CreateCanvas(engine, "Canvas");
        root = &canvas->object();
    }
    void TearDown() override { eng::Log::SetEcho(true); }

    // At() keeps its fixed centre of 960, 540, so its points no longer match the canvas centre
    // after a change to another size.
    void SetScreen(int w, int h) {
        engine.screen.width = w;
        engine.screen.height = h;
    }
    eng::Input& input() { return engine.Module<eng::Input>(); }
    eng::UiEvents& ui() { return engine.Module<eng::UiEvents>(); }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
    }
    // Screen pixels of a canvas point given relative to the centre (1920 x 1080 screen).
    static eng::Vec2 At(float x, float y) { return {960.0f + x, 540.0f + y}; }

    void Touch(int finger, const eng::Vec2& p) {
        input().TouchDown(finger, p);
        Frame();
    }
    void Move(int finger, const eng::Vec2& p) {
        input().TouchMove(finger, p);
        Frame();
    }
    void Lift(int finger, const eng::Vec2& p) {
        input().TouchUp(finger, p);
        Frame();
    }
    // Press and release fall in separate frames.
    void Tap(int finger, const eng::Vec2& p) {
        Touch(finger, p);
        Lift(finger, p);
    }

    // Runs a script to its end (or maxFrames), the way the headless host does.
    eng::Automation& RunScript(const std::string& text, int maxFrames = 600) {
        eng::Automation& a = engine.Module<eng::Automation>();
        a.LoadText(text);
        // Checking again after Step() avoids running one more frame once the script has ended.
        // Reaching maxFrames returns in the same way, so callers that care must check finished().
        for (int i = 0; i < maxFrames && !a.finished(); ++i) {
            a.Step();
            if (a.finished()) break;
            Frame();
        }
        return a;
    }

    eng::Engine engine;
    eng::Canvas* canvas = nullptr;
    eng::SceneObject* root = nullptr;
    std::vector<std::string> trace;
};

}  // namespace uitest
