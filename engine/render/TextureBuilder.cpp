/*
 * Paints square textures pixel by pixel from integer hashes, smooth noise and simple formulas over
 * u and v. Most builders follow one path: Make clamps the size and names the texture, a loop
 * computes a colour for each pixel, and MarkChanged closes the work. The loops read the width back
 * from the texture, since the requested size may have been clamped. Nothing depends on shared
 * state, so the seed and the arguments alone decide the image.
 */
#include "engine/render/TextureBuilder.h"

#include <algorithm>
#include <cmath>

namespace eng::TextureBuilder {

namespace {

constexpr float PI = 3.14159265358979f;

int ClampSize(int s) {
    return std::clamp(s, 8, 2048);
}

// Mixes a cell position and a seed into 32 scrambled bits. The unsigned arithmetic is meant to
// overflow, which is well defined and gives the same bits on every platform.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Keeps the low 24 bits, which a float holds exactly, and divides by the largest 24-bit value, so
// the result covers 0 to 1 with both ends included.
float Rand(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    return (Hash(x, y, seed) & 0xffffff) / 16777215.0f;
}

// Smooth value noise on a lattice that wraps every period cells, so tiles join.
float ValueNoise(float x, float y, int period, std::uint32_t seed) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = x - xi, fy = y - yi;
    // Wraps lattice indices, also negative ones, into 0..period-1. With period 8, cell 8 reads the
    // same corner values as cell 0, which is what joins the right edge to the left.
    auto wrap = [&](int v) { return static_cast<std::uint32_t>(((v % period) + period) % period); };
    float a = Rand(wrap(xi), wrap(yi), seed), b = Rand(wrap(xi + 1), wrap(yi), seed);
    float c = Rand(wrap(xi), wrap(yi + 1), seed), d = Rand(wrap(xi + 1), wrap(yi + 1), seed);
    // These weights have zero slope at 0 and 1, so neighbouring cells meet without a visible
    // crease.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Adds four layers of value noise, each with twice the cells and half the strength of the one
// before. The period handed to each layer equals its cell count, so the sum still tiles over u and
// v from 0 to 1. The strengths add up to 0.9375, and dividing by that sum keeps the result within
// 0 to 1.
float Fbm(float u, float v, int baseCells, std::uint32_t seed) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    int cells = std::max(baseCells, 1);
    for (int o = 0; o < 4; ++o) {
        sum += ValueNoise(u * cells, v * cells, cells, seed + static_cast<std::uint32_t>(o) * 101u) * amp;
        norm += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    return sum / norm;
}

TexturePtr Make(int size, const char* name) {
    auto t = std::make_shared<Texture>(ClampSize(size), ClampSize(size));
    t->name = name;
    return t;
}

// Eased step from 0 at e0 to 1 at e1. The edges may be given in falling order to reverse it:
// Smooth(1.0, 0.97, r) is 1 up to r = 0.97, 0.5 at 0.985 and 0 from 1.0 on. The edges must differ,
// because their distance is the divisor.
float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace

TexturePtr Solid(const Color& c) {
    auto t = std::make_shared<Texture>(1, 1, c);
    t->name = "Solid";
    t->filter = TextureFilter::Point;
    return t;
}

TexturePtr Checker(int size, int cells, const Color& a, const Color& b) {
    TexturePtr t = Make(size, "Checker");
    int n = t->width();
    // At least one cell, so a zero or negative count gives a plain image in colour a.
    cells = std::max(cells, 1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) t->SetPixel(x, y, ((x * cells / n + y * cells / n) % 2) ? b : a);
    t->MarkChanged();
    return t;
}

TexturePtr Noise(int size, float scale, const Color& dark, const Color& light, std::uint32_t seed) {
    TexturePtr t = Make(size, "Noise");
    int n = t->width();
    // The noise wraps on whole cells, so the fraction is dropped: a scale of 3.9 gives 3 cells.
    int cells = std::max(1, static_cast<int>(scale));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            t->SetPixel(x, y, Color::Lerp(dark, light, Fbm(x / float(n), y / float(n), cells, seed)));
    t->MarkChanged();
    return t;
}

TexturePtr Asphalt(int size, std::uint32_t seed) {
    TexturePtr t = Make(size, "Asphalt");
    int n = t->width();
    const Color base(0.21f, 0.23f, 0.28f), light(0.33f, 0.35f, 0.40f);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            float u = x / float(n), v = y / float(n);
            // Broad patches come from the tiling noise and fine grain from one random value per
            // pixel. The grain needs no wrapping, as neighbouring pixels are unrelated anyway. The
            // seed offsets keep grain and stones from following the same pattern; about 1.5% of
            // the pixels pass the stone threshold.
            float f = Fbm(u, v, 8, seed) * 0.6f + Rand(x, y, seed + 5) * 0.4f;
            Color c = Color::Lerp(base, light, f);
            // Scattered pale stones.
            if (Rand(x, y, seed + 9) > 0.985f) c = Color::Lerp(c, Color(0.55f, 0.56f, 0.6f), 0.6f);
            t->SetPixel(x, y, c);
        }
    }
    t->MarkChanged();
    return t;
}

