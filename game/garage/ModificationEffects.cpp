/*
 * Turns stored tuning values into changes on a car's scene objects: textures, colours, meshes,
 * active flags and shader floats. The functions that take a choice check it first and return false
 * before touching a part, then walk their part list and skip references that resolve to nothing.
 * No state is kept between calls apart from the constant palettes; the caller passes in the parts
 * and assets. ItemIndex turns a stored float into the index these functions take, and its -1 fails
 * their range checks.
 */
#include "game/garage/ModificationEffects.h"

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"

namespace game {

namespace {

// Only the array's type is used, for its length N, so the bound follows the palette when an entry
// is added. The test runs on the signed value, before the cast to size_t that would turn -1 into a
// huge index.
template <class T, size_t N>
bool InPalette(const std::array<T, N>&, int i) {
    return i >= 0 && i < static_cast<int>(N);
}

template <class List>
bool InList(const List& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size());
}

// Null covers both a part without a renderer and a renderer with no slots, so slot 0 is asked for
// only when it exists. Callers treat null as "skip this part".
eng::Material* PartMaterial(eng::SceneObject& part) {
    auto* renderer = part.GetComponent<eng::MeshRenderer>();
    if (!renderer || renderer->sharedMaterials.empty()) return nullptr;
    return renderer->material(0);
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// may be kept.
const std::array<eng::Color, 6>& ModificationEffects::BodyColors() {
    static const std::array<eng::Color, 6> colors{{
        {0.6f, 0.6f, 0.6f, 1.0f},
        {0.0f, 0.0172548f, 0.345098f, 1.0f},
        {0.345098f, 0.01568628f, 0.01568628f, 1.0f},
        {0.0f, 0.345098f, 0.2627451f, 1.0f},
        {0.3396079f, 0.01568628f, 0.345098f, 1.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    }};
    return colors;
}

const std::array<eng::Color, 7>& ModificationEffects::UnderglowColors() {
    static const std::array<eng::Color, 7> colors{{
        {0.0f, 0.0f, 0.0f, 1.0f},
        {0.0f, 0.2166667f, 1.0f, 1.0f},
        {1.0f, 0.0f, 0.0f, 1.0f},
        {0.1666667f, 1.0f, 0.0f, 1.0f},
        {1.0f, 0.0f, 0.8999996f, 1.0f},
        {0.8073529f, 0.8073529f, 0.8073529f, 0.0f},
        {1.0f, 0.6333333f, 0.0f, 1.0f},
    }};
    return colors;
}

const std::array<eng::Color, 7>& ModificationEffects::TintColors() {
    static const std::array<eng::Color, 7> colors{{
        {0.5073529f, 0.5073529f, 0.5073529f, 1.0f},
        {0.0f, 0.5500002f, 1.0f, 1.0f},
        {1.0f, 0.0f, 0.0f, 1.0f},
        {0.0f, 1.0f, 0.1666665f, 1.0f},
        {1.0f, 0.0f, 0.6833334f, 1.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
        {1.0f, 0.6922214f, 0.0f, 1.0f},
    }};
    return colors;
}

bool ModificationEffects::ApplyPaint(const PartList& paintParts,
                                     const std::vector<eng::TexturePtr>& paintTextures, int d,
                                     const eng::TexturePtr& bodyTexture, eng::MeshRenderer* bodyMaterial) {
    if (!InList(paintTextures, d)) return false;
    for (const auto& ref : paintParts) {
        eng::SceneObject* part = ref.Get();
        if (!part) continue;
        eng::Material* m = PartMaterial(*part);
        if (!m) continue;
        m->SetMainTexture(paintTextures[static_cast<size_t>(d)]);
        // A pattern repeats over the big body panel; hoods, roofs and spoilers are small.
        const bool tiled = d != 0 && part->name == "Body";
        // The scale is written in both cases, so going back from a pattern to d == 0 also takes
        // "Body" from 4 back to 1.
        m->SetMainTextureScale(eng::Vec2(tiled ? 4.0f : 1.0f));
    }
    // This has to follow the loop: if the body is also a paint part, the loop has just given it
    // paintTextures[0], and the livery must be the last write.
    if (d == 0 && bodyTexture && bodyMaterial && !bodyMaterial->sharedMaterials.empty()) {
        if (eng::Material* body = bodyMaterial->material(0)) body->SetMainTexture(bodyTexture);
    }
    return true;
}

bool ModificationEffects::ApplyBodyColor(const PartList& colorParts, int c,
                                         const eng::Color& generatedColor) {
    eng::Color color;
    // 6 is tested before the palette because the table ends at 5 and would reject it.
    if (c == 6) {
        color = generatedColor;
    } else if (InPalette(BodyColors(), c)) {
        color = BodyColors()[static_cast<size_t>(c)];
    } else {
        return false;
    }
    for (const auto& ref : colorParts) {
        if (eng::SceneObject* part = ref.Get()) {
            if (eng::Material* m = PartMaterial(*part)) m->SetColor(color);
        }
    }
    return true;
}

bool ModificationEffects::ApplyWheels(const PartList& wheelParts, const PartList& wheelModels, int w) {
    if (!InList(wheelModels, w)) return false;
    eng::SceneObject* model = wheelModels[static_cast<size_t>(w)].Get();
    auto* source = model ? model->GetComponent<eng::MeshRenderer>() : nullptr;
    // The model is resolved before any wheel is touched, so a missing model leaves the car with
    // its old wheels instead of a mixed set.
    if (!source) return false;
    for (const auto& ref : wheelParts) {
        eng::SceneObject* part = ref.Get();
        auto* renderer = part ? part->GetComponent<eng::MeshRenderer>() : nullptr;
        if (!renderer) continue;
        // Mesh and material list change together, since the slots of the list belong to the parts
        // of that mesh. The list is assigned as it stands, with no Clone as in ApplyUnderglow.
        renderer->mesh = source->mesh;
        renderer->sharedMaterials = source->sharedMaterials;
    }
    return true;
}

bool ModificationEffects::ShowVariant(const PartList& parts, int i) {
    if (!InList(parts, i)) return false;
    // Everything is hidden first and the choice shown last, so an object listed twice still ends
    // up visible. If the chosen reference is gone, all variants stay hidden and the result is
    // still true.
    for (const auto& ref : parts) {
        if (eng::SceneObject* part = ref.Get()) part->SetActive(false);
    }
    if (eng::SceneObject* chosen = parts[static_cast<size_t>(i)].Get()) chosen->SetActive(true);
    return true;
}

bool ModificationEffects::ApplyUnderglow(const PartList& neonParts,
                                         const std::vector<eng::MaterialPtr>& neonMaterials, int n) {
    if (!InPalette(UnderglowColors(), n)) return false;
    // For n = 0 the slot is 1, for n = 3 it is 0 with palette entry 3. A missing or empty slot
    // returns false before any part has changed.
    const size_t slot = n == 0 ? 1 : 0;
    if (slot >= neonMaterials.size() || !neonMaterials[slot]) return false;
    const eng::Color color = UnderglowColors()[static_cast<size_t>(n)];
    for (const auto& ref : neonParts) {
        eng::SceneObject* part = ref.Get();
        if (!part) continue;
        eng::MaterialPtr own = neonMaterials[slot]->Clone();
        own->SetColor(color);
        // A projector takes precedence over a mesh renderer on the same part. Only the projector
        // is switched on and off; a mesh part just gets the new material and colour.
        if (auto* projector = part->GetComponent<eng::Projector>()) {
            projector->material = own;
            // An unlit underglow costs a projector pass for nothing.
            if (projector->enabled() != (n != 0)) projector->SetEnabled(n != 0);
        } else if (auto* renderer = part->GetComponent<eng::MeshRenderer>()) {
            renderer->SetSharedMaterial(own);
        }
    }
    return true;
}

bool ModificationEffects::ApplyGlassTint(const PartList& glassParts, int g) {
    if (!InPalette(TintColors(), g)) return false;
    const eng::Color tint = TintColors()[static_cast<size_t>(g)];
    for (const auto& ref : glassParts) {
        eng::SceneObject* part = ref.Get();
        if (!part) continue;
        eng::Material* m = PartMaterial(*part);
        if (!m) continue;
        // Keep the glass's own transparency; the palette's alpha of 1 would make it opaque.
        m->SetColor(tint.WithAlpha(m->color().a));
    }
    return true;
}

// Both floats are written as given, without clamping, so the caller has to keep them in range.
void ModificationEffects::ApplySurface(const PartList& colorParts, float metallic, float glossiness) {
    for (const auto& ref : colorParts) {
        eng::SceneObject* part = ref.Get();
        if (!part) continue;
        if (eng::Material* m = PartMaterial(*part)) {
            m->SetFloat("_Metallic", metallic);
            m->SetFloat("_Glossiness", glossiness);
        }
    }
}

eng::Color ModificationEffects::CustomColor(float hue, float saturation, float value) {
    return eng::Color::FromHsv(hue, saturation, value, 1.0f);
}

int ModificationEffects::ItemIndex(float value) {
    if (!std::isfinite(value)) return -1;
    // The range is compared in double, which holds both int limits exactly; a float would round
    // the upper one up to 2147483648. The checks come before the cast because casting an
    // out-of-range value is undefined. 2.9 gives 2, -0.5 gives 0 and 3e9 gives -1.
    const double t = std::trunc(static_cast<double>(value));
    if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max()) return -1;
    return static_cast<int>(t);
}

}  // namespace game
