/*
 * Checks the plain numbers behind gears and handling without an engine or a car: the tables built
 * from a gear count and a top speed, the torque curve over the gears, and the lookup of presets by
 * number. Results are compared with written-out values, at the ends of the ranges and for unusable
 * input as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/vehicle/GearTables.h"
#include "game/vehicle/HandlingPreset.h"
#include "game/vehicle/TorqueCurve.h"

using game::BuildGearTables;

namespace {

// Both lists hold totalGears + 1 entries, because index 0 stands for zero speed and the gears
// start at 1.
struct GearCase {
    int totalGears;
    float maxSpeed;
    std::vector<float> gearSpeed;
    std::vector<float> gearMinSpeed;
};

TEST(GearTablesTest, SpeedBandsSplitTheTopSpeedEvenly) {
    // Gear i reaches i * maxSpeed / totalGears, and its minimum is three quarters of that. With 6
    // gears and 180, gear 3 reaches 90 and has a minimum of 67.5.
    const GearCase cases[] = {
        {6, 180.0f, {0, 30, 60, 90, 120, 150, 180}, {0, 22.5f, 45, 67.5f, 90, 112.5f, 135}},
        {5, 150.0f, {0, 30, 60, 90, 120, 150}, {0, 22.5f, 45, 67.5f, 90, 112.5f}},
        {1, 100.0f, {0, 100}, {0, 75}},
        {4, 60.0f, {0, 15, 30, 45, 60}, {0, 11.25f, 22.5f, 33.75f, 45}},
    };
    for (const GearCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.totalGears << " gears, top speed " << c.maxSpeed);
        game::GearTables t = BuildGearTables(c.totalGears, c.maxSpeed);
        ASSERT_EQ(t.gearSpeed.size(), c.gearSpeed.size());
        ASSERT_EQ(t.gearMinSpeed.size(), c.gearMinSpeed.size());
        ASSERT_EQ(t.speedFactors.size(), c.gearSpeed.size());
        for (size_t i = 0; i < c.gearSpeed.size(); ++i) {
            EXPECT_NEAR(t.gearSpeed[i], c.gearSpeed[i], 1e-4f) << "gearSpeed[" << i << "]";
            EXPECT_NEAR(t.gearMinSpeed[i], c.gearMinSpeed[i], 1e-4f) << "gearMinSpeed[" << i << "]";
        }
    }
}

TEST(GearTablesTest, SpeedFactorsFallWithEachGearAndTheTopGearRevsLower) {
    game::GearTables t = BuildGearTables(6, 180.0f);
    // A factor is 1 / (1 + gearSpeed), so gear 2 at 60 gives 1/61. The top gear breaks the
    // pattern: it takes the factor of the gear below, 1/151, divided by 1.2.
    const float expected[] = {1.0f,       1.0f / 31,  1.0f / 61,          1.0f / 91,
                              1.0f / 121, 1.0f / 151, (1.0f / 151) / 1.2f};
    ASSERT_EQ(t.speedFactors.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(t.speedFactors[i], expected[i], 1e-7f) << "speedFactors[" << i << "]";
}

TEST(GearTablesTest, NoForwardGearsGiveNoTablesAndOddTopSpeedsStayFinite) {
    for (int gears : {0, -3}) {
        game::GearTables t = BuildGearTables(gears, 180.0f);
        EXPECT_TRUE(t.gearSpeed.empty() && t.gearMinSpeed.empty() && t.speedFactors.empty()) << gears;
    }
    // A top speed of -1 puts a zero under the pitch factor of the top gear boundary.
    game::GearTables t = BuildGearTables(1, -1.0f);
    for (float f : t.speedFactors) EXPECT_TRUE(std::isfinite(f));
}

TEST(TorqueCurveTest, EasesFromOneToThreeOverTheFirstFiveGears) {
    struct Case {
        float gear;
        float value;
    };
    // The values follow 1 + 2 * s * s * (3 - 2 * s) with s = gear / 5. Gear 1 has s = 0.2, giving
    // 1 + 2 * 0.104 = 1.208. Gears below 0 or above 5 take the value at the nearer end.
    const Case cases[] = {{0, 1.0f}, {1, 1.208f},  {2, 1.704f}, {3, 2.296f}, {4, 2.792f},
                          {5, 3.0f}, {2.5f, 2.0f}, {-1, 1.0f},  {6, 3.0f},   {40, 3.0f}};
    game::TorqueCurve curve;
    for (const Case& c : cases) EXPECT_NEAR(curve.Evaluate(c.gear), c.value, 1e-4f) << "gear " << c.gear;
    EXPECT_FLOAT_EQ(curve.Evaluate(NAN), 1.0f);
}

TEST(HandlingPresetTest, OnlyTheEightPresetNumbersExist) {
    // Valid numbers run from 0 to 7; a number on either side gives null and is not moved to the
    // nearest preset.
    for (int i = 0; i < game::HANDLING_PRESET_COUNT; ++i)
        EXPECT_NE(game::FindHandlingPreset(i), nullptr) << i;
    EXPECT_EQ(game::FindHandlingPreset(-1), nullptr);
    EXPECT_EQ(game::FindHandlingPreset(8), nullptr);
    // No preset switches the traction aid on; only live tuning does.
    for (int i = 0; i < game::HANDLING_PRESET_COUNT; ++i)
        EXPECT_FALSE(game::FindHandlingPreset(i)->setTractionHelper);
}

}  // namespace