TexturePtr Grass(int size, std::uint32_t seed) {
    TexturePtr t = Make(size, "Grass");
    int n = t->width();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float f = Fbm(x / float(n), y / float(n), 6, seed) * 0.7f + Rand(x, y, seed) * 0.3f;
            t->SetPixel(x, y, Color::Lerp(Color(0.18f, 0.45f, 0.12f), Color(0.36f, 0.68f, 0.2f), f));
        }
    t->MarkChanged();
    return t;
}

TexturePtr RoadMarkings(int size, const Color& lineColor, bool dashedCentre) {
    // The asphalt is painted first and read back pixel by pixel below, so the lines are blended
    // over its grain.
    TexturePtr t = Asphalt(size, 13);
    t->name = "Road";
    int n = t->width();
    const Color white(0.95f, 0.95f, 0.92f);
    for (int y = 0; y < n; ++y) {
        float v = y / float(n);
        for (int x = 0; x < n; ++x) {
            float u = (x + 0.5f) / float(n);
            // A rising step minus a later rising step makes a soft-edged band. The left line is
            // full from u = 0.04 to 0.06 and gone below 0.03 and above 0.07; the right one mirrors
            // it.
            float edge = std::min(Smooth(0.03f, 0.04f, u) - Smooth(0.06f, 0.07f, u), 1.0f) +
                         std::min(Smooth(0.93f, 0.94f, u) - Smooth(0.96f, 0.97f, u), 1.0f);
            // A dashed line is painted in the lower half of the tile and left out in the upper
            // half, so repeated tiles give equal dashes and gaps.
            float centre = (Smooth(0.485f, 0.495f, u) - Smooth(0.505f, 0.515f, u)) *
                           ((!dashedCentre || v < 0.5f) ? 1.0f : 0.0f);
            Color c = t->GetPixel(x, y);
            // At most 0.9 of the paint colour goes on, so a tenth of the asphalt grain shows
            // through.
            c = Color::Lerp(c, white, std::clamp(edge, 0.0f, 1.0f) * 0.9f);
            c = Color::Lerp(c, lineColor, std::clamp(centre, 0.0f, 1.0f) * 0.9f);
            t->SetPixel(x, y, c);
        }
    }
    t->MarkChanged();
    return t;
}

TexturePtr Kerb(int size) {
    TexturePtr t = Make(size, "Kerb");
    int n = t->width();
    // Four bands, red first from the bottom. At 128 pixels each is 32 rows high, and the even
    // count keeps the colours alternating across repeated tiles.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            t->SetPixel(x, y, (y * 4 / n) % 2 ? Color(0.92f, 0.92f, 0.9f) : Color(0.8f, 0.1f, 0.1f));
    t->MarkChanged();
    return t;
}

