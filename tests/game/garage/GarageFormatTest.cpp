/*
 * Pins down the text that GarageFormat's static functions give for money, prices, scores and
 * figures. Each test runs a table of inputs and expected strings, and streams the input into the
 * failure message to name the failing row.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/garage/GarageFormat.h"

using game::GarageFormat;

// The minus sign goes before the zero padding, so -5 gives "-005$".
TEST(GarageFormatTest, MoneyHasAtLeastThreeDigits) {
    struct Case {
        long long cash;
        const char* text;
    } cases[] = {{571, "571$"}, {5, "005$"}, {0, "000$"}, {5711299, "5711299$"}, {-5, "-005$"}};
    for (const Case& c : cases) EXPECT_EQ(GarageFormat::Money(c.cash), c.text) << c.cash;
}

// Padding to four digits comes before the comma: 999 becomes 0999, then "$0,999".
TEST(GarageFormatTest, CarPriceHasFourDigitsAndThousandsSeparators) {
    struct Case {
        long long price;
        const char* text;
    } cases[] = {{1000, "$1,000"},   {2300, "$2,300"}, {14000, "$14,000"},
                 {42600, "$42,600"}, {0, "$0,000"},    {999, "$0,999"}};
    for (const Case& c : cases) EXPECT_EQ(GarageFormat::CarPrice(c.price), c.text) << c.price;
}

// The float nearest to 123456789 is 123456792, hence that last digit.
TEST(GarageFormatTest, BestDriftRoundsHalvesToEvenAndShowsEightDigits) {
    struct Case {
        float score;
        const char* text;
    } cases[] = {{12345.6f, "00,012,346"},      {0.0f, "00,000,000"},
                 {2.5f, "00,000,002"},          {3.5f, "00,000,004"},
                 {123456789.0f, "123,456,792"}, {std::numeric_limits<float>::quiet_NaN(), "00,000,000"}};
    for (const Case& c : cases) EXPECT_EQ(GarageFormat::BestDrift(c.score), c.text) << c.score;
}

// 0.1f must not show its binary error.
TEST(GarageFormatTest, FiguresUseTheirShortestDecimalForm) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {{210.0f, "210"}, {2.5f, "2.5"}, {3000.0f, "3000"}, {0.1f, "0.1"}, {-12.25f, "-12.25"}};
    for (const Case& c : cases) EXPECT_EQ(GarageFormat::Figure(c.value), c.text) << c.value;
    EXPECT_EQ(GarageFormat::ItemPrice(375), "$375");
}
