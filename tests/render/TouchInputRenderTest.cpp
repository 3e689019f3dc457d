/*
 * Sends two finger contacts to the window host and checks that a held button and a dragged slider
 * each follow their own finger. Push turns a screen point into window fractions, and the frames
 * run afterwards turn the events into touches and widget callbacks. Results are therefore read
 * only after a frame has run. The id passed to Push ties the down, move and up events of one
 * contact together.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFactory.h"
#include "tests/render/RenderFixture.h"

using namespace eng;
using Finger = WindowHost::FingerAction;

namespace {

class TouchRender : public render_test::RenderFixture {
  protected:
    // Fractions of the window from the top left for a screen point (origin bottom left).
    Vec2 Fraction(const Vec2& screen) const {
        // In a 1280 by 720 window the point (320, 180) becomes (0.25, 0.75).
        return {screen.x / static_cast<float>(engine->screen.width),
                1.0f - screen.y / static_cast<float>(engine->screen.height)};
    }
    void Push(Finger action, long long finger, const Vec2& screen) {
        Vec2 f = Fraction(screen);
        host->PushFingerEvent(action, finger, f.x, f.y);
    }
};

}  // namespace

TEST_F(TouchRender, TwoFingersEachReachTheirOwnWidget) {
    if (!Open(1280, 720)) GTEST_SKIP() << "no display";
    Canvas* canvas = UiFactory::CreateCanvas(*engine, "Canvas");
    Button* hold = UiFactory::CreateButton(canvas->object(), "Hold", "Hold", {-600, 0}, {300, 300});
    Slider* slider =
        UiFactory::CreateSlider(canvas->object(), "Throttle", {400, 0}, {800, 120}, 0.0f, 1.0f, 0.0f);
    int clicks = 0;
    hold->onClick.AddListener([&] { ++clicks; });
    int sliderChanges = 0;
    slider->onValueChanged.AddListener([&](float) { ++sliderChanges; });
    RunFrames(2);

    Input& input = engine->Module<Input>();
    Vec2 button = hold->rectTransform()->ScreenCenter();
    Rect track = slider->rectTransform()->ScreenBounds();
    Vec2 start(track.x + track.width * 0.1f, track.y + track.height * 0.5f);

    // Finger 1 presses the button and stays; finger 2 lands on the slider's left end.
    Push(Finger::Down, 1001, button);
    // Both presses go in before a frame runs, so both touches are in their Began phase at the same
    // time.
    Push(Finger::Down, 2002, start);
    RunFrames(1);
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);
    EXPECT_NE(input.GetTouch(0).fingerId, input.GetTouch(1).fingerId);
    EXPECT_TRUE(hold->pressed());
    float atStart = slider->value();
    EXPECT_LT(atStart, 0.25f);

    // Finger 2 drags right across the track while finger 1 keeps holding.
    for (int i = 1; i <= 10; ++i) {
        // Each target is measured from the start point, not from the previous step: the finger
        // goes from 10% of the track to 10% + 10 * 8% = 90%, which should leave the value above
        // 0.8.
        Push(Finger::Move, 2002, {start.x + track.width * 0.08f * static_cast<float>(i), start.y});
        RunFrames(1);
        EXPECT_TRUE(hold->pressed()) << "the held button lost its finger at step " << i;
        ASSERT_EQ(input.touchCount(), 2);
    }
    EXPECT_GT(slider->value(), 0.8f);
    EXPECT_EQ(clicks, 0);
    // The held finger reports no movement; the dragging one does.
    const Touch* holding = nullptr;
    const Touch* dragging = nullptr;
    // 640 is half the window width: the button lies left of it and the drag has ended right of it.
    // The conditional picks which of the two pointers is assigned, and a side without a touch
    // stays null for the assertion below.
    for (const Touch& t : input.touches()) (t.position.x < 640.0f ? holding : dragging) = &t;
    ASSERT_TRUE(holding && dragging);
    EXPECT_EQ(holding->phase, TouchPhase::Stationary);
    EXPECT_EQ(dragging->phase, TouchPhase::Moved);
    EXPECT_GT(dragging->deltaPosition.x, 0.0f);

    // Finger 1 lets go over the button: one click; the slider keeps its value.
    float dragged = slider->value();
    // Taken before the release, so a slider callback set off by finger 1 would show up as a
    // different count.
    int changes = sliderChanges;
    Push(Finger::Up, 1001, button);
    RunFrames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(hold->pressed());
    EXPECT_FLOAT_EQ(slider->value(), dragged);
    EXPECT_EQ(sliderChanges, changes);
    // 10% + 80% is the last point of the drag, so finger 2 lifts without moving.
    Push(Finger::Up, 2002, {start.x + track.width * 0.8f, start.y});
    RunFrames(2);
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_EQ(clicks, 1);
}