TexturePtr Paint(PaintPattern pattern, const Color& accent, int size) {
    TexturePtr t = Make(size, "Paint");
    int n = t->width();
    const Color base = Color::White();
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
            // The share of accent colour at this pixel: 0 leaves white, 1 gives the full accent.
            // Each case sets it, apart from Plain.
            float a = 0.0f;
            switch (pattern) {
                case PaintPattern::Plain:
                    break;
                case PaintPattern::Stripes:
                    a = std::fmod(u * 8.0f, 1.0f) < 0.35f ? 1.0f : 0.0f;
                    break;
                case PaintPattern::RacingStripes:
                    // Two bands, u = 0.37 to 0.47 and 0.53 to 0.63, symmetric about the middle.
                    a = (std::abs(u - 0.42f) < 0.05f || std::abs(u - 0.58f) < 0.05f) ? 1.0f : 0.0f;
                    break;
                case PaintPattern::Flames: {
                    // Tongues licking from the bottom edge.
                    float tongue =
                        0.35f +
                        0.25f * std::sin(u * 2.0f * PI * 5.0f) * std::sin(u * 2.0f * PI * 2.0f + 1.0f) +
                        0.08f * std::sin(u * 2.0f * PI * 13.0f);
                    // The falling edge order fills below the tongue's height. The sines run a
                    // whole number of turns across u, so the left and right edges match.
                    a = Smooth(tongue + 0.02f, tongue - 0.02f, v);
                    break;
                }
                case PaintPattern::Camo: {
                    float f = Fbm(u, v, 4, 21);
                    // Three tones: full accent above 0.55, half accent down to 0.45, white below.
                    a = f > 0.55f ? 1.0f : (f > 0.45f ? 0.5f : 0.0f);
                    break;
                }
                case PaintPattern::Carbon: {
                    int cx = x * 32 / n, cy = y * 32 / n;
                    // Alternate cells of a 32 x 32 grid run their shading along u or along v, and
                    // the sine below peaks in the middle of each strand.
                    float weave =
                        ((cx + cy) % 2 == 0) ? std::fmod(u * 32.0f, 1.0f) : std::fmod(v * 32.0f, 1.0f);
                    a = 0.7f + 0.3f * std::sin(weave * PI);
                    break;
                }
                case PaintPattern::Dots: {
                    // Position within one of 10 x 10 cells, measured from the cell's centre, so
                    // the distance below draws one dot per cell.
                    float gu = std::fmod(u * 10.0f, 1.0f) - 0.5f, gv = std::fmod(v * 10.0f, 1.0f) - 0.5f;
                    a = Smooth(0.3f, 0.27f, std::sqrt(gu * gu + gv * gv));
                    break;
                }
                case PaintPattern::Fade:
                    a = Smooth(0.2f, 0.8f, u);
                    break;
                case PaintPattern::Checker:
                    a = ((x * 12 / n + y * 12 / n) % 2) ? 1.0f : 0.0f;
                    break;
            }
            t->SetPixel(x, y, Color::Lerp(base, accent, std::clamp(a, 0.0f, 1.0f)));
        }
    }
    t->MarkChanged();
    return t;
}

