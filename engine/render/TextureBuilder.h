#pragma once
#include <cstdint>

#include "engine/render/Color.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Texture.h"

namespace eng {

// Car liveries painted in code; each is drawn over the base paint in the accent colour.
enum class PaintPattern { Plain, Stripes, RacingStripes, Flames, Camo, Carbon, Dots, Fade, Checker };
inline constexpr int PAINT_PATTERN_COUNT = 9;

// Procedural textures. Sizes are in pixels (clamped to 8..2048); every builder is
// deterministic, so the same call gives the same image.
namespace TextureBuilder {

TexturePtr Solid(const Color& c);
TexturePtr Checker(int size, int cells, const Color& a, const Color& b);
// Value noise between the two colours; scale is features across the image.
TexturePtr Noise(int size, float scale, const Color& dark, const Color& light, std::uint32_t seed = 1);
// Asphalt grain with fine stones (tiles seamlessly).
TexturePtr Asphalt(int size = 256, std::uint32_t seed = 7);
TexturePtr Grass(int size = 256, std::uint32_t seed = 11);
// A road tile (v runs along the road): asphalt, white edge lines, a dashed centre line in
// lineColor (white or yellow).
TexturePtr RoadMarkings(int size = 256, const Color& lineColor = Color(0.95f, 0.95f, 0.92f),
                        bool dashedCentre = true);
// Red and white kerb blocks.
TexturePtr Kerb(int size = 128);
// Livery: white where the base paint shows, the accent where the pattern is (the material
// colour tints the white part).
TexturePtr Paint(PaintPattern pattern, const Color& accent, int size = 512);
// A rim face as seen head-on: transparent outside the rim, the design's openings dark.
TexturePtr RimFace(RimDesign design, int size = 256);
// A soft round spot: white, alpha falling to 0 at the edge (underglow and blob shadows).
TexturePtr SoftSpot(int size = 128, float hardness = 0.0f);
// Windows in a facade: lit and dark panes on a wall colour.
TexturePtr Windows(int size, const Color& wall, const Color& lit, const Color& dark, std::uint32_t seed = 3);

}  // namespace TextureBuilder
}  // namespace eng
