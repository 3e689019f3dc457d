#pragma once
#include <string>

namespace game {

// The garage's number formats. Labels round to the nearest integer with halves to even.
class GarageFormat {
  public:
    // At least three digits, then "$": 571 -> "571$", 5 -> "005$".
    static std::string Money(long long cash);
    // "$" and at least four digits with "," between thousands: 2300 -> "$2,300".
    static std::string CarPrice(long long price);
    // At least eight digits with "," between thousands: 12345.6 -> "00,012,346".
    static std::string BestDrift(float score);
    // "$" and the plain number: 375 -> "$375".
    static std::string ItemPrice(long long price);
    // The shortest decimal text that reads back as the same float: 210 -> "210", 2.5 -> "2.5".
    static std::string Figure(float value);
    // Digits padded with zeros to minDigits, "," between thousands when grouped, "-" in front
    // of negative values.
    static std::string Digits(long long value, int minDigits, bool grouped);
};

}  // namespace game
