/*
 * Pins down the conventions of the math helpers with fixed inputs and expected outputs: rounding,
 * clamped interpolation, angles in degrees, and the axes and order of Euler rotations. The tests
 * share no state and can run in any order. Rotations are compared by the angle between them or by
 * where they send a direction, because different Euler triples can describe one rotation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Math.h"

using namespace eng;

// Rounding by adding a half and cutting off would turn 2.5 into 3; here a tie goes to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
TEST(Math, RoundsHalvesToEven) {
    struct Case {
        float in;
        int out;
    } cases[] = {
        {0.5f, 0},    {1.5f, 2},   {2.5f, 2},   {3.5f, 4}, {-0.5f, 0},   {-1.5f, -2}, {2.4999f, 2},
        {2.5001f, 3}, {89.5f, 90}, {90.5f, 90}, {NAN, 0},  {INFINITY, 0}};  // non-finite labels read 0
    for (const Case& c : cases) EXPECT_EQ(math::RoundToInt(c.in), c.out) << c.in;
}

TEST(Math, InterpolationHelpers) {
    EXPECT_FLOAT_EQ(math::Lerp(10, 20, 0.25f), 12.5f);
    EXPECT_FLOAT_EQ(math::Lerp(10, 20, 2.0f), 20.0f);  // t clamped
    EXPECT_FLOAT_EQ(math::Lerp(10, 20, -1.0f), 10.0f);
    EXPECT_FLOAT_EQ(math::MoveTowards(0, 1, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(math::MoveTowards(0.9f, 1, 0.3f), 1.0f);  // never passes the target
    EXPECT_FLOAT_EQ(math::MoveTowards(0, -1, 0.3f), -0.3f);
    EXPECT_FLOAT_EQ(math::InverseLerp(10, 20, 15), 0.5f);
    EXPECT_FLOAT_EQ(math::InverseLerp(10, 20, 30), 1.0f);
    EXPECT_FLOAT_EQ(math::InverseLerp(5, 5, 30), 0.0f);  // empty range gives 0, not NaN
    // The value climbs to 2 and comes back: 3 is one past the top, so 1. The whole cycle is 4
    // long, so 5 is 1 again, on the way up.
    EXPECT_FLOAT_EQ(math::PingPong(3.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(math::PingPong(5.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(math::Clamp01(1.7f), 1.0f);
}

TEST(Math, AnglesMoveAlongTheShorterArc) {
    // The plain difference is -340; a full turn added makes it 20, the shorter way round.
    EXPECT_FLOAT_EQ(math::DeltaAngle(350, 10), 20.0f);
    EXPECT_FLOAT_EQ(math::DeltaAngle(10, 350), -20.0f);
    EXPECT_FLOAT_EQ(math::MoveTowardsAngle(350, 10, 5), 355.0f);
    EXPECT_FLOAT_EQ(math::MoveTowardsAngle(350, 10, 30), 10.0f);
    // Half of the 20 degree arc is added to 350 and the result is not wrapped to 0.
    EXPECT_NEAR(math::LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
}

TEST(Math, PositiveYawTurnsRightAndPitchTurnsNoseDown) {
    Vec3 f = QuatFromEuler({0, 90, 0}) * kForward;
    EXPECT_NEAR(f.x, 1.0f, 1e-5f);
    EXPECT_NEAR(f.z, 0.0f, 1e-5f);
    Vec3 p = QuatFromEuler({30, 0, 0}) * kForward;
    EXPECT_LT(p.y, 0.0f);  // positive pitch points the nose down
    Vec3 r = QuatFromEuler({0, 0, 30}) * kUp;
    EXPECT_LT(r.x, 0.0f);  // positive roll leans the top to the left
}

TEST(Math, EulerRoundTripsIntoZeroTo360) {
    Vec3 cases[] = {{10, 20, 30}, {-10, -20, -30}, {45, 270, 5}, {0, 359.5f, 0}, {80, 10, 200}, {0, -90, 0}};
    for (const Vec3& e : cases) {
        Vec3 back = EulerFromQuat(QuatFromEuler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Same rotation, whatever the representation.
        EXPECT_LT(Angle(QuatFromEuler(back), QuatFromEuler(e)), 0.05f) << e.x << " " << e.y << " " << e.z;
    }
    Vec3 simple = EulerFromQuat(QuatFromEuler({-10, -20, -30}));
    EXPECT_NEAR(simple.x, 350.0f, 1e-3f);
    EXPECT_NEAR(simple.y, 340.0f, 1e-3f);
    EXPECT_NEAR(simple.z, 330.0f, 1e-3f);
}

TEST(Math, YawIsAppliedOutermost) {
    // Yaw then pitch: a pitched-down nose keeps the yawed heading.
    Vec3 f = QuatFromEuler({45, 90, 0}) * kForward;
    EXPECT_NEAR(f.z, 0.0f, 1e-5f);
    EXPECT_GT(f.x, 0.0f);
    // This catches the wrong order: after yaw the nose lies along x, and a pitch about the world's
    // x axis would leave it level.
    EXPECT_LT(f.y, 0.0f);
}
