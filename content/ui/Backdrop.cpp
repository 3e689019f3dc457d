/*
 * Paints the dusk street from flat shapes, back to front: sky, sun, far blocks, near blocks,
 * ground, street and car, with later shapes covering earlier ones. The sky, ground and pavement
 * bands stretch with the parent, while the other pieces have fixed sizes and hang from an anchor
 * point. Block sizes, wall colours and lit windows come from one seeded number sequence, so the
 * picture depends on the exact order in which numbers are drawn from it.
 */
#include "content/ui/Backdrop.h"

#include <string>

#include "content/ui/UiKit.h"
#include "engine/core/Engine.h"

namespace content::ui {
namespace {

using eng::Vec2;
using eng::Vec4;

const Vec4 SKY_TOP{0.09f, 0.16f, 0.40f, 1.0f};
const Vec4 SKY_HORIZON{0.98f, 0.58f, 0.32f, 1.0f};
const Vec4 SUN{1.0f, 0.86f, 0.62f, 1.0f};
const Vec4 FAR_BLOCK{0.36f, 0.30f, 0.42f, 1.0f};
const Vec4 ASPHALT{0.22f, 0.24f, 0.30f, 1.0f};
const Vec4 PAVEMENT{0.45f, 0.44f, 0.50f, 1.0f};
const Vec4 MARK_WHITE{0.92f, 0.92f, 0.9f, 1.0f};
const Vec4 MARK_YELLOW{0.96f, 0.78f, 0.18f, 1.0f};
const Vec4 KERB_RED{0.82f, 0.14f, 0.12f, 1.0f};
const Vec4 WINDOW_LIT{1.0f, 0.85f, 0.55f, 1.0f};
const Vec4 WINDOW_DARK{0.2f, 0.22f, 0.32f, 1.0f};
const Vec4 CAR_PAINT{0.86f, 0.2f, 0.16f, 1.0f};
// Wall colours before they are dimmed for dusk. Each block draws one number to pick an entry, so
// adding colours changes the walls but not the sizes or the windows.
const Vec4 PALETTE[] = {{0.86f, 0.74f, 0.62f, 1}, {0.66f, 0.78f, 0.82f, 1}, {0.88f, 0.82f, 0.66f, 1},
                        {0.74f, 0.68f, 0.82f, 1}, {0.7f, 0.82f, 0.7f, 1},   {0.9f, 0.7f, 0.66f, 1}};

// The look must not change from run to run.
unsigned Next(unsigned& state) {
    // Unsigned arithmetic wraps, which the sequence relies on. The lowest bits of the state repeat
    // quickly, the very lowest merely alternating, so they are shifted out before callers take
    // remainders.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// All pieces of the backdrop pass through here, which is what keeps them from catching presses.
// The returned image can serve as the parent of further pieces, as with roofs and windows.
eng::Image* Shape(eng::SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                  Vec4 color, float corner = 0.0f, const std::string& shape = "") {
    eng::SceneObject* o = MakePanel(parent, name, anchor, pos, size, color, corner);
    auto* image = o->GetComponent<eng::Panel>();
    image->raycastTarget = false;
    image->shape = shape;
    return image;
}

// A band across the whole width between two heights (fractions of the parent).
void Band(eng::SceneObject& parent, const std::string& name, float y0, float y1, Vec4 color) {
    eng::Image* band = Shape(parent, name, {0.5f, 0.5f}, {0, 0}, {0, 0}, color);
    eng::RectTransform* rt = band->rectTransform();
    // With both anchors set and no extra size, the rectangle is exactly the area between the
    // anchors, so the band follows any parent size.
    rt->SetAnchors({0.0f, y0}, {1.0f, y1});
    rt->sizeDelta = {0.0f, 0.0f};
    rt->anchoredPosition = {0.0f, 0.0f};
}

// Blends all four channels, alpha included: t = 0 gives a and t = 1 gives b. The factor is not
// clamped.
Vec4 Mix(Vec4 a, Vec4 b, float t) {
    return a + (b - a) * t;
}

}  // namespace

void MakeDuskCity(eng::SceneObject& parent) {
    eng::SceneObject* root = parent.engine().CreateObject("Backdrop", &parent);
    Fill(*root);
    // The sky from the top down to the horizon at 38 % of the height, in smooth steps.
    constexpr float HORIZON = 0.38f;
    constexpr int SKY_BANDS = 48;
    for (int i = 0; i < SKY_BANDS; ++i) {
        const float t0 = static_cast<float>(i) / SKY_BANDS, t1 = static_cast<float>(i + 1) / SKY_BANDS;
        // Band 0 starts at the top, 1.0, and band 47 ends at the horizon, 0.38. Halfway, at i =
        // 24, the upper edge is 1 - 0.5 * 0.62 = 0.69.
        const float y1 = 1.0f - t0 * (1.0f - HORIZON), y0 = 1.0f - t1 * (1.0f - HORIZON);
        // The extra 0.002 lets each band overlap the one above, so no hairline gap shows between
        // them. Squaring the factor keeps the blue longer: halfway down only a quarter of the
        // horizon colour is mixed in.
        Band(*root, "Sky " + std::to_string(i), y0, y1 + 0.002f, Mix(SKY_TOP, SKY_HORIZON, t0 * t0));
    }
    // The low sun behind the city, a soft glow round it.
    eng::SceneObject* city = parent.engine().CreateObject("City", root);
    Fill(*city);
    Shape(*city, "Sun Glow", {0.5f, HORIZON}, {260, 150}, {400, 400}, {1.0f, 0.72f, 0.42f, 0.3f}, 0,
          "circle");
    Shape(*city, "Sun", {0.5f, HORIZON}, {260, 150}, {230, 230}, SUN, 0, "circle");
    // Far blocks in one muted tone, then nearer pastel blocks with their windows.
    unsigned seed = 91u;
    // Widths run from 60 to 149 and heights from 90 to 249, with gaps of 4. The step is always
    // positive, so the row ends once it has covered the 2600 units.
    for (float x = -1300.0f; x < 1300.0f;) {
        const float w = 60.0f + static_cast<float>(Next(seed) % 90);
        const float h = 90.0f + static_cast<float>(Next(seed) % 160);
        Shape(*city, "Far Block", {0.5f, HORIZON}, {x + w * 0.5f, h * 0.5f}, {w, h}, FAR_BLOCK);
        x += w + 4.0f;
    }
    int block = 0;
    for (float x = -1300.0f; x < 1300.0f; ++block) {
        // The near blocks continue the same number sequence. Each draw is a statement of its own
        // because the order of evaluation inside one argument list is not fixed in C++, and the
        // look would then depend on the compiler.
        const float w = 140.0f + static_cast<float>(Next(seed) % 120);
        const float h = 150.0f + static_cast<float>(Next(seed) % 230);
        const Vec4 wall = PALETTE[Next(seed) % std::size(PALETTE)];
        eng::Image* b =
            Shape(*city, "Block " + std::to_string(block), {0.5f, HORIZON}, {x + w * 0.5f, h * 0.5f - 40.0f},
                  {w, h}, Mix(wall, Vec4(0.25f, 0.2f, 0.3f, 1.0f), 0.35f));
        Shape(b->object(), "Roof", {0.5f, 1.0f}, {0, 8}, {w + 10.0f, 16}, Mix(wall, Vec4(0, 0, 0, 1), 0.45f));
        // The smallest block, 140 by 150, gets rows at 110 and 68 and columns at 18, 52 and 86, so
        // six windows.
        for (float wy = h - 40.0f; wy > 50.0f; wy -= 42.0f) {
            for (float wx = 18.0f; wx + 20.0f < w - 10.0f; wx += 34.0f) {
                // Four of ten remainders light a window. One number is drawn per window, so a
                // change in window spacing also reshapes all blocks further right.
                const bool lit = Next(seed) % 10 < 4;
                Shape(b->object(), "Window", {0, 0}, {wx, wy}, {18, 24}, lit ? WINDOW_LIT : WINDOW_DARK, 2);
            }
        }
        x += w + 30.0f + static_cast<float>(Next(seed) % 40);
    }
    // The ground in front hides the feet of the blocks and the lower half of the glow.
    Band(*root, "Ground", 0.0f, HORIZON, ASPHALT);
    // The street: pavement and kerb, asphalt, white edge and the dashed yellow centre line.
    Band(*root, "Pavement", HORIZON - 0.05f, HORIZON - 0.035f, PAVEMENT);
    eng::SceneObject* kerb = parent.engine().CreateObject("Kerb", root);
    Fill(*kerb);
    for (int k = 0; k < 40; ++k) {
        // Blocks of 64 at a step of 65 leave a thin joint; the last of the 40 lies at 1235.
        Shape(*kerb, "Kerb Block", {0.5f, HORIZON - 0.05f}, {-1300.0f + 65.0f * static_cast<float>(k), -6.0f},
              {64, 14}, k % 2 == 0 ? KERB_RED : MARK_WHITE);
    }
    // The road markings hang from the bottom edge while the kerb follows the horizon, so a taller
    // parent widens the road between them.
    Shape(*kerb, "Edge Line", {0.5f, 0.0f}, {0, 90}, {2600, 6}, MARK_WHITE);
    for (int k = 0; k < 16; ++k) {
        Shape(*kerb, "Centre Dash", {0.5f, 0.0f}, {-1300.0f + 170.0f * static_cast<float>(k), 190}, {100, 10},
              MARK_YELLOW, 3);
    }
    // A car at the kerb, side on: body, cabin, windows, wheels and lights.
    eng::SceneObject* car = parent.engine().CreateObject("Car", root);
    // The car's parts are placed relative to this box, so moving the box moves the whole car.
    Place(*car, {0.5f, 0.0f}, {-420, 215}, {520, 170});
    Shape(*car, "Shadow", {0.5f, 0.0f}, {0, -10}, {540, 30}, {0, 0, 0, 0.35f}, 15);
    Shape(*car, "Body", {0.5f, 0.0f}, {0, 30}, {520, 80}, CAR_PAINT, 26);
    Shape(*car, "Cabin", {0.5f, 0.0f}, {-20, 100}, {300, 70}, Mix(CAR_PAINT, Vec4(0, 0, 0, 1), 0.15f), 30);
    Shape(*car, "Window Front", {0.5f, 0.0f}, {55, 108}, {120, 48}, {0.55f, 0.7f, 0.85f, 1.0f}, 14);
    Shape(*car, "Window Back", {0.5f, 0.0f}, {-95, 108}, {120, 48}, {0.55f, 0.7f, 0.85f, 1.0f}, 14);
    Shape(*car, "Head Light", {0.5f, 0.0f}, {245, 70}, {26, 16}, {1.0f, 0.95f, 0.75f, 1.0f}, 6);
    Shape(*car, "Tail Light", {0.5f, 0.0f}, {-248, 70}, {20, 16}, {1.0f, 0.15f, 0.1f, 1.0f}, 6);
    // The wheels come last, to lie over the body. Measured from their lower edges, tyre and rim
    // share a centre: -5 + 55 = 50 and 20 + 30 = 50.
    for (float wx : {-160.0f, 165.0f}) {
        Shape(*car, "Tyre", {0.5f, 0.0f}, {wx, -5}, {110, 110}, {0.06f, 0.06f, 0.07f, 1.0f}, 0, "circle");
        Shape(*car, "Rim", {0.5f, 0.0f}, {wx, 20}, {60, 60}, {0.75f, 0.77f, 0.82f, 1.0f}, 0, "circle");
    }
}

}  // namespace content::ui
