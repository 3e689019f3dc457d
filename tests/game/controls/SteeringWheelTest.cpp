/*
 * Checks a steering wheel that is turned by circling a finger around its picture. PressAt, DragTo
 * and Release change the wheel angle from finger positions; a frame then turns the picture,
 * updates the horizontal value between -1 and 1 and, once the wheel is let go, springs it back.
 * Drags add up the change in finger angle since the previous position, so a press must come first.
 * Most tests call these methods directly, and the last one reaches them through simulated touches
 * and the picture's EventTrigger.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/store/Store.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/controls/SteeringWheel.h"

using namespace eng;
using game::SteeringWheel;

namespace {

constexpr float DT = 1.0f / 60.0f;

// Angles here run clockwise from up, which is why sine gives x and cosine gives y: 90 is the point
// to the right of the centre. FingerAngle counts the other way and calls that same point -90.
Vec2 OnCircle(const Vec2& center, float radius, float degreesClockwiseFromUp) {
    float r = degreesClockwiseFromUp * math::DEG2RAD;
    return center + radius * Vec2(std::sin(r), std::cos(r));
}

class SteeringWheelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        canvas = &UiFactory::CreateCanvas(engine, "Canvas")->object();
        picture = UiFactory::CreateImage(*canvas, "Wheel", {-500, -200}, {420, 420});
    }
    void TearDown() override { Log::SetEcho(true); }

    // The wheel sits on an object of its own and is handed the picture, so a test can pass null.
    // Both fields must be set before the component first runs, hence the batch: tests look at its
    // event wiring or its error message right after this call, with no frame between.
    SteeringWheel* Make(bool autoSetup, Graphic* graphic) {
        engine.BeginBatch();
        auto* w = engine.CreateObject("SteeringWheel")->AddComponent<SteeringWheel>();
        w->autoSetupEvents = autoSetup;
        w->wheelGraphic = graphic;
        engine.EndBatch();
        return w;
    }
    Vec2 Center() const { return picture->rectTransform()->ScreenPosition(); }
    float PictureZ() const { return picture->object().transform().localEulerDegrees().z; }

    Engine engine;
    SceneObject* canvas = nullptr;
    Image* picture = nullptr;
};

}  // namespace

TEST_F(SteeringWheelTest, FingerAngleIsMeasuredFromUpPositiveToTheLeft) {
    const Vec2 c{100.0f, 100.0f};
    // The last two rows are both the centre itself, since 100 + 1e-20 rounds back to 100 in a
    // float. There is no direction to measure there, and the angle has to come out as 0.
    struct Case {
        Vec2 point;
        float angle;
    } cases[] = {
        {{100, 150}, 0.0f},   {{50, 100}, 90.0f}, {{150, 100}, -90.0f}, {{100, 50}, 180.0f},
        {{150, 150}, -45.0f}, {{50, 50}, 135.0f}, {{100, 100}, 0.0f},   {{100.0f, 100.0f + 1e-20f}, 0.0f},
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(SteeringWheel::FingerAngle(k.point, c), k.angle, 1e-4f) << k.point.x << "," << k.point.y;
    }
}

TEST_F(SteeringWheelTest, OneClockwiseCircleTurnsByAFullTurnWithoutASeamJump) {
    for (float limit : {540.0f, 150.0f}) {
        SCOPED_TRACE(limit);
        auto* w = Make(false, picture);
        w->maxSteeringAngle = limit;
        const Vec2 c = Center();
        w->PressAt(OnCircle(c, 150.0f, 0.0f));
        float highest = 0.0f;
        // The finger angle jumps at the bottom of the circle: from 170 to 180 degrees it goes from
        // -170 to 180, a raw change of 350 for a step of 10. The step limit below catches a wheel
        // that follows that jump. With the limit of 150 the wheel stops at the fifteenth step and
        // has to stay there for the rest of the circle.
        for (int deg = 10; deg <= 360; deg += 10) {
            float before = w->wheelAngle;
            w->DragTo(OnCircle(c, 150.0f, static_cast<float>(deg)));
            EXPECT_LE(std::fabs(w->wheelAngle - before), 10.001f) << "step at " << deg;
            highest = std::max(highest, w->wheelAngle);
            EXPECT_LE(std::fabs(w->wheelAngle), limit);
        }
        EXPECT_NEAR(w->wheelAngle, std::min(360.0f, limit), 1e-3f);
        // The highest angle is checked too, so a wheel that overshoots and comes back does not
        // pass.
        EXPECT_NEAR(highest, std::min(360.0f, limit), 1e-3f);
    }
}

TEST_F(SteeringWheelTest, MovesInsideTheDeadZoneDoNotTurnTheWheel) {
    auto* w = Make(false, picture);
    const Vec2 c = Center();
    w->PressAt(c + Vec2(-100, 50));
    w->DragTo(c + Vec2(-5, 5));  // into the dead zone: finger angle 45
    EXPECT_FLOAT_EQ(w->wheelAngle, 0.0f);
    w->DragTo(c + Vec2(5, -5));  // across the centre: finger angle -135, still inside
    EXPECT_FLOAT_EQ(w->wheelAngle, 0.0f);
    // The finger angle is still remembered inside the dead zone: the way out goes from -135 to
    // -116.565, which is 18.435 to the left and so negative for the wheel. Measured from the
    // 63.435 of the press instead, it would be a jump of half a turn.
    w->DragTo(c + Vec2(100, -50));  // out on the other side: only the 18.43 degrees swept outside count
    EXPECT_NEAR(w->wheelAngle, -18.435f, 1e-3f);
}

TEST_F(SteeringWheelTest, ReleasedWheelSpringsBackInAQuarterSecondAndThePictureFollows) {
    auto* w = Make(false, picture);
    const Vec2 c = Center();
    w->PressAt(OnCircle(c, 150.0f, 0.0f));
    // The finger sweeps 200 degrees, past the default limit of 150, so the spring starts from full
    // lock.
    for (int deg = 10; deg <= 200; deg += 10) w->DragTo(OnCircle(c, 150.0f, static_cast<float>(deg)));
    ASSERT_FLOAT_EQ(w->wheelAngle, 150.0f);
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(w->wheelAngle, 150.0f) << "a held wheel stays where the finger rests";
    EXPECT_NEAR(PictureZ(), 210.0f, 1e-3f) << "the picture turns clockwise: z = -150, read back in [0, 360)";
    EXPECT_FLOAT_EQ(w->horizontal, 1.0f);
    w->Release();
    // 0.25 s is 15 frames of 1/60 s. The wheel must still be turned after 14 and be exactly at 0
    // after one more; the five frames that follow show that it does not swing past the centre.
    for (int i = 0; i < 14; ++i) engine.Frame(DT);
    EXPECT_GT(w->wheelAngle, 0.0f);
    engine.Frame(DT);
    EXPECT_EQ(w->wheelAngle, 0.0f) << "lands exactly on the centre after 0.25 s";
    for (int i = 0; i < 5; ++i) engine.Frame(DT);
    EXPECT_EQ(w->wheelAngle, 0.0f);
    // The angle may read back as 0 or as just under 360. Shifting by 180 around the fmod maps both
    // next to 0: 359.9999 becomes -0.0001.
    EXPECT_NEAR(std::fmod(PictureZ() + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(w->horizontal, 0.0f);
}

TEST_F(SteeringWheelTest, NormalisedValueUsesGainAndTheCurrentLimit) {
    auto* w = Make(false, picture);
    // Marked as held so that the spring leaves the angles set below alone.
    w->wheelBeingHeld = true;
    struct Case {
        float limit, multiplier, angle, expected;
    } cases[] = {{540, 1, 270, 0.5f},
                 {540, 2, 270, 1.0f},
                 {150, 1, -75, -0.5f},
                 {100, 1, 150, 1.0f},
                 {0, 1, 30, 0.0f}};
    // The value is angle / limit * multiplier, held within -1 to 1: 270 / 540 * 2 gives 1, and 150
    // / 100 is cut from 1.5 to 1. A limit of zero gives 0 and not a division by it.
    for (const Case& k : cases) {
        w->maxSteeringAngle = k.limit;
        w->valueMultiplier = k.multiplier;
        w->wheelAngle = k.angle;
        engine.Frame(DT);
        EXPECT_FLOAT_EQ(w->horizontal, k.expected) << k.limit << " " << k.angle;
        EXPECT_FLOAT_EQ(w->GetNormalizedSteeringValue(), k.expected);
        EXPECT_FLOAT_EQ(w->wheelAngle, k.angle) << "a lower limit only clamps at the next drag";
    }
}

TEST_F(SteeringWheelTest, AngleOptionsAndReset) {
    auto* w = Make(false, picture);
    // -1 and 6 lie just outside the list of options and leave the default of 150 in place.
    w->UpdateAngle(-1);
    w->UpdateAngle(6);
    EXPECT_FLOAT_EQ(w->maxSteeringAngle, 150.0f);
    w->UpdateAngle(3);
    EXPECT_FLOAT_EQ(w->maxSteeringAngle, 360.0f);
    w->UpdateAngle(5);
    EXPECT_FLOAT_EQ(w->maxSteeringAngle, 540.0f);

    w->wheelAngle = 80.0f;
    w->wheelPrevAngle = 12.0f;
    w->wheelBeingHeld = true;
    // This frame turns the picture, so that disabling the wheel has something to straighten.
    engine.Frame(DT);
    w->object().SetActive(false);  // disabling centres the wheel
    EXPECT_EQ(w->wheelAngle, 0.0f);
    EXPECT_EQ(w->wheelPrevAngle, 0.0f);
    EXPECT_FALSE(w->wheelBeingHeld);
    EXPECT_NEAR(std::fmod(PictureZ() + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f);
}

TEST_F(SteeringWheelTest, MissingPictureIsReportedAndPointerInputIgnored) {
    std::mutex m;
    std::vector<std::string> errors;
    int id = Log::AddListener([&](LogLevel level, const std::string& message, const std::string&) {
        std::lock_guard<std::mutex> lock(m);
        if (level == LogLevel::Error) errors.push_back(message);
    });
    auto* w = Make(true, nullptr);
    // The listener holds references to locals and must be gone before they are. Removing it ahead
    // of the assertions also covers an ASSERT that leaves the test early.
    Log::RemoveListener(id);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Steering Wheel Graphic is not assigned!");
    w->PressAt({0, 0});
    w->DragTo({300, -300});
    engine.Frame(DT);
    EXPECT_FALSE(w->wheelBeingHeld);
    EXPECT_EQ(w->wheelAngle, 0.0f);
    EXPECT_EQ(w->horizontal, 0.0f);
}

TEST_F(SteeringWheelTest, AFingerOnThePictureTurnsTheWheelThroughItsOwnEvents) {
    auto* w = Make(true, picture);
    auto* trigger = picture->object().GetComponent<EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    ASSERT_EQ(trigger->triggers.size(), 3u);
    EXPECT_EQ(trigger->triggers[0].type, PointerEventType::PointerDown);
    EXPECT_EQ(trigger->triggers[1].type, PointerEventType::Drag);
    EXPECT_EQ(trigger->triggers[2].type, PointerEventType::PointerUp);

    Input& input = engine.Module<Input>();
    const Vec2 c = Center();
    const float r = 100.0f;
    input.TouchDown(3, OnCircle(c, r, 0.0f));
    engine.Frame(DT);
    EXPECT_TRUE(w->wheelBeingHeld);
    EXPECT_NEAR(w->centerPoint.x, c.x, 1e-3f);
    for (int deg = 5; deg <= 90; deg += 5) {
        input.TouchMove(3, OnCircle(c, r, static_cast<float>(deg)));
        engine.Frame(DT);
    }
    // Degrees swept before the drag begins are lost, so the wheel ends somewhat short of the
    // finger's 90 but can't pass it. At the default limit of 150, 60 degrees also explains the 0.4
    // expected below.
    EXPECT_GT(w->wheelAngle, 60.0f) << "the first move only starts the drag";
    EXPECT_LE(w->wheelAngle, 90.001f);
    EXPECT_GT(w->horizontal, 0.4f);
    input.TouchUp(3, OnCircle(c, r, 90.0f));
    engine.Frame(DT);
    EXPECT_FALSE(w->wheelBeingHeld);
}
