/*
 * Pins down the driving scene's number formatting, needle angles and control mappings by calling
 * static functions directly, with no engine or scene. Most expectations sit in tables that pair an
 * input with the exact result, so a change in rounding, padding or clamping shows up as a named
 * row. The last test feeds a fade its own output to check where it settles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/driving/DriftScoring.h"
#include "game/driving/DrivingHud.h"
#include "game/shell/InterfaceTexts.h"

using game::DriftScoring;
using game::DrivingHud;
using game::InterfaceTexts;

namespace {

// Spaces keep the parts distinct, since the hundreds part may exceed 9: 1234 reads "12 3 4". The
// readout is the car speed times 1.4, so 100 gives "1 4 0".
std::string Digits(float carSpeed) {
    DrivingHud::SpeedReadout r = DrivingHud::Speed(carSpeed);
    return std::to_string(r.hundreds) + " " + std::to_string(r.tens) + " " + std::to_string(r.units);
}

std::string Degrees(float v) {
    // Rounds to the nearest degree, hiding float noise; going through int also means that a tiny
    // negative angle prints as "0", not "-0".
    return std::to_string(static_cast<int>(std::lround(v)));
}

}  // namespace

// Every formatted number the driving scene shows, with the examples its labels promise.
TEST(NumberFormatsTest, LabelExamples) {
    // Earnings are a tenth of the points with halves rounded up: 2345 gives 234.5 and shows 235,
    // 2355 gives 235.5 and shows 236. Scores round too, but the grace seconds are cut, so 3.99
    // shows 3. Running scores are padded to four digits, scene money and total score to five.
    struct Case {
        const char* label;
        // Each row carries its own call, so formatters with different parameters fit in one table.
        std::function<std::string()> format;
        // The speed needle turns one degree per unit, negative as speed rises, and is held between
        // 0 and -330: 400 stops at -330 and -3 stays at 0.
        const char* shown;
    } cases[] = {
        {"earning pop-up, 2345 points", [] { return DriftScoring::FormatEarning(2345.0f); }, "+235$"},
        {"earning pop-up, 999.9 points", [] { return DriftScoring::FormatEarning(999.9f); }, "+100$"},
        {"earning pop-up, 2355 points", [] { return DriftScoring::FormatEarning(2355.0f); }, "+236$"},
        {"running score, edition", [] { return DriftScoring::FormatRunningScore(12345.6f, 5.0f, true); },
         "12,346"},
        {"running score", [] { return DriftScoring::FormatRunningScore(12345.6f, 5.0f, false); },
         "12,346 (5)"},
        {"running score, grace truncated",
         [] { return DriftScoring::FormatRunningScore(37.0f, 3.99f, false); }, "0,037 (3)"},
        {"running score, millions", [] { return DriftScoring::FormatRunningScore(1234567.0f, 2.0f, true); },
         "1,234,567"},
        {"scene money", [] { return DriftScoring::FormatSceneMoney(123.4f); }, "$00,123"},
        {"scene money, none", [] { return DriftScoring::FormatSceneMoney(0.0f); }, "$00,000"},
        {"total score", [] { return DriftScoring::FormatTotalScore(1234.0f); }, "01,234D"},
        {"total score, large", [] { return DriftScoring::FormatTotalScore(123456.0f); }, "123,456D"},
        {"speed digits, car speed 100", [] { return Digits(100.0f); }, "1 4 0"},
        {"speed digits, N = 1234", [] { return Digits(1234.0f / 1.4f); }, "12 3 4"},
        {"speed digits, standstill", [] { return Digits(0.0f); }, "0 0 0"},
        {"speed needle, S = 140", [] { return Degrees(DrivingHud::SpeedNeedleZ(140.0f)); }, "-140"},
        {"speed needle, past the end", [] { return Degrees(DrivingHud::SpeedNeedleZ(400.0f)); }, "-330"},
        {"speed needle, below zero", [] { return Degrees(DrivingHud::SpeedNeedleZ(-3.0f)); }, "0"},
        {"rev needle, pitch 2.3", [] { return Degrees(DrivingHud::RevNeedleZ(2.3f, false)); }, "-300"},
        {"rev needle, pitch 2.3, edition", [] { return Degrees(DrivingHud::RevNeedleZ(2.3f, true)); },
         "-350"},
        {"rev needle, idle", [] { return Degrees(DrivingHud::RevNeedleZ(0.4f, false)); }, "-65"},
        {"steering angle", [] { return InterfaceTexts::SteeringAngleLabel(150.0f, "English"); },
         "+ Steering Angle : 150°+"},
        {"steering angle, Turkish", [] { return InterfaceTexts::SteeringAngleLabel(180.0f, "Turkish"); },
         "+ Direksiyon Açısı : 180°+"},
        {"gear, reverse", [] { return DrivingHud::GearLabel(true, true, false, 2); }, "R"},
        {"gear, engine off", [] { return DrivingHud::GearLabel(false, false, false, 2); }, "N"},
        {"gear, shifting", [] { return DrivingHud::GearLabel(false, true, true, 2); }, "N"},
        {"gear, third", [] { return DrivingHud::GearLabel(false, true, false, 2); }, "3"},
    };
    // In the gear rows, an engine that is off or a shift in progress shows N whatever the gear,
    // and the gear index counts from zero, so 2 reads "3".
    for (const Case& c : cases) EXPECT_EQ(c.format(), c.shown) << c.label;
}

// Both limits belong to the outer positions: 0.3 is still Lower and 0.7 is already Upper, with
// Middle strictly between.
TEST(NumberFormatsTest, GearLeverSnapsToThreePositions) {
    struct Case {
        float value;
        DrivingHud::LeverPosition position;
        float snapped;
    } cases[] = {
        {0.0f, DrivingHud::LeverPosition::Lower, 0.0f},   {0.3f, DrivingHud::LeverPosition::Lower, 0.0f},
        {0.31f, DrivingHud::LeverPosition::Middle, 0.5f}, {0.69f, DrivingHud::LeverPosition::Middle, 0.5f},
        {0.7f, DrivingHud::LeverPosition::Upper, 1.0f},   {1.0f, DrivingHud::LeverPosition::Upper, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(DrivingHud::Lever(c.value), c.position) << c.value;
        // Goes from slider value to position and back, so 0.31 and 0.69 both land on 0.5.
        EXPECT_FLOAT_EQ(DrivingHud::LeverValue(DrivingHud::Lever(c.value)), c.snapped);
    }
    // The second argument is the previous lever and matters for choice 2, which returns it
    // unchanged. That is why choice 3 maps to 2.
    EXPECT_EQ(DrivingHud::TransmissionFor(0, 2), 0);
    EXPECT_EQ(DrivingHud::TransmissionFor(1, 0), 1);
    EXPECT_EQ(DrivingHud::TransmissionFor(2, 1), 1) << "the automatic scheme keeps the last lever";
    EXPECT_EQ(DrivingHud::TransmissionFor(3, 0), 2);
}

TEST(NumberFormatsTest, BoostEdgeFadesTowardItsTarget) {
    float a = 0.0f;
    // At the 4% step seen in the fall below, 200 steps leave about 0.0002 of the 0.65, well inside
    // the tolerance.
    for (int i = 0; i < 200; ++i) a = DrivingHud::BoostEdgeAlpha(a, true, 0.02f);
    EXPECT_NEAR(a, 0.65f, 1e-3f);
    float once = DrivingHud::BoostEdgeAlpha(0.65f, false, 0.02f);
    // The step covers twice the frame time: 2 × 0.02 removes 4%, taking 0.65 to 0.624.
    EXPECT_NEAR(once, 0.65f * 0.96f, 1e-5f);
    // A whole second would give a factor of 2 and overshoot to -0.65; the result must stop at the
    // target.
    EXPECT_FLOAT_EQ(DrivingHud::BoostEdgeAlpha(0.65f, false, 1.0f), 0.0f);
}
