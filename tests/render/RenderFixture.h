#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/host/WindowHost.h"
#include "engine/render/Color.h"

namespace render_test {

// A picture read back from a PNG the window wrote.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    eng::Color At(int x, int y) const;  // y from the top
    // Share of pixels within tolerance (0..1 per channel) of the colour.
    double Share(const eng::Color& c, float tolerance) const;
    // Share of pixels matching the predicate.
    template <class F>
    double ShareWhere(F f) const {
        long n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += f(At(x, y)) ? 1 : 0;
        return width * height > 0 ? static_cast<double>(n) / (static_cast<double>(width) * height) : 0.0;
    }
    // Number of distinct colours after rounding each channel to 16 levels.
    int DistinctColors() const;
};

// Relative luminance of a colour, 0..1 (Rec. 709 weights on the stored channels).
inline float Luma(const eng::Color& c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// A rectangle of a picture in pixels (origin top left, y down; x1 and y1 exclusive).
struct Box {
    int x0, y0, x1, y1;
};
// A rectangle of the 1920 x 1080 canvas (origin bottom left) in the pixels of a picture of the
// given height, the canvas scaled to fit that height.
inline Box FromCanvas(float left, float bottom, float width, float height, int pictureHeight) {
    const float ui = static_cast<float>(pictureHeight) / 1080.0f;
    return {static_cast<int>(left * ui), static_cast<int>(pictureHeight - (bottom + height) * ui),
            static_cast<int>((left + width) * ui), static_cast<int>(pictureHeight - bottom * ui)};
}
// Share of the box's pixels (clipped to the picture) matching the predicate.
template <class F>
double ShareInBox(const Picture& p, const Box& b, F f) {
    long n = 0, all = 0;
    for (int y = std::max(0, b.y0); y < std::min(p.height, b.y1); ++y) {
        for (int x = std::max(0, b.x0); x < std::min(p.width, b.x1); ++x) {
            n += f(p.At(x, y)) ? 1 : 0;
            ++all;
        }
    }
    return all ? static_cast<double>(n) / static_cast<double>(all) : 0.0;
}

// A window on the test display (skipped when there is none), the engine it runs, and a way
// to take and read back a screenshot.
class RenderFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the window at this size; false (test skipped) without a display.
    bool Open(int width = 854, int height = 480);
    void RunFrames(int n, float dt = 1.0f / 60.0f);
    // Draws one more frame, writes it to out/screenshots/<name>.png and reads it back.
    Picture Shot(const std::string& name);
    // Runs an automation script one step per frame until it ends (false and a test failure
    // when it fails or takes longer than maxSeconds of game time). "screenshot NAME" writes
    // out/screenshots/NAME.png of the next frame.
    bool RunScript(const std::string& text, double maxSeconds = 60.0);
    // Reads a screenshot written by a script.
    Picture Load(const std::string& name);
    std::string ShotPath(const std::string& name) const;

    // The game on this fixture's engine at the window size: configured as a window run
    // (settings as --set gives them), an in-memory store seeded the way the pictures need it
    // (draw distance 500, the high graphics level, render scale 3, shadows on, the window size,
    // no music or sound) with the test's own integers on top, and every scene registered.
    void StartGame(int width, int height, const std::vector<std::pair<std::string, int>>& storeInts = {},
                   const std::map<std::string, std::string>& settings = {});
    // Loads a scene of the started game and runs its opening frames; the scene's manager is then
    // found with engine->FindComponent.
    bool EnterScene(const std::string& scene, int frames);

    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::WindowHost> host;
};

}  // namespace render_test
