#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

// Turns one finger dragged over the free part of the screen into two look axes, the way a
// mouse turns a camera on a desktop. Only a finger that went down inside touchArea and not on
// a UI control is followed; its movement per frame is reported as a fraction of the screen.
class TouchInputController : public eng::Component {
  public:
    enum class TouchArea { FullScreen = 0, RightSide = 1, LeftSide = 2 };

    float sensitivity = 2.0f;  // a drag across the whole screen width adds up to this
    bool invertY = false;
    bool debugMode = false;  // development runs only: DebugLines() describes the state
    TouchArea touchArea = TouchArea::RightSide;
    float sideThreshold = 0.5f;  // border between the side regions, fraction of the screen width
    eng::Vec2 touchDelta{0.0f};  // pixels the followed finger moved this frame
    eng::Vec2 lastTouchPosition{0.0f};
    float pinchDistanceLast = 0.0f;  // reserved for a pinch gesture; never changed
    bool isTouching = false;
    int activeTouchId = -1;  // finger followed; -1 for none

    float TouchAxisX() const { return touchAxisX_; }
    float TouchAxisY() const { return touchAxisY_; }
    float TouchScroll() const { return touchScroll_; }

    // "mouse x"/"horizontal", "mouse y"/"vertical", "scroll"/"pinch", compared lower-cased;
    // any other name reads 0.
    float GetTouchAxis(const std::string& axisName) const;
    // "Full Screen", "Right Side (>50%)", "Left Side (<50%)" or "Unknown".
    std::string GetCurrentTouchAreaInfo() const;
    // Whether a look touch may begin or stay at this screen point (pixels).
    bool IsInTouchArea(const eng::Vec2& screenPoint) const;
    // Whether a UI element lies under the point; false without a UI event system.
    bool IsOverUi(const eng::Vec2& screenPoint) const;
    // The lines of the development overlay, in display order.
    std::vector<std::string> DebugLines() const;

    void OnFrame() override;
    // The development overlay: only with debugMode set in a development run.
    void OnGui() override;

  private:
    void ReleaseFinger();

    float touchAxisX_ = 0.0f;
    float touchAxisY_ = 0.0f;
    float touchScroll_ = 0.0f;  // no gesture sets it
};

}  // namespace game