TexturePtr RimFace(RimDesign design, int size) {
    TexturePtr t = Make(size, "Rim");
    // Clamping keeps filtering at the border from mixing in pixels of the opposite side.
    t->wrap = TextureWrap::Clamp;
    int n = t->width();
    const Color metal(0.85f, 0.86f, 0.9f), hole(0.08f, 0.08f, 0.09f);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            float px = (x + 0.5f) / n * 2.0f - 1.0f, py = (y + 0.5f) / n * 2.0f - 1.0f;
            float r = std::sqrt(px * px + py * py), ang = std::atan2(py, px);
            if (r > 1.0f) {
                t->SetPixel(x, y, Color::Clear());
                continue;
            }
            bool open = false;
            // Openings are cut in this ring alone, so the hub and the outer lip stay metal in
            // every design.
            if (r > 0.25f && r < 0.88f) {
                auto spokes = [&](int count, float width) {
                    // The angle may be negative and fmod keeps the sign, so 100 is added to bring
                    // the value above zero. For 5 spokes and width 0.12, metal covers 24% of each
                    // 72 degree sector, about 17 degrees.
                    float s = std::fmod(ang / (2.0f * PI) * count + 100.0f, 1.0f);
                    return std::abs(s - 0.5f) > width;
                };
                switch (design) {
                    case RimDesign::Spokes:
                        open = spokes(5, 0.12f);
                        break;
                    case RimDesign::Mesh:
                        open = spokes(20, 0.22f) && std::fmod(r * 12.0f, 1.0f) > 0.3f;
                        break;
                    case RimDesign::Dish:
                        open = r > 0.55f && r < 0.65f && spokes(10, 0.3f);
                        break;
                    case RimDesign::Turbine: {
                        // Adding a multiple of the radius to the angle shifts the pattern as it
                        // goes outward, which sweeps the twelve blades into curves.
                        float s = std::fmod((ang + r * 1.5f) / (2.0f * PI) * 12.0f + 100.0f, 1.0f);
                        open = s > 0.55f;
                        break;
                    }
                    case RimDesign::Star:
                        open = spokes(10, 0.18f);
                        break;
                    case RimDesign::Split:
                        open = spokes(12, 0.2f);
                        break;
                }
            }
            Color c = open ? hole : metal;
            // A brushed ring shading so the face does not look flat.
            float shade = 0.9f + 0.1f * std::sin(r * 40.0f);
            c = open ? c : c * Color(shade, shade, shade, 1.0f);
            // Set after the shading so the fade at the rim's edge applies to metal and openings
            // alike.
            c.a = Smooth(1.0f, 0.97f, r);
            t->SetPixel(x, y, c);
        }
    }
    t->MarkChanged();
    return t;
}

TexturePtr SoftSpot(int size, float hardness) {
    TexturePtr t = Make(size, "Soft Spot");
    t->wrap = TextureWrap::Clamp;
    int n = t->width();
    // The radius of the fully opaque core. The cap at 0.95 keeps it apart from the outer edge at
    // 1, since Smooth divides by their distance. With 0.5, alpha is 0.5 at radius 0.75.
    float h = std::clamp(hardness, 0.0f, 0.95f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float px = (x + 0.5f) / n * 2.0f - 1.0f, py = (y + 0.5f) / n * 2.0f - 1.0f;
            float r = std::sqrt(px * px + py * py);
            t->SetPixel(x, y, Color(1, 1, 1, Smooth(1.0f, h, r)));
        }
    t->MarkChanged();
    return t;
}

TexturePtr Windows(int size, const Color& wall, const Color& lit, const Color& dark, std::uint32_t seed) {
    TexturePtr t = Make(size, "Windows");
    int n = t->width();
    const int cols = 4, rows = 4;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int cx = x * cols / n, cy = y * rows / n;
            // The position inside the window cell, 0 to 1; the pane test below leaves a wall
            // margin on all four sides.
            float fx = std::fmod(static_cast<float>(x) * cols / n, 1.0f),
                  fy = std::fmod(static_cast<float>(y) * rows / n, 1.0f);
            bool pane = fx > 0.2f && fx < 0.8f && fy > 0.25f && fy < 0.8f;
            Color c = wall;
            // The random value depends on the cell, not the pixel, so a whole pane is either lit
            // or dark; about 45% of them come out lit.
            if (pane)
                c = Rand(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), seed) > 0.55f ? lit
                                                                                                       : dark;
            t->SetPixel(x, y, c);
        }
    t->MarkChanged();
    return t;
}

}  // namespace eng::TextureBuilder
