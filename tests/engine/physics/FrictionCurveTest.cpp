#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/FrictionCurve.h"

using eng::FrictionCurve;

namespace {
struct Point {
    float slip, value;
};
}  // namespace

TEST(FrictionCurveTest, PassesThroughItsKnotsStraightBetweenAndFlatBeyondScaledByStiffness) {
    const FrictionCurve curve{0.4f, 1.0f, 0.8f, 0.5f, 2.0f};
    const Point points[] = {
        {0.0f, 0.0f},   {0.2f, 1.0f},                                     // halfway up the first piece
        {0.4f, 2.0f},                                                     // the extremum
        {0.6f, 1.5f},                                                     // halfway down to the asymptote
        {0.8f, 1.0f},   {3.0f, 1.0f},                                     // the asymptote and flat beyond it
        {-0.2f, -1.0f}, {-0.4f, -2.0f}, {-0.6f, -1.5f}, {-50.0f, -1.0f},  // negative slip mirrors it
    };
    for (const Point& p : points) EXPECT_NEAR(curve.Evaluate(p.slip), p.value, 1e-5f) << p.slip;
    EXPECT_FLOAT_EQ(curve.MaxValue(), 2.0f);
}

TEST(FrictionCurveTest, StaysFiniteAndSaneOnDegenerateKnots) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero extremum slip: full grip at once.
    FrictionCurve step{0.0f, 1.0f, 0.5f, 0.5f, 1.0f};
    EXPECT_NEAR(step.Evaluate(0.01f), 1.0f - 0.5f * 0.01f / 0.5f, 1e-3f);
    // Asymptote before the extremum: flat from the extremum on.
    FrictionCurve early{0.4f, 1.0f, 0.1f, 0.6f, 1.0f};
    EXPECT_NEAR(early.Evaluate(0.4f), 1.0f, 1e-5f);
    EXPECT_NEAR(early.Evaluate(0.5f), 0.6f, 1e-5f);
    // No stiffness, no grip.
    FrictionCurve none{0.4f, 1.0f, 0.8f, 0.5f, 0.0f};
    EXPECT_EQ(none.Evaluate(0.3f), 0.0f);
    // Bad numbers in, finite numbers out.
    FrictionCurve bad{nan, inf, nan, -1.0f, nan};
    for (float s : {0.1f, -3.0f, nan, inf}) EXPECT_TRUE(std::isfinite(bad.Evaluate(s))) << s;
    FrictionCurve good{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    EXPECT_EQ(good.Evaluate(nan), 0.0f);
    EXPECT_NEAR(good.Evaluate(inf), 0.5f, 1e-6f);
    EXPECT_NEAR(good.Evaluate(-inf), -0.5f, 1e-6f);
}
