/*
 * Checks that the value widgets hold their values within range and report a change only when there
 * is one, and that UiAction copes with listeners added while it is invoking. Most tests create a
 * widget under the fixture's root, attach a listener that appends to a vector, and compare the
 * value and the events after each setter. The slider and scrollbar tests also press the screen,
 * which takes effect when the next frame runs. Event vectors accumulate, so each comparison covers
 * everything since the start of the test or the last clear.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiAction.h"
#include "tests/engine/ui/UiTestFixture.h"

using namespace eng;
using uitest::UiTest;

namespace {

class WidgetValueTest : public UiTest {
  protected:
    // The listener is attached after creation, so the initial value is never recorded. All sliders
    // made here in one test share sliderEvents.
    Slider* MakeSlider(float min, float max, float value) {
        Slider* s = UiFactory::CreateSlider(*root, "Slider", {0, 0}, {400, 40}, min, max, value);
        s->onValueChanged.AddListener([this](float v) { sliderEvents.push_back(v); });
        return s;
    }
    std::vector<float> sliderEvents;
};

}  // namespace

TEST_F(WidgetValueTest, SliderSetValueClampsRoundsAndNotifiesOnce) {
    struct Case {
        const char* what;
        float min, max;
        bool whole;
        float set;
        float expected;
    };
    // In the reversed case 0 lies below both ends and lands on 1, the smaller one, although it was
    // passed as the maximum. For 12.4, rounding alone would give 12, so the clamp to 10 must still
    // hold for whole numbers.
    const Case cases[] = {
        {"inside", 0, 2, false, 1.25f, 1.25f},
        {"above the range", 0, 2, false, 5, 2},
        {"below the range", -1, 1, false, -3, -1},
        {"whole, half to even down", 0, 10, true, 2.5f, 2},
        {"whole, half to even up", 0, 10, true, 3.5f, 4},
        {"whole, nearest", 0, 10, true, 6.7f, 7},
        {"whole and clamped", 0, 10, true, 12.4f, 10},
        {"reversed range", 5, 1, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slider* s = MakeSlider(0, 1, 0);
        s->SetRange(c.min, c.max);
        s->SetWholeNumbers(c.whole);
        // An unchanged value fires nothing, so starting on the expected one would lose the event.
        // The range 0 to 10 starts at 5, while its cases expect 2, 4, 7 and 10.
        s->SetValueWithoutNotify((c.min + c.max) * 0.5f);  // start away from every expected value
        // Changing the range can move the value and fire, so events from the preparation are
        // dropped here.
        sliderEvents.clear();
        s->SetValue(c.set);
        EXPECT_FLOAT_EQ(s->value(), c.expected);
        // Stops the test before sliderEvents[0] is read from an empty vector.
        ASSERT_EQ(sliderEvents.size(), 1u);
        EXPECT_FLOAT_EQ(sliderEvents[0], c.expected);
        s->SetValue(c.set);  // same value again: no second event
        EXPECT_EQ(sliderEvents.size(), 1u);
        s->object().SetActive(false);
    }
}

TEST_F(WidgetValueTest, SliderWithoutNotifyStoresSilently) {
    Slider* s = MakeSlider(0, 100, 10);
    s->SetValueWithoutNotify(250);
    EXPECT_FLOAT_EQ(s->value(), 100);  // still clamped
    EXPECT_TRUE(sliderEvents.empty());
    s->SetValue(40);
    EXPECT_EQ(sliderEvents, (std::vector<float>{40}));
    // A quarter of the way from 0 to 100 is 25, and this setter notifies as SetValue does.
    s->SetNormalizedValue(0.25f);
    EXPECT_FLOAT_EQ(s->value(), 25);
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.25f);
    EXPECT_EQ(sliderEvents, (std::vector<float>{40, 25}));
}

TEST_F(WidgetValueTest, SliderRangeChangeKeepsValueInside) {
    Slider* s = MakeSlider(0, 10, 8);
    // The new maximum pulls 8 down to 5, which counts as a change and fires once.
    s->SetMaxValue(5);
    EXPECT_FLOAT_EQ(s->value(), 5);
    s->SetMinValue(-5);  // the value is inside: nothing fires
    EXPECT_EQ(sliderEvents, (std::vector<float>{5}));
}

TEST_F(WidgetValueTest, SliderIgnoresNonFiniteValues) {
    int warnings = 0;
    // Counts warnings from any source, so nothing else may warn until the listener is removed. It
    // captures a local by reference and must not outlive this test.
    int id = Log::AddListener([&](LogLevel level, const std::string&, const std::string&) {
        if (level == LogLevel::Warning) ++warnings;
    });
    Slider* s = MakeSlider(0, 1, 0.5f);
    s->SetValue(NAN);
    s->SetValue(INFINITY);
    // One bad end rejects the call: the maximum stays 1. Together with the two refused values this
    // makes three warnings.
    s->SetRange(0, NAN);
    Log::RemoveListener(id);
    EXPECT_FLOAT_EQ(s->value(), 0.5f);
    EXPECT_FLOAT_EQ(s->maxValue(), 1.0f);
    EXPECT_TRUE(sliderEvents.empty());
    EXPECT_EQ(warnings, 3);
}

TEST_F(WidgetValueTest, SliderFillAndHandleFollowTheValue) {
    struct Case {
        SlideDirection direction;
        int axis;
        float fillMin, fillMax, handle;
    };
    // The value 3 of 0 to 10 is 0.3 of the track. Reversed directions fill from the far end, so
    // the fill runs from 1 - 0.3 = 0.7 to 1 and the handle sits at 0.7.
    const Case cases[] = {
        {SlideDirection::LeftToRight, 0, 0.0f, 0.3f, 0.3f},
        {SlideDirection::RightToLeft, 0, 0.7f, 1.0f, 0.7f},
        {SlideDirection::BottomToTop, 1, 0.0f, 0.3f, 0.3f},
        {SlideDirection::TopToBottom, 1, 0.7f, 1.0f, 0.7f},
    };
    for (const Case& c : cases) {
        Slider* s = UiFactory::CreateSlider(*root, "S", {0, 0}, {400, 400}, 0, 10, 0, c.direction);
        s->SetValue(3);
        EXPECT_FLOAT_EQ(s->fillRect->anchorMin[c.axis], c.fillMin);
        EXPECT_FLOAT_EQ(s->fillRect->anchorMax[c.axis], c.fillMax);
        EXPECT_FLOAT_EQ(s->handleRect->anchorMin[c.axis], c.handle);
        EXPECT_FLOAT_EQ(s->handleRect->anchorMax[c.axis], c.handle);
        // Pressing at 90 % of the way along the direction gives 9.
        const float along = c.fillMin > 0 ? -160.0f : 160.0f;
        // The track is 400 long and centred, so 160 past the centre is (200 + 160) / 400 = 0.9 of
        // it. Only reversed directions have fillMin above 0, and they need the offset negated.
        const Vec2 p = c.axis == 0 ? At(along, 0) : At(0, along);
        input().TouchDown(0, p);
        Frame();
        input().TouchUp(0, p);
        Frame();
        EXPECT_NEAR(s->value(), 9.0f, 1e-4f);
        // Every slider in this loop lies at the same place, so the finished one is taken out
        // before the next press.
        s->object().SetActive(false);
    }
}

TEST_F(WidgetValueTest, ToggleNotifiesOnlyOnChange) {
    Toggle* t = UiFactory::CreateToggle(*root, "T", "Label", {0, 0}, {300, 60});
    std::vector<bool> events;
    t->onValueChanged.AddListener([&](bool on) { events.push_back(on); });
    Graphic* mark = t->graphic.Get();
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->enabled());
    // The mark must follow the state even when listeners aren't told.
    t->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(t->isOn());
    EXPECT_TRUE(mark->enabled());
    EXPECT_TRUE(events.empty());
    // Already on through the silent setter, so this is no change.
    t->SetIsOn(true);
    EXPECT_TRUE(events.empty());
    t->SetIsOn(false);
    EXPECT_EQ(events, (std::vector<bool>{false}));
    EXPECT_FALSE(mark->enabled());
}

TEST_F(WidgetValueTest, DropdownValueStaysInsideItsOptions) {
    // The last argument is the starting index, hence the caption "180".
    Dropdown* d = UiFactory::CreateDropdown(*root, "D", {"150", "180", "270", "360"}, {0, 0}, {300, 60}, 1);
    std::vector<int> events;
    d->onValueChanged.AddListener([&](int v) { events.push_back(v); });
    EXPECT_EQ(d->captionText->text, "180");
    struct Case {
        int set, expected;
    };
    const Case cases[] = {{3, 3}, {9, 3}, {-1, 0}, {2, 2}};
    for (const Case& c : cases) d->SetValue(c.set);
    EXPECT_EQ(events, (std::vector<int>{3, 0, 2}));  // 9 clamps to 3, already the value: no event
    EXPECT_EQ(d->captionText->text, "270");
    d->SetValueWithoutNotify(0);
    EXPECT_EQ(d->captionText->text, "150");
    EXPECT_EQ(events.size(), 3u);
    // Moves to the last index silently, so that cutting the list to two options has to pull 3 down
    // to 1.
    d->SetValueWithoutNotify(3);
    d->SetOptions({"a", "b"});  // shrinking pulls the value in without an event
    EXPECT_EQ(d->value(), 1);
    EXPECT_EQ(d->captionText->text, "b");
    d->ClearOptions();
    // With no options left the value is still 0, so it isn't proof that an option exists at that
    // index.
    EXPECT_EQ(d->value(), 0);
    EXPECT_EQ(d->captionText->text, "");
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(WidgetValueTest, ScrollbarClampsSnapsAndPlacesItsHandle) {
    Scrollbar* bar =
        UiFactory::CreateScrollbar(*root, "Gear", {0, 0}, {80, 400}, SlideDirection::BottomToTop, 0.2f);
    std::vector<float> events;
    bar->onValueChanged.AddListener([&](float v) { events.push_back(v); });
    bar->SetValue(1.5f);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    // The handle covers 0.2 of the track and travels over the remaining 0.8, so at value 1 it
    // spans 0.8 to 1.
    EXPECT_FLOAT_EQ(bar->handleRect->anchorMin[1], 0.8f);
    EXPECT_FLOAT_EQ(bar->handleRect->anchorMax[1], 1.0f);
    // Three steps allow 0, 0.5 and 1. A value of 0.6 snaps to 0.5, and 0.1 snaps to 0.
    bar->numberOfSteps = 3;
    bar->SetValue(0.6f);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    bar->SetValueWithoutNotify(0.1f);
    EXPECT_FLOAT_EQ(bar->value(), 0.0f);
    EXPECT_EQ(events, (std::vector<float>{1.0f, 0.5f}));
    // Pressing the top of the track puts the handle at the top.
    input().TouchDown(0, At(0, 195));
    Frame();
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    // The finger is still down from the press, so this continues as a drag. The centre of the
    // track gives the middle step.
    input().TouchMove(0, At(0, 0));
    Frame();
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    EXPECT_EQ(events, (std::vector<float>{1.0f, 0.5f, 1.0f, 0.5f}));
}

TEST_F(WidgetValueTest, ImageFillIsHeldToItsRange) {
    Image* img = UiFactory::CreateImage(*root, "Gauge", {0, 0}, {100, 20});
    struct Case {
        float amount, fill;
    };
    // Finite amounts clamp to the nearer end, but infinity gives an empty image like NAN, not a
    // full one. The field itself accepts anything; fill() applies the limits when read.
    const Case cases[] = {{0.4f, 0.4f}, {1.7f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}, {INFINITY, 0.0f}};
    for (const Case& c : cases) {
        img->fillAmount = c.amount;
        EXPECT_FLOAT_EQ(img->fill(), c.fill) << c.amount;
    }
}

TEST(UiActionTest, ListenersChangedDuringInvokeWaitForTheNextOne) {
    UiAction<int> action;
    std::vector<std::string> calls;
    int second = 0;
    // The first call adds the second listener, which must not run within that same Invoke(1). The
    // check on second keeps Invoke(2) from adding another, and relies on listener ids not being 0.
    int first = action.AddListener([&](int v) {
        calls.push_back("first " + std::to_string(v));
        if (!second)
            second = action.AddListener([&](int w) { calls.push_back("second " + std::to_string(w)); });
    });
    action.Invoke(1);
    action.Invoke(2);
    // Removing the first listener leaves the second in place, so Invoke(3) adds only "second 3".
    action.RemoveListener(first);
    action.Invoke(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "first 2", "second 2", "second 3"}));
    EXPECT_EQ(action.listenerCount(), 1);
    action.RemoveAllListeners();
    action.Invoke(4);
    EXPECT_EQ(calls.size(), 4u);
}
