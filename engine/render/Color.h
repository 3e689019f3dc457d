#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace eng {

// Linear RGBA colour, each channel nominally 0..1 (HDR intensities above 1 are allowed for
// emissive and light colours).
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1.0f)
        : r(red), g(green), b(blue), a(alpha) {}
    explicit Color(const Vec4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}

    Vec4 ToVec4() const { return {r, g, b, a}; }
    Vec3 Rgb() const { return {r, g, b}; }
    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    bool operator==(const Color&) const = default;

    static Color Lerp(const Color& a, const Color& b, float t);
    // Hue, saturation and value each 0..1.
    static Color FromHsv(float h, float s, float v, float alpha = 1.0f);
    // 0xRRGGBB, alpha 1.
    static Color FromHex(std::uint32_t rgb);
    // Packed 8-bit RGBA in memory order r, g, b, a (channels clamped to 0..1 first).
    std::uint32_t ToRgba8() const;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};

}  // namespace eng
