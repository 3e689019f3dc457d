#pragma once
#include <memory>

#include "engine/core/Engine.h"

namespace eng {

// The 2D layer over the 3D view, drawn every frame after the renderer: first the interface
// canvases (every widget, scaled from the reference resolution), then the immediate-mode
// overlays of the components' OnGui hooks. Only the window host creates it (it needs the
// OpenGL context); it sets engine.guiEnabled.
class GuiOverlay : public EngineModule {
  public:
    explicit GuiOverlay(Engine& engine);
    ~GuiOverlay() override;

    bool ok() const;
    // Frees every GPU object while the context still exists; later frames draw nothing.
    void Shutdown();
    void SetDrawableSize(int width, int height);
    void Gui() override;

    // Draw calls of the last frame's 2D layer.
    int drawCalls() const;
    // Whether the immediate-mode overlay sits under the mouse (the host may keep the click
    // from the game then).
    bool overlayHovered() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
