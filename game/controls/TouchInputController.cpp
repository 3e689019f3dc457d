/*
 * Follows at most one finger at a time and turns its movement into look axes. Each frame OnFrame
 * clears the delta, walks the touch list to adopt, move or release the finger, and only then
 * computes both axes from what is left in touchDelta. The area and UI tests are applied when a
 * touch begins and again whenever the followed finger moves. GetTouchAxis and the debug overlay
 * just read the results, so they show the state as of the last OnFrame.
 */
#include "game/controls/TouchInputController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/OverlayGui.h"
#include "engine/ui/UiEvents.h"

namespace game {

namespace {

std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // plain char can hold for non-ASCII text.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Fixed(float v, int decimals) {
    char buffer[64];
    // With the three decimals used here at most, even the largest finite float needs fewer than 64
    // characters, so nothing is cut off.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(v));
    return buffer;
}

// General number formatting: whole values without decimals.
std::string General(float v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}

}  // namespace

float TouchInputController::GetTouchAxis(const std::string& axisName) const {
    const std::string name = Lower(axisName);
    if (name == "mouse x" || name == "horizontal") return touchAxisX_;
    if (name == "mouse y" || name == "vertical") return touchAxisY_;
    if (name == "scroll" || name == "pinch") return touchScroll_;
    return 0.0f;
}

std::string TouchInputController::GetCurrentTouchAreaInfo() const {
    switch (touchArea) {
        case TouchArea::FullScreen:
            return "Full Screen";
        case TouchArea::RightSide:
            return "Right Side (>" + Fixed(sideThreshold * 100.0f, 0) + "%)";
        case TouchArea::LeftSide:
            return "Left Side (<" + Fixed(sideThreshold * 100.0f, 0) + "%)";
    }
    // Reached only when touchArea holds a number that matches none of the enumerators, since the
    // switch has no default.
    return "Unknown";
}

bool TouchInputController::IsInTouchArea(const eng::Vec2& screenPoint) const {
    // The border is in pixels: a threshold of 0.5 on a 1920-pixel screen gives 960. Both side
    // tests are strict, so a point at exactly 960 belongs to neither side.
    const float border = sideThreshold * static_cast<float>(engine().screen.width);
    switch (touchArea) {
        case TouchArea::LeftSide:
            return screenPoint.x < border;
        case TouchArea::RightSide:
            return screenPoint.x > border;
        case TouchArea::FullScreen:
            break;
    }
    return true;
}

bool TouchInputController::IsOverUi(const eng::Vec2& screenPoint) const {
    const eng::UiEvents* events = engine().FindModule<eng::UiEvents>();
    return events && !events->RaycastAll(screenPoint).empty();
}

// Clearing touchDelta matters as much as clearing the id: movement recorded earlier in the frame
// must not outlive the finger that made it.
void TouchInputController::ReleaseFinger() {
    activeTouchId = -1;
    isTouching = false;
    touchDelta = eng::Vec2(0.0f);
}

void TouchInputController::OnFrame() {
    touchDelta = eng::Vec2(0.0f);
    const eng::Input* input = engine().FindModule<eng::Input>();
    // With no touches left the finger is dropped here as well, so the state resets even if no
    // Ended or Canceled phase was seen for it.
    if (!input || input->touchCount() == 0) {
        isTouching = false;
        activeTouchId = -1;
        touchAxisX_ = touchAxisY_ = 0.0f;
        return;
    }
    for (const eng::Touch& touch : input->touches()) {
        const eng::Vec2 p = touch.position;
        // Both conditions are needed, as the id alone does not say that a finger is being
        // followed.
        const bool followed = isTouching && touch.fingerId == activeTouchId;
        switch (touch.phase) {
            case eng::TouchPhase::Ended:
            case eng::TouchPhase::Canceled:
                if (followed) ReleaseFinger();
                break;
            case eng::TouchPhase::Began:
                // A second finger cannot take over while one is followed. The position is stored
                // at once so that the first movement is measured from where the finger went down,
                // not from an older touch.
                if (!isTouching && IsInTouchArea(p) && !IsOverUi(p)) {
                    activeTouchId = touch.fingerId;
                    isTouching = true;
                    lastTouchPosition = p;
                }
                break;
            case eng::TouchPhase::Stationary: {
                if (!followed) break;
                // Below the limit lastTouchPosition stays put, so slow creep adds up instead of
                // being lost: 0.06 pixel in one frame is ignored, but 0.12 after the next gives a
                // square of 0.0144, above 0.01, and is reported whole.
                const eng::Vec2 d = p - lastTouchPosition;
                // A creep of 0.1 pixel or less is noise, not a look.
                if (glm::dot(d, d) > 0.01f) {
                    touchDelta = d;
                    lastTouchPosition = p;
                }
                break;
            }
            case eng::TouchPhase::Moved:
                if (!followed) break;
                // Sliding onto a UI element or out of the area ends the look for good: the finger
                // has to be lifted and put down again, because only Began adopts one.
                if (IsOverUi(p) || !IsInTouchArea(p)) {
                    ReleaseFinger();
                } else {
                    touchDelta = p - lastTouchPosition;
                    lastTouchPosition = p;
                }
                break;
        }
    }
    if (isTouching) {
        const eng::Screen& screen = engine().screen;
        // Dividing by the screen size makes the axis independent of resolution: at sensitivity 2,
        // a move of 50 pixels on a 1000-pixel width gives 0.1. A zero size yields 0 instead of a
        // division by zero.
        touchAxisX_ = screen.width > 0 ? sensitivity * touchDelta.x / static_cast<float>(screen.width) : 0.0f;
        touchAxisY_ =
            screen.height > 0 ? sensitivity * touchDelta.y / static_cast<float>(screen.height) : 0.0f;
        if (invertY) touchAxisY_ = -touchAxisY_;
    } else {
        touchAxisX_ = touchAxisY_ = 0.0f;
    }
}

std::vector<std::string> TouchInputController::DebugLines() const {
    eng::Engine& e = engine();
    const eng::Input* input = e.FindModule<eng::Input>();
    // This tests the first touch in the list, which need not be the followed finger.
    const bool overUi = input && input->touchCount() > 0 && IsOverUi(input->GetTouch(0).position);
    return {
        "Touch X: " + Fixed(touchAxisX_, 3),
        "Touch Y: " + Fixed(touchAxisY_, 3),
        std::string("Is Touching: ") + TrueFalse(isTouching),
        "Touch Area: " + GetCurrentTouchAreaInfo(),
        "Threshold: " + General(sideThreshold * static_cast<float>(e.screen.width)) + "px",
        "Screen Width: " + std::to_string(e.screen.width) + "px",
        std::string("Over UI: ") + TrueFalse(overUi),
    };
}

void TouchInputController::OnGui() {
    if (!debugMode || !engine().application.isEditor) return;
    eng::OverlayGui::Style panel;
    panel.background = eng::Color(0.0f, 0.0f, 0.0f, 0.6f);
    eng::OverlayGui::BeginArea(eng::Rect{10.0f, 10.0f, 300.0f, 280.0f}, panel);
    eng::OverlayGui::Style line;
    line.alignment = eng::OverlayGui::Align::MiddleLeft;
    for (const std::string& text : DebugLines()) eng::OverlayGui::LayoutLabel(text, line);
    eng::OverlayGui::EndArea();
}

}  // namespace game
