/*
 * Builds the garage's label texts: the money, price and score formats hand an integer to Digits,
 * which pads, groups and signs it, while Figure converts a float on its own.
 */
#include "game/garage/GarageFormat.h"

#include <charconv>
#include <cmath>

namespace game {

std::string GarageFormat::Digits(long long value, int minDigits, bool grouped) {
    const bool negative = value < 0;
    // Through unsigned so the most negative value has a magnitude too.
    unsigned long long magnitude =
        negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(magnitude);
    // Padding comes before grouping, so the added zeros are grouped too: 12346 with eight digits
    // becomes 00012346 and then 00,012,346. The minus sign is not counted as a digit.
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
    std::string out;
    if (grouped) {
        const size_t n = digits.size();
        for (size_t i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
            out.push_back(digits[i]);
        }
    } else {
        out = digits;
    }
    return negative ? "-" + out : out;
}

std::string GarageFormat::Money(long long cash) {
    return Digits(cash, 3, false) + "$";
}

std::string GarageFormat::CarPrice(long long price) {
    return "$" + Digits(price, 4, true);
}

std::string GarageFormat::BestDrift(float score) {
    if (!std::isfinite(score)) score = 0.0f;
    // Rounded in double (the default rounding mode takes halves to even): a float score may
    // exceed what an int holds.
    double rounded = std::nearbyint(static_cast<double>(score));
    // 1e18 lies within the range of long long, so the cast below stays defined for huge scores.
    const double limit = 1e18;
    if (rounded > limit) rounded = limit;
    if (rounded < -limit) rounded = -limit;
    return Digits(static_cast<long long>(rounded), 8, true);
}

std::string GarageFormat::ItemPrice(long long price) {
    return "$" + Digits(price, 1, false);
}

std::string GarageFormat::Figure(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc()) return "0";
    // to_chars writes no terminating zero, so the text has to end at result.ptr.
    return std::string(buffer, result.ptr);
}

}  // namespace game
