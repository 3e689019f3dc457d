/*
 * Stores an image as bytes in R, G, B, A order and reads it back as single pixels or filtered
 * samples. The constructor settles the size, allocates and fills. Fill raises the version itself
 * but SetPixel does not, so code that paints pixel by pixel has to call MarkChanged once at the
 * end for the new content to count as a change.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/Log.h"

namespace eng {

namespace {
std::uint64_t NextTextureId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}
// Keeps a texture within what every GL driver accepts.
constexpr int MAX_SIDE = 4096;
}  // namespace

Texture::Texture(int width, int height, Color fill) : id_(NextTextureId()) {
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) {
        Log::Warning("Texture size " + std::to_string(width) + " x " + std::to_string(height) +
                     " is out of range; using 1 x 1");
        // Both sides are replaced even if one was valid: 5000 x 16 becomes 1 x 1, so callers
        // should read the size back.
        width = height = 1;
    }
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
    Fill(fill);
}

void Texture::Fill(const Color& c) {
    std::uint32_t v = c.ToRgba8();
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = static_cast<std::uint8_t>(v & 0xff);
        pixels_[i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
        pixels_[i + 2] = static_cast<std::uint8_t>((v >> 16) & 0xff);
        pixels_[i + 3] = static_cast<std::uint8_t>((v >> 24) & 0xff);
    }
    MarkChanged();
}

void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint32_t v = c.ToRgba8();
    size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    pixels_[i] = static_cast<std::uint8_t>(v & 0xff);
    pixels_[i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
    pixels_[i + 2] = static_cast<std::uint8_t>((v >> 16) & 0xff);
    pixels_[i + 3] = static_cast<std::uint8_t>((v >> 24) & 0xff);
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
    size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f, pixels_[i + 3] / 255.0f};
}

Color Texture::Sample(float u, float v) const {
    // Converting NaN or infinity to int below would be undefined.
    if (!std::isfinite(u) || !std::isfinite(v)) return Color::Clear();
    // Pixel centres sit at half steps. With width 4, u = 0.125 gives fx = 0, exactly pixel 0; u =
    // 0 gives -0.5, an even mix of pixels -1 and 0.
    float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto at = [&](int x, int y) {
        if (wrap == TextureWrap::Repeat) {
            // The remainder of a negative number is negative in C++, hence the second step: -1 in
            // width 4 gives -1, then 3.
            x = ((x % width_) + width_) % width_;
            y = ((y % height_) + height_) % height_;
        } else {
            x = std::clamp(x, 0, width_ - 1);
            y = std::clamp(y, 0, height_ - 1);
        }
        return GetPixel(x, y);
    };
    Color bottom = Color::Lerp(at(x0, y0), at(x0 + 1, y0), tx);
    Color top = Color::Lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
    return Color::Lerp(bottom, top, ty);
}

}  // namespace eng
