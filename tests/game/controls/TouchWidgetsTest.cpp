/*
 * Checks three touch widgets, each added to the same plain button image: a throttle set by sliding
 * a finger, a long press and a button that shrinks while held. The tests call the pointer handlers
 * directly instead of posting touches to Input. Run supplies the passing time that draining the
 * throttle and measuring a hold depend on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/Store.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/controls/LongPressHandler.h"
#include "game/controls/SlideThrottle.h"
#include "game/controls/TouchScale.h"

using namespace eng;

namespace {

constexpr float DT = 1.0f / 60.0f;

class TouchWidgetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        engine.screen.width = 1920;
        engine.screen.height = 1080;
        canvas = &UiFactory::CreateCanvas(engine, "Canvas")->object();
        button = UiFactory::CreateImage(*canvas, "Button", {0, 0}, {200, 200});
    }
    void TearDown() override { Log::SetEcho(true); }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(std::round(seconds / DT)); ++i) engine.Frame(DT);
    }
    static PointerEvent At(float x, float y) {
        PointerEvent e;
        e.position = {x, y};
        return e;
    }
    Engine engine;
    SceneObject* canvas = nullptr;
    Image* button = nullptr;
};

}  // namespace

TEST_F(TouchWidgetsTest, SlideThrottleFollowsTheSlideAndDrainsWhenLetGo) {
    Image* bar = UiFactory::CreateImage(*canvas, "Bar", {0, 0}, {40, 300});
    auto* t = button->object().AddComponent<game::SlideThrottle>();
    t->throttleBar = bar->rectTransform();
    t->OnPointerDown(At(900, 540));
    t->OnDrag(At(900, 540 + 0.3f * 1080));  // 30 % of the height
    // The throttle is twice the slid share of the screen height, so 0.3 gives 0.6, and the 54
    // pixels further down, 0.05 of 1080, give 0.1. The bar shows it as its vertical scale.
    EXPECT_NEAR(t->currentThrottle, 0.6f, 1e-4f);
    EXPECT_NEAR(bar->object().transform().localScale().y, 0.6f, 1e-4f);
    t->OnDrag(At(900, 100));  // below the touch point: no throttle
    EXPECT_EQ(t->currentThrottle, 0.0f);
    t->OnDrag(At(900, 1080 * 2));
    EXPECT_EQ(t->currentThrottle, 1.0f);  // never above maxThrottle
    t->OnDrag(At(900, 540 + 0.3f * 1080));
    // The release point lies far below the touch point, yet the throttle must not drop at once: it
    // drains over time.
    t->OnPointerUp(At(900, 0));
    Run(0.6f);
    // Half of the 0.6 is gone after 0.6 s, a rate of about 0.5 per second, so the 0.7 s below is
    // enough to empty the rest.
    EXPECT_NEAR(t->currentThrottle, 0.3f, 0.02f);
    Run(0.7f);
    EXPECT_EQ(t->currentThrottle, 0.0f);
    EXPECT_EQ(bar->object().transform().localScale().y, 0.0f);
    // A second touch starts again from its own point.
    t->OnPointerDown(At(900, 700));
    t->OnDrag(At(900, 700 + 54));
    EXPECT_NEAR(t->currentThrottle, 0.1f, 1e-4f);
    // A range of zero shows an empty bar rather than a division by it.
    t->maxThrottle = 0.0f;
    t->OnDrag(At(900, 1000));
    EXPECT_EQ(t->currentThrottle, 0.0f);
    EXPECT_EQ(bar->object().transform().localScale().y, 0.0f);
}

TEST_F(TouchWidgetsTest, LongPressFiresOncePerHoldAndNotForAShortOne) {
    engine.BeginBatch();
    auto* trigger = button->object().AddComponent<EventTrigger>();
    auto* press = button->object().AddComponent<game::LongPressHandler>();
    int fired = 0;
    press->onLongPressExecuted = {[&] { ++fired; }};
    engine.EndBatch();
    Run(DT);
    // The press goes in through the trigger, so it counts only if the handler has hooked itself up
    // to it by now.
    trigger->OnPointerDown(At(0, 0));
    Run(0.9f);
    trigger->OnPointerUp(At(0, 0));
    // Waiting on after the release shows that the short press was cancelled and not merely late.
    Run(1.0f);
    EXPECT_EQ(fired, 0);
    trigger->OnPointerDown(At(0, 0));
    // A hold of three seconds must fire once, not once for each second.
    Run(3.0f);
    EXPECT_EQ(fired, 1);
    // Leaving the button ends the hold just as lifting does, so the next press can fire again.
    trigger->OnPointerExit(At(0, 0));
    trigger->OnPointerDown(At(0, 0));
    Run(1.1f);
    EXPECT_EQ(fired, 2);
}

TEST_F(TouchWidgetsTest, TouchScaleShrinksWhileHeld) {
    // An uneven scale other than 1 shows that the shrink is a factor of 0.95 on each axis, 2 to
    // 1.9 and 1 to 0.95, and that letting go restores the original and not a scale of 1.
    button->object().transform().SetLocalScale({2, 2, 1});
    auto* scale = button->object().AddComponent<game::TouchScale>();
    Run(DT);
    scale->ButtonDown();
    EXPECT_NEAR(button->object().transform().localScale().x, 1.9f, 1e-5f);
    EXPECT_NEAR(button->object().transform().localScale().z, 0.95f, 1e-5f);
    scale->ButtonUp();
    EXPECT_EQ(button->object().transform().localScale(), Vec3(2, 2, 1));
}
