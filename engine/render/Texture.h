#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Color.h"

namespace eng {

enum class TextureWrap { Repeat, Clamp };
enum class TextureFilter { Point, Bilinear, Trilinear };

// An RGBA8 image on the CPU, built in code (paint patterns, rim designs, road markings, icons).
// The renderer uploads it on first use and again whenever version() changes. Row 0 is the
// bottom row, so uv (0, 0) is the bottom-left pixel.
class Texture {
  public:
    Texture(int width, int height, Color fill = Color::White());

    std::string name;
    TextureWrap wrap = TextureWrap::Repeat;
    TextureFilter filter = TextureFilter::Trilinear;

    int width() const { return width_; }
    int height() const { return height_; }
    // width * height * 4 bytes, rows bottom to top.
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // Out-of-range coordinates are ignored on write and read as transparent black.
    void SetPixel(int x, int y, const Color& c);
    Color GetPixel(int x, int y) const;
    // Bilinear sample with the texture's wrap mode; u, v in texture space (0..1 over the image).
    Color Sample(float u, float v) const;
    void Fill(const Color& c);

    void MarkChanged() { ++version_; }
    unsigned version() const { return version_; }
    std::uint64_t id() const { return id_; }

  private:
    int width_, height_;
    std::vector<std::uint8_t> pixels_;
    unsigned version_ = 1;
    std::uint64_t id_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace eng
