#pragma once
#include <array>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace eng {
class MeshRenderer;
class SceneObject;
}  // namespace eng

namespace game {

using PartList = std::vector<eng::Ref<eng::SceneObject>>;

// The visible effect of each modification kind on one car, shared by the garage's previews and
// the car's own application of its stored values, so a car looks the same in both scenes.
// Every function leaves the parts alone for a value it has no choice for, and skips parts that
// are gone or carry no renderer. "The material" of a part is slot 0 of its renderer, the
// renderer's own copy, so one car's paint never leaks onto another car of the same template.
class ModificationEffects {
  public:
    // Palette entries 0..6 (colour 6 is the car's custom colour, not in the table).
    static const std::array<eng::Color, 6>& BodyColors();
    static const std::array<eng::Color, 7>& UnderglowColors();
    static const std::array<eng::Color, 7>& TintColors();

    // Paint value d: main texture of every paint part = paintTextures[d]; with d == 0 the body
    // material gets the car's own livery back; parts named "Body" tile a pattern 4 x 4.
    // Returns false (nothing changed) when d has no texture.
    static bool ApplyPaint(const PartList& paintParts, const std::vector<eng::TexturePtr>& paintTextures,
                           int d, const eng::TexturePtr& bodyTexture, eng::MeshRenderer* bodyMaterial);
    // Colour value c: 0..5 from the palette, 6 the custom colour; other values change nothing.
    static bool ApplyBodyColor(const PartList& colorParts, int c, const eng::Color& generatedColor);
    // Wheel value w: every wheel part takes the mesh and materials of wheelModels[w].
    static bool ApplyWheels(const PartList& wheelParts, const PartList& wheelModels, int w);
    // Shows variant i of a kind (spoilers, hoods, roofs) and hides the others.
    static bool ShowVariant(const PartList& parts, int i);
    // Underglow value n: 0 switches it off (material 1), 1..6 on (material 0) in palette colour n.
    // Each projector gets its own copy of the material, so the colour stays on this car, and is
    // switched on only while the underglow is lit.
    static bool ApplyUnderglow(const PartList& neonParts, const std::vector<eng::MaterialPtr>& neonMaterials,
                               int n);
    // Tint value g: colour of every glass part from the tint palette.
    static bool ApplyGlassTint(const PartList& glassParts, int g);
    // "_Metallic" and "_Glossiness" (0..1) of every colour part's material.
    static void ApplySurface(const PartList& colorParts, float metallic, float glossiness);

    // The custom colour from hue, saturation and value (each 0..1), alpha 1.
    static eng::Color CustomColor(float hue, float saturation, float value);
    // An item index from a stored selection value: truncated toward zero; values that are not
    // finite or do not fit an int read -1 (no item).
    static int ItemIndex(float value);
};

}  // namespace game
