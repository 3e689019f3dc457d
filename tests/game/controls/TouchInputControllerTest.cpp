/*
 * Feeds simulated fingers to a touch look control and checks which finger it follows and what axis
 * values it reports. A touch posted to Input shows up in the controller after the next frame, so
 * each step is a post followed by a frame. The controller follows one finger at a time and holds
 * its id, or -1 for none. A finger qualifies only if it began inside the chosen screen region and
 * off the UI controls, and once it breaks either rule it stays ignored until it is lifted.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/controls/TouchInputController.h"

using namespace eng;
using game::TouchInputController;

namespace {

constexpr float DT = 1.0f / 60.0f;

class TouchInputControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        // The screen size is fixed before the canvas is built, because the tests count in its
        // pixels: the default threshold of one half falls at x = 960.
        engine.screen.width = 1920;
        engine.screen.height = 1080;
        auto* canvas = &UiFactory::CreateCanvas(engine, "Canvas")->object();
        // A button in the right half: at the reference size the canvas maps 1:1 to the screen.
        button = UiFactory::CreateButton(*canvas, "Look Blocker", "B", {600, 0}, {200, 200});
        engine.BeginBatch();
        touch = engine.CreateObject("Touch")->AddComponent<TouchInputController>();
        engine.EndBatch();
        input = &engine.Module<Input>();
    }
    void TearDown() override { Log::SetEcho(true); }
    Vec2 ButtonCenter() const { return button->rectTransform()->ScreenCenter(); }

    Engine engine;
    Button* button = nullptr;
    TouchInputController* touch = nullptr;
    Input* input = nullptr;
};

}  // namespace

TEST_F(TouchInputControllerTest, RightSideStartsStrictlyRightOfTheThreshold) {
    input->TouchDown(1, {960, 300});
    engine.Frame(DT);
    EXPECT_FALSE(touch->isTouching);
    EXPECT_EQ(touch->activeTouchId, -1);
    // The first finger is lifted and a frame run, so the next touch is judged with no other finger
    // down.
    input->TouchUp(1, {960, 300});
    engine.Frame(DT);
    input->TouchDown(2, {961, 300});
    engine.Frame(DT);
    EXPECT_TRUE(touch->isTouching);
    EXPECT_EQ(touch->activeTouchId, 2);
    EXPECT_EQ(touch->lastTouchPosition, Vec2(961, 300));
}

TEST_F(TouchInputControllerTest, MovementIsAFractionOfTheScreenTimesSensitivity) {
    input->TouchDown(4, {1200, 300});
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(touch->TouchAxisX(), 0.0f);
    input->TouchMove(4, {1392, 408});
    engine.Frame(DT);
    // 192 of 1920 pixels is 0.1 of the width, doubled by the default sensitivity to 0.2. The
    // vertical axis is divided by the height in the same way.
    EXPECT_FLOAT_EQ(touch->TouchAxisX(), 2.0f * 192.0f / 1920.0f);
    EXPECT_FLOAT_EQ(touch->TouchAxisY(), 2.0f * 108.0f / 1080.0f);
    EXPECT_EQ(touch->touchDelta, Vec2(192, 108));
    // The axes hold the movement of one frame and do not add up, so a finger at rest reads 0 while
    // still being followed.
    engine.Frame(DT);  // resting finger
    EXPECT_FLOAT_EQ(touch->TouchAxisX(), 0.0f);
    EXPECT_FLOAT_EQ(touch->TouchAxisY(), 0.0f);
    EXPECT_TRUE(touch->isTouching);
    touch->invertY = true;
    touch->sensitivity = 1.0f;
    input->TouchMove(4, {1392, 516});
    // 516 - 408 is 108 pixels, a tenth of the height; with sensitivity 1 and the axis inverted
    // that gives -0.1.
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(touch->TouchAxisY(), -0.1f);
}

TEST_F(TouchInputControllerTest, ATouchThatBeganOnAControlIsNeverFollowed) {
    const Vec2 c = ButtonCenter();
    // The button has to lie inside the followed region, or the touch would be refused for its
    // place and not for the control under it.
    ASSERT_GT(c.x, 960.0f);
    input->TouchDown(1, c);
    engine.Frame(DT);
    EXPECT_FALSE(touch->isTouching);
    input->TouchMove(1, c + Vec2(0, 400));  // slides into the free area
    engine.Frame(DT);
    // A second move, now wholly in the free area, would show up as movement if the first one had
    // made the controller pick the finger up.
    input->TouchMove(1, c + Vec2(0, 420));
    engine.Frame(DT);
    EXPECT_FALSE(touch->isTouching);
    EXPECT_FLOAT_EQ(touch->TouchAxisY(), 0.0f);
}

TEST_F(TouchInputControllerTest, AFingerThatLeavesTheRegionOrCrossesAControlIsDroppedForGood) {
    struct Case {
        const char* what;
        Vec2 away;
    } cases[] = {{"out of the region", {500, 300}}, {"onto a control", {0, 0}}};
    // Each round uses a new finger id, so being dropped in one round can't affect the next.
    int finger = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A point of (0, 0) in the table means the button's centre, which is asked from the
        // laid-out button.
        Vec2 away = k.away == Vec2(0, 0) ? ButtonCenter() : k.away;
        input->TouchDown(finger, {1500, 900});
        engine.Frame(DT);
        ASSERT_TRUE(touch->isTouching);
        input->TouchMove(finger, away);
        engine.Frame(DT);
        EXPECT_FALSE(touch->isTouching);
        EXPECT_EQ(touch->activeTouchId, -1);
        input->TouchMove(finger, {1500, 900});  // back where it started
        engine.Frame(DT);
        // Two moves are needed after the return: the first could start a new follow, the second
        // would then report movement.
        input->TouchMove(finger, {1600, 900});
        engine.Frame(DT);
        EXPECT_FALSE(touch->isTouching);
        EXPECT_FLOAT_EQ(touch->TouchAxisX(), 0.0f);
        input->TouchUp(finger, {1600, 900});
        engine.Frame(DT);
        ++finger;
    }
}

TEST_F(TouchInputControllerTest, OnlyTheFirstOfTwoFingersIsFollowed) {
    input->TouchDown(1, {1300, 500});
    engine.Frame(DT);
    input->TouchDown(2, {1700, 500});
    engine.Frame(DT);
    EXPECT_EQ(touch->activeTouchId, 1);
    input->TouchMove(2, {1800, 600});
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(touch->TouchAxisX(), 0.0f) << "the second finger is ignored";
    // Lifting the ignored finger must not end the follow of the first one.
    input->TouchUp(2, {1800, 600});
    engine.Frame(DT);
    EXPECT_EQ(touch->activeTouchId, 1);
    EXPECT_TRUE(touch->isTouching);
    input->TouchMove(1, {1396, 500});
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(touch->TouchAxisX(), 0.1f);
    input->TouchUp(1, {1396, 500});
    engine.Frame(DT);
    EXPECT_FALSE(touch->isTouching);
    // The touching flag drops in the frame of the release, while the id is checked one frame
    // later.
    engine.Frame(DT);
    EXPECT_EQ(touch->activeTouchId, -1);
}

TEST_F(TouchInputControllerTest, RegionsAndTheirDescriptions) {
    struct Case {
        TouchInputController::TouchArea area;
        float threshold;
        float x;
        bool inside;
        const char* info;
    } cases[] = {
        {TouchInputController::TouchArea::LeftSide, 0.5f, 959.0f, true, "Left Side (<50%)"},
        {TouchInputController::TouchArea::LeftSide, 0.5f, 960.0f, false, "Left Side (<50%)"},
        {TouchInputController::TouchArea::RightSide, 0.25f, 481.0f, true, "Right Side (>25%)"},
        {TouchInputController::TouchArea::FullScreen, 0.5f, 0.0f, true, "Full Screen"},
        {static_cast<TouchInputController::TouchArea>(7), 0.5f, 10.0f, true, "Unknown"},
    };
    for (const Case& k : cases) {
        // Region and threshold are read at each call, so no frame is needed between rows. Both
        // borders are strict: 959 is left of the line and 960 is not, and a quarter of 1920 puts
        // the line at 480, so 481 is right of it. A value outside the enum still accepts its point
        // and is described as Unknown.
        touch->touchArea = k.area;
        touch->sideThreshold = k.threshold;
        EXPECT_EQ(touch->IsInTouchArea({k.x, 10.0f}), k.inside) << k.info << " " << k.x;
        EXPECT_EQ(touch->GetCurrentTouchAreaInfo(), k.info);
    }
}

TEST_F(TouchInputControllerTest, AxisNamesIgnoreCase) {
    input->TouchDown(1, {1000, 100});
    engine.Frame(DT);
    // 96 of 1920 and 54 of 1080 pixels are both 0.05 of the screen, which the default sensitivity
    // of 2 turns into 0.1.
    input->TouchMove(1, {1096, 154});
    engine.Frame(DT);
    const float x = 0.1f, y = 0.1f;
    struct Case {
        const char* name;
        float value;
    } cases[] = {{"Mouse X", x},  {"MOUSE X", x},   {"horizontal", x}, {"Mouse Y", y}, {"Vertical", y},
                 {"pinch", 0.0f}, {"Scroll", 0.0f}, {"Mouse Z", 0.0f}, {"", 0.0f}};
    for (const Case& k : cases) EXPECT_FLOAT_EQ(touch->GetTouchAxis(k.name), k.value) << k.name;
    auto lines = touch->DebugLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Touch X: 0.100");
    EXPECT_EQ(lines[2], "Is Touching: True");
    EXPECT_EQ(lines[3], "Touch Area: Right Side (>50%)");
    // The threshold is shown in pixels: 0.5 * 1920.
    EXPECT_EQ(lines[4], "Threshold: 960px");
    EXPECT_EQ(lines[6], "Over UI: False");
}
