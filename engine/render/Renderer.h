#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"

namespace eng {

// What the last frame cost. Times in milliseconds of CPU time of the rendering thread (time
// the thread was not running does not count): cpuMs is our own code (traversal, culling,
// batching, instance and uniform packing), driverMs the time spent inside graphics-driver
// calls, and totalMs both.
struct RenderStats {
    int drawCalls = 0;
    int shadowDrawCalls = 0;  // part of drawCalls
    int instances = 0;
    int triangles = 0;
    int visibleRenderers = 0;
    int cameras = 0;
    int lights = 0;
    int particles = 0;
    double cpuMs = 0.0;
    double driverMs = 0.0;
    double totalMs = 0.0;
};

// The forward renderer: one sun with a shadow map, up to eight spot and point lights, fog and
// a sky, metallic/smoothness surfaces, particles, projectors, skid strips and lens flares,
// drawn into a buffer of renderScale x the window size (with MSAA) and then scaled onto the
// window through the screen colour pass. Draws are batched: renderers that share mesh,
// submesh, shader and texture are drawn in one instanced call whatever their colours.
// Needs a current OpenGL 3.3 context; only the window host creates it.
class Renderer : public EngineModule {
  public:
    explicit Renderer(Engine& engine);
    ~Renderer() override;

    // False when the shaders could not be built (the window then shows only the interface).
    bool ok() const;
    // Frees every GPU object while the context still exists; later frames draw nothing.
    void Shutdown();
    // Size of the window's drawable area in pixels (may differ from window size on HiDPI).
    void SetDrawableSize(int width, int height);
    void Render() override;

    const RenderStats& stats() const;
    int maxSamples() const;
    int samples() const;  // MSAA samples in use

    // The window's current image (after the overlays have drawn), rows top to bottom, RGBA8.
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
