/*
 * Stateless colour helpers that blend, build colours from hue or hex values, and pack them into 32
 * bits.
 */
#include "engine/render/Color.h"

#include <algorithm>
#include <cmath>

namespace eng {

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Color::FromHsv(float h, float s, float v, float alpha) {
    // Hue wraps instead of clamping, so 1.25 and -0.75 both become 0.25.
    h = h - std::floor(h);
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    float h6 = h * 6.0f;
    // A tiny negative hue can wrap to exactly 1.0, which gives sector 6; the remainder turns it
    // into sector 0, the same colour as hue 0.
    int sector = static_cast<int>(h6) % 6;
    float f = h6 - std::floor(h6);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p, alpha};
        case 1:
            return {q, v, p, alpha};
        case 2:
            return {p, v, t, alpha};
        case 3:
            return {p, q, v, alpha};
        case 4:
            return {t, p, v, alpha};
        default:
            return {v, p, q, alpha};
    }
}

Color Color::FromHex(std::uint32_t rgb) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1.0f};
}

std::uint32_t Color::ToRgba8() const {
    auto q = [](float c) -> std::uint32_t {
        // NaN would pass through the clamp and reach the integer conversion; infinities also
        // become 0 here, not 1.
        if (!std::isfinite(c)) c = 0.0f;
        return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
    };
    // Little-endian memory order r, g, b, a.
    return q(r) | (q(g) << 8) | (q(b) << 16) | (q(a) << 24);
}

}  // namespace eng
