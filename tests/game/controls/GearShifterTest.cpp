/*
 * Drags two kinds of gear lever around a small gate and checks the mode, the gear and the knob
 * position that come out. The fixture builds the gate and knob images; a test adds a lever
 * component to the gate, points it at both rectangles and calls its drag handlers with events made
 * by At. Mode and gear change inside the drag call itself, so frames are run only where time
 * matters: for start-up, the unlock delay and the glide after a release.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/Store.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/controls/GearShifter.h"

using namespace eng;
using game::GearShifter;
using game::HybridGearController;

namespace {

constexpr float DT = 1.0f / 60.0f;

// A gate of 300 x 400 UI units with its knob anchored at the centre.
class LeverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        SceneObject* canvas = &UiFactory::CreateCanvas(engine, "Canvas")->object();
        gate = UiFactory::CreateImage(*canvas, "Gate", {0, 0}, {300, 400});
        knob = UiFactory::CreateImage(gate->object(), "Knob", {0, 0}, {90, 90});
    }
    void TearDown() override { Log::SetEcho(true); }

    // Returns a shifter that has already lived through one frame, so start-up work such as
    // limiting the gear is behind it. The rectangles are assigned inside the batch, ahead of that
    // frame.
    GearShifter* MakeShifter() {
        engine.BeginBatch();
        auto* s = gate->object().AddComponent<GearShifter>();
        s->gearKnob = gate->rectTransform() ? knob->rectTransform() : nullptr;
        s->containerRect = gate->rectTransform();
        engine.EndBatch();
        Run(DT);
        return s;
    }
    // Turns a point in the gate's own units, with (0, 0) at the centre, into a pointer event. The
    // press position equals the current one and the knob is named as the hit object wherever the
    // point lies.
    PointerEvent At(Vec2 local) const {
        PointerEvent e;
        e.position = gate->rectTransform()->LocalPointToScreenPoint(local);
        e.hitObject = &knob->object();
        e.pressPosition = e.position;
        return e;
    }
    void Run(float seconds) {
        // Rounding matters because 0.45 s divided by 1/60 may land just under 27, and a plain cast
        // would then lose a frame.
        for (int i = 0; i < static_cast<int>(std::round(seconds / DT)); ++i) engine.Frame(DT);
    }
    Vec2 KnobPos() const { return knob->rectTransform()->anchoredPosition; }

    Engine engine;
    Image* gate = nullptr;
    Image* knob = nullptr;
};

}  // namespace

TEST_F(LeverTest, ModeFollowsTheKnobWithHysteresis) {
    GearShifter* s = MakeShifter();
    // Entering Drive or Reverse takes more than 60 units, while leaving takes a return to within
    // 45, so between the two the current mode stays. The last row goes from Drive to Reverse in
    // one call, without a stop in Manual.
    struct Case {
        GearShifter::GearMode from;
        float y;
        GearShifter::GearMode to;
    } cases[] = {
        {GearShifter::GearMode::Drive, 50, GearShifter::GearMode::Drive},  // 50 > 60 - 15
        {GearShifter::GearMode::Drive, 40, GearShifter::GearMode::Manual},
        {GearShifter::GearMode::Manual, 50, GearShifter::GearMode::Manual},  // 50 <= 60
        {GearShifter::GearMode::Manual, 61, GearShifter::GearMode::Drive},
        {GearShifter::GearMode::Manual, -61, GearShifter::GearMode::Reverse},
        {GearShifter::GearMode::Reverse, -50, GearShifter::GearMode::Reverse},  // -50 < -60 + 15
        {GearShifter::GearMode::Reverse, -40, GearShifter::GearMode::Manual},
        {GearShifter::GearMode::Drive, -70, GearShifter::GearMode::Reverse},
    };
    for (const Case& c : cases) {
        s->currentMode = c.from;
        s->UpdateGearMode(c.y);
        EXPECT_EQ(s->currentMode, c.to) << static_cast<int>(c.from) << " at " << c.y;
    }
}

TEST_F(LeverTest, SidewaysFlicksShiftOncePerReturnToTheCentreAfterTheUnlockDelay) {
    GearShifter* s = MakeShifter();
    // Starting from Drive makes the next drag a real change to Manual, which is what starts the
    // sideways lock.
    s->currentMode = GearShifter::GearMode::Drive;
    s->OnDrag(At({0, 0}));  // into Manual: sideways travel is locked for 0.4 s
    ASSERT_EQ(s->currentMode, GearShifter::GearMode::Manual);
    s->OnDrag(At({100, 0}));
    EXPECT_EQ(s->currentGear, 1);
    EXPECT_LE(std::fabs(KnobPos().x), 15.0f);
    Run(0.45f);
    s->OnDrag(At({100, 0}));
    EXPECT_EQ(s->currentGear, 2);
    s->OnDrag(At({20, 0}));
    s->OnDrag(At({90, 0}));
    EXPECT_EQ(s->currentGear, 3);  // back inside 25 re-arms the next shift of the same drag
    s->OnDrag(At({30, 0}));
    s->OnDrag(At({95, 0}));
    EXPECT_EQ(s->currentGear, 3);  // 30 is not back inside 25
    s->OnEndDrag(At({95, 0}));     // a new drag is armed at once
    // Starting in gear 3, ten flicks would lead to 13 without the upper limit; ten the other way
    // would lead from 6 to -4 without the lower one.
    for (int i = 0; i < 10; ++i) {
        s->OnDrag(At({100, 0}));
        s->OnDrag(At({0, 0}));
    }
    EXPECT_EQ(s->currentGear, 6);  // never above maxGear
    for (int i = 0; i < 10; ++i) {
        s->OnDrag(At({-100, 0}));
        s->OnDrag(At({0, 0}));
    }
    EXPECT_EQ(s->currentGear, 1);
}

TEST_F(LeverTest, ReleaseGlidesToTheModesRestAndTheGearStartsInRange) {
    engine.BeginBatch();
    auto* s = gate->object().AddComponent<GearShifter>();
    s->gearKnob = knob->rectTransform();
    s->containerRect = gate->rectTransform();
    s->currentGear = 9;
    engine.EndBatch();
    Run(DT);
    EXPECT_EQ(s->currentGear, 6);
    s->OnDrag(At({0, 140}));  // Drive
    ASSERT_EQ(s->currentMode, GearShifter::GearMode::Drive);
    // The knob takes Drive's rest position of 150 and not the 140 under the finger.
    EXPECT_EQ(KnobPos(), Vec2(0, 150));
    s->OnDrag(At({0, 0}));  // Manual, knob at the centre
    // The change back to Manual locked sideways travel again, so the 0.4 s delay has to pass
    // before the drag to 60.
    Run(0.5f);
    s->OnDrag(At({60, 0}));
    s->OnEndDrag(At({60, 0}));
    Run(0.2f);
    EXPECT_NEAR(KnobPos().x, 0.0f, 1e-4f);
    EXPECT_NEAR(KnobPos().y, 0.0f, 1e-4f);
}

TEST_F(LeverTest, NoTravelOrNoThresholdShiftsNothingAndStaysFinite) {
    GearShifter* s = MakeShifter();
    s->horizontalLimit = 0.0f;
    Run(0.5f);
    s->OnDrag(At({0, 0}));
    s->OnDrag(At({100, 0}));
    EXPECT_EQ(s->currentGear, 1);
    EXPECT_TRUE(std::isfinite(KnobPos().x));
    // Travel is given back first, so that the zero thresholds alone are under test here.
    s->horizontalLimit = 100.0f;
    s->shiftThreshold = 0.0f;
    s->resetThreshold = 0.0f;
    s->OnDrag(At({1, 0}));  // a touch at the centre is no flick
    EXPECT_EQ(s->currentGear, 1);
}

TEST_F(LeverTest, HybridLeverMovesOnlyWhenTheDragStartsOnTheKnobAndLocksToAnAxis) {
    engine.BeginBatch();
    auto* h = gate->object().AddComponent<HybridGearController>();
    h->gearKnob = knob->rectTransform();
    h->containerRect = gate->rectTransform();
    engine.EndBatch();
    Run(0.6f);
    // No car: a drag cannot start on the knob, so nothing moves, but the release still glides.
    PointerEvent away = At({120, 150});
    h->OnBeginDrag(away);
    h->OnDrag(away);
    EXPECT_EQ(KnobPos(), Vec2(0, 0));
    // The refused drag left the knob at the centre, so it is moved by hand to give the release
    // some distance to glide.
    knob->rectTransform()->anchoredPosition = {30, 30};
    h->OnEndDrag(away);
    Run(0.2f);
    EXPECT_EQ(KnobPos(), Vec2(0, 0));

    // With the drag taken as on the knob: a diagonal start locks sideways and stays in Manual.
    h->isDraggingKnob = true;
    // 40 sideways beats 35 up, so the drag locks to the horizontal axis.
    h->OnDrag(At({40, 35}));
    EXPECT_EQ(h->activeLock, HybridGearController::LockAxis::Horizontal);
    // A height of 140 would mean Drive, but the lock throws the vertical part away and the knob
    // stays on the centre line.
    h->OnDrag(At({60, 140}));
    EXPECT_EQ(h->currentMode, HybridGearController::GearMode::Manual);
    EXPECT_EQ(KnobPos(), Vec2(60, 0));
    EXPECT_FLOAT_EQ(h->horizontal, 60.0f);
    h->OnEndDrag(At({60, 0}));
    // The output and the lock clear in the release call itself; no frame has run since.
    EXPECT_EQ(h->horizontal, 0.0f);
    EXPECT_EQ(h->activeLock, HybridGearController::LockAxis::None);
    h->isDraggingKnob = true;
    // The next drag chooses its axis afresh: 100 up against 5 sideways, so now the sideways part
    // is dropped.
    h->OnDrag(At({5, 100}));  // up: vertical lock, Drive
    EXPECT_EQ(h->currentMode, HybridGearController::GearMode::Drive);
    EXPECT_FLOAT_EQ(h->vertical, 150.0f);
    EXPECT_EQ(KnobPos(), Vec2(0, 150));
}
