/*
 * Checks how canvas scale, anchors, pivots and transforms turn a rect into screen pixels, and how
 * a screen point turns back into a rect's own units. Screen y grows upwards, and an expected Rect
 * gives its lower-left corner first, then its size. Tests that never call SetScreen count on a
 * 1920 x 1080 screen, where the scale is 1 and the centre is (960, 540). Widget properties are
 * changed and the result is read at once without running a frame, so answers must follow the
 * current values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UiTestFixture.h"

using namespace eng;
using uitest::UiTest;

namespace {

void ExpectRect(const Rect& r, float x, float y, float w, float h, float tol = 0.01f) {
    EXPECT_NEAR(r.x, x, tol);
    EXPECT_NEAR(r.y, y, tol);
    EXPECT_NEAR(r.width, w, tol);
    EXPECT_NEAR(r.height, h, tol);
}

struct ScaleCase {
    float w, h, match, expected;
};

}  // namespace

// The expected values fit (w / 1920)^(1 - match) x (h / 1080)^match. At 2400 x 1080 and a match of
// 0.5 that is about 1.118; a plain average of the two ratios would give 1.125 and fail the 1e-4
// tolerance.
TEST(CanvasScale, BlendsWidthAndHeightRatios) {
    const ScaleCase cases[] = {
        {1920, 1080, 0.5f, 1.0f},
        {1280, 720, 0.5f, 2.0f / 3.0f},
        {3840, 2160, 0.5f, 2.0f},
        {2400, 1080, 0.5f, std::sqrt(1.25f)},  // wide phone: geometric mean of 1.25 and 1
        {2400, 1080, 0.0f, 1.25f},             // follow the width
        {2400, 1080, 1.0f, 1.0f},              // follow the height
        {1080, 1920, 0.5f, 1.0f},              // portrait: 0.5625 x 1.777...
        {0, 0, 0.5f, 1.0f},                    // no screen yet: a safe 1
    };
    for (const ScaleCase& c : cases) {
        EXPECT_NEAR(Canvas::ScaleFactorFor({c.w, c.h}, {1920, 1080}, c.match), c.expected, 1e-4f)
            << c.w << " x " << c.h << " match " << c.match;
    }
    // A broken reference resolution falls back to 1920 x 1080.
    EXPECT_NEAR(Canvas::ScaleFactorFor({1280, 720}, {0, -5}, 0.5f), 2.0f / 3.0f, 1e-4f);
}

TEST_F(UiTest, CanvasCoversTheScreenInReferenceUnits) {
    SetScreen(1280, 720);
    EXPECT_NEAR(canvas->scaleFactor(), 2.0f / 3.0f, 1e-5f);
    // The canvas size is the screen divided by the scale: 1280 / (2/3) = 1920 and 720 / (2/3) =
    // 1080. ScreenBounds below multiplies back into pixels.
    EXPECT_NEAR(canvas->size().x, 1920.0f, 0.01f);
    EXPECT_NEAR(canvas->size().y, 1080.0f, 0.01f);
    RectTransform* full = UiFactory::CreatePanel(*root, "Full")->rectTransform();
    ExpectRect(full->ScreenBounds(), 0, 0, 1280, 720);
}

// A corner-anchored widget keeps its margin to the corner, scaled, on every screen.
TEST_F(UiTest, AnchorsFollowTheScreenSize) {
    RectTransform* rt = UiFactory::CreateRect(*root, "TopRight", {-20, -20}, {200, 100});
    // With anchors and pivot both at the top-right corner, a negative position moves the rect
    // inwards. At scale 1 its right edge is 1920 - 20 = 1900 and its left edge 1700; the 220 and
    // 120 in the scaled cases are the margin plus the size.
    rt->SetAnchors({1, 1}, {1, 1});
    rt->pivot = {1, 1};
    RectTransform* left = UiFactory::CreateRect(*root, "BottomLeft", {30, 40}, {100, 100});
    left->SetAnchors({0, 0}, {0, 0});
    left->pivot = {0, 0};

    struct Case {
        int w, h;
        Rect topRight, bottomLeft;
    };
    // Scale of the 2400 x 1080 case: only the width ratio differs from 1, and half the weight
    // makes it a square root.
    const float k = std::sqrt(1.25f);
    const Case cases[] = {
        {1920, 1080, {1700, 960, 200, 100}, {30, 40, 100, 100}},
        {1280,
         720,
         {1280 - 220 * 2 / 3.0f, 720 - 120 * 2 / 3.0f, 200 * 2 / 3.0f, 100 * 2 / 3.0f},
         {20, 40 * 2 / 3.0f, 100 * 2 / 3.0f, 100 * 2 / 3.0f}},
        {2400, 1080, {2400 - 220 * k, 1080 - 120 * k, 200 * k, 100 * k}, {30 * k, 40 * k, 100 * k, 100 * k}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        SetScreen(c.w, c.h);
        const Rect& e = c.topRight;
        ExpectRect(rt->ScreenBounds(), e.x, e.y, e.width, e.height);
        const Rect& b = c.bottomLeft;
        ExpectRect(left->ScreenBounds(), b.x, b.y, b.width, b.height);
    }
}

TEST_F(UiTest, StretchedAnchorsAddSizeDeltaToTheSpan) {
    // On a stretched axis sizeDelta is added to the distance between the anchors, so the width is
    // 1920 - 100 = 1820. The centred pivot splits the missing 100 evenly; on the unstretched y
    // axis 80 is simply the height.
    RectTransform* rt = UiFactory::CreateRect(*root, "Bar", {0, 0}, {-100, 80});
    rt->SetAnchors({0, 0}, {1, 0});  // full width at the bottom, 50 from each side
    rt->pivot = {0.5f, 0};
    ExpectRect(rt->ScreenBounds(), 50, 0, 1820, 80);
    SetScreen(1280, 720);
    ExpectRect(rt->ScreenBounds(), 50 * 2 / 3.0f, 0, 1820 * 2 / 3.0f, 80 * 2 / 3.0f);
}

TEST_F(UiTest, NestedRectsComposeParentScale) {
    RectTransform* parent = UiFactory::CreateRect(*root, "Parent", {100, 50}, {400, 300});
    // Scaling works about the pivot, so the parent's centre stays put while its corners, and the
    // child's offset and size, double.
    parent->transform().SetLocalScale({2, 2, 1});
    RectTransform* child = UiFactory::CreateRect(parent->object(), "Child", {10, 10}, {50, 50});
    child->SetAnchors({0, 0}, {0, 0});
    child->pivot = {0, 0};
    // Parent centre at (1060, 590); its bottom-left corner is 2 x (200, 150) away.
    ExpectRect(child->ScreenBounds(), 1060 - 400 + 20, 590 - 300 + 20, 100, 100);
    Vec2 local;
    // The child's corner is at (680, 310), so this point lies 20 px from it on both axes. Local
    // points are measured from the pivot, which here is that corner.
    ASSERT_TRUE(child->ScreenPointToLocalPoint({700, 330}, local));
    EXPECT_NEAR(local.x, 10.0f, 1e-3f);  // 20 px at a scale of 2
    EXPECT_NEAR(local.y, 10.0f, 1e-3f);
}

TEST_F(UiTest, RotationTurnsTheRectCounterClockwise) {
    RectTransform* rt = UiFactory::CreateImage(*root, "Wheel", {0, 0}, {200, 100})->rectTransform();
    rt->transform().SetLocalEulerDegrees({0, 0, 90});
    // The long side now runs up the screen.
    ExpectRect(rt->ScreenBounds(), 910, 440, 100, 200, 0.05f);
    // Before the turn the half extents are 100 and 50, so these two points would give the opposite
    // answers; afterwards they are 50 and 100.
    EXPECT_FALSE(rt->ContainsScreenPoint(At(80, 0)));
    EXPECT_TRUE(rt->ContainsScreenPoint(At(0, 80)));
    Vec2 local;
    ASSERT_TRUE(ScreenPointToLocalPoint(*rt, At(0, 80), local));
    EXPECT_NEAR(local.x, 80.0f, 1e-3f);  // local x points up the screen
    EXPECT_NEAR(local.y, 0.0f, 1e-3f);
    EXPECT_NEAR(rt->ScreenPosition().x, 960.0f, 1e-3f);
    EXPECT_NEAR(rt->ScreenPosition().y, 540.0f, 1e-3f);
}

TEST_F(UiTest, RotatedRectIsHitInsideItsTurnedShapeOnly) {
    // A 200 x 200 square turned 45 degrees is a diamond reaching 141 px from its centre.
    UiFactory::CreateImage(*root, "Diamond", {0, 0}, {200, 200})
        ->transform()
        .SetLocalEulerDegrees({0, 0, 45});
    struct Case {
        Vec2 p;
        bool hit;
    };
    // A point is inside when |x| + |y| is at most about 141.4: (130, 0) passes, while (90, 90)
    // sums to 180 and misses. A test against the bounding box alone would wrongly accept (90, 90).
    const Case cases[] = {
        {At(0, 0), true},     {At(130, 0), true},  {At(0, -135), true},
        {At(90, 90), false},  // inside the unturned square's corner, outside the diamond
        {At(-95, 95), false}, {At(150, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui().RaycastTop(c.p) != nullptr, c.hit) << c.p.x - 960 << ", " << c.p.y - 540;
    }
}

TEST_F(UiTest, PivotAndAnchoredPositionPlaceTheRect) {
    RectTransform* rt = UiFactory::CreateRect(*root, "R", {0, 0}, {100, 50});
    struct Case {
        Vec2 pivot, position;
        Rect expected;
    };
    // The position places the pivot, and the rect spreads around it. In the last case the pivot is
    // the top-left corner at (660, 740), so a height of 50 puts the bottom at 690.
    const Case cases[] = {
        {{0.5f, 0.5f}, {0, 0}, {910, 515, 100, 50}},
        {{0, 0}, {0, 0}, {960, 540, 100, 50}},
        {{1, 1}, {0, 0}, {860, 490, 100, 50}},
        {{0, 1}, {-300, 200}, {660, 690, 100, 50}},
    };
    for (const Case& c : cases) {
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        ExpectRect(rt->ScreenBounds(), c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
}

TEST_F(UiTest, CollapsedRectCannotConvertPoints) {
    RectTransform* rt = UiFactory::CreateImage(*root, "Gone", {0, 0}, {100, 100})->rectTransform();
    rt->transform().SetLocalScale({0, 1, 1});
    // A scale of zero on x has no inverse. The starting value of 7, 7 shows that a failed
    // conversion leaves the output untouched.
    Vec2 local{7, 7};
    EXPECT_FALSE(ScreenPointToLocalPoint(*rt, At(0, 0), local));
    EXPECT_EQ(local, Vec2(7, 7));
    EXPECT_EQ(ui().RaycastTop(At(0, 0)), nullptr);
    EXPECT_FALSE(ScreenPointToLocalPoint(*rt, {NAN, 0}, local));
}

TEST_F(UiTest, NonFiniteLayoutIsLoggedAndNeverHit) {
    std::vector<std::string> warnings;
    // The listener refers to the local vector, so it must be removed before the test returns. An
    // ASSERT placed ahead of RemoveListener could return early and leave it registered.
    int id = Log::AddListener([&](LogLevel level, const std::string& m, const std::string&) {
        if (level == LogLevel::Warning) warnings.push_back(m);
    });
    Image* img = UiFactory::CreateImage(*root, "Broken", {0, 0}, {100, 100});
    img->rectTransform()->anchoredPosition.Set(0, NAN);
    EXPECT_EQ(ui().RaycastTop(At(0, 0)), nullptr);
    // The second search meets the same broken layout and must not add another warning.
    EXPECT_EQ(ui().RaycastTop(At(0, 0)), nullptr);
    Log::RemoveListener(id);
    ASSERT_EQ(warnings.size(), 1u);  // once, not every frame
    EXPECT_NE(warnings[0].find("Broken"), std::string::npos);
}

TEST_F(UiTest, WidgetOutsideAnyCanvasUsesScreenPixels) {
    SceneObject* loose = engine.CreateObject("Loose");
    auto* rt = loose->AddComponent<RectTransform>();
    // With anchors and pivot at zero the rect starts at anchoredPosition and is exactly sizeDelta
    // large, so the expected bounds repeat those numbers as pixels.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->pivot = {0, 0};
    rt->anchoredPosition = {10, 20};
    rt->sizeDelta = {30, 40};
    EXPECT_EQ(rt->canvas(), nullptr);
    EXPECT_FLOAT_EQ(rt->scaleFactor(), 1.0f);
    ExpectRect(rt->ScreenBounds(), 10, 20, 30, 40);
}
