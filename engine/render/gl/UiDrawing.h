#pragma once
// Private to the overlay: drawing the interface canvases into an immediate-mode draw list.
#include <imgui.h>

#include <functional>
#include <vector>

#include "engine/render/Texture.h"

namespace eng {

class Engine;

namespace gl {

// The interface font at several pixel sizes, smallest first; text picks the nearest size
// at or above what it needs and scales it down.
struct UiFonts {
    std::vector<ImFont*> regular;
    std::vector<ImFont*> bold;
    ImFont* Pick(float pixels, bool bold = false) const;
};

// The draw list's handle of a texture (uploaded by the overlay); null draws nothing.
using UiTextureLookup = std::function<ImTextureID(const TexturePtr&)>;

// Draws every active widget of every root canvas, back to front, into the list. Coordinates
// of the list are window pixels from the top left.
void DrawCanvases(Engine& engine, ImDrawList& list, const UiFonts& fonts, float windowHeight,
                  const UiTextureLookup& textures);

}  // namespace gl
}  // namespace eng
