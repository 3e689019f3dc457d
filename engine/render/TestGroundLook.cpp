/*
 * Looks up every test ground piece by name under the root, gives it a box mesh in one of four
 * shared materials, then builds all painted lines into one mesh on a new child object. The
 * additions run between BeginBatch and EndBatch. A piece that Find does not return is skipped
 * silently, so the physics objects have to exist first.
 */
#include "engine/render/TestGroundLook.h"

#include "engine/core/Engine.h"
#include "engine/physics/TestGround.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextureBuilder.h"

namespace eng {

namespace {
MaterialPtr Surface(const Color& c, TexturePtr tex, const Vec2& tiling, float gloss = 0.15f) {
    auto m = std::make_shared<Material>("Standard");
    m->SetColor(c);
    m->SetFloat("_Glossiness", gloss);
    if (tex) m->SetMainTexture(std::move(tex));
    m->SetMainTextureScale(tiling);
    return m;
}
}  // namespace

void DressTestGround(Engine& engine, SceneObject& root) {
    const float S = TestGround::ASPHALT_HALF_SIZE;
    // The repeat count grows with the half size of the ground: 200 would give 50 repeats a side,
    // 400 would give 100.
    MaterialPtr asphalt = Surface(Color::White(), TextureBuilder::Asphalt(), {S / 4.0f, S / 4.0f});
    MaterialPtr grass = Surface(Color::White(), TextureBuilder::Grass(), {8.0f, 8.0f}, 0.05f);
    MaterialPtr wall = Surface(Color(0.86f, 0.78f, 0.7f), nullptr, {1.0f, 1.0f});
    MaterialPtr incline = Surface(Color(0.42f, 0.44f, 0.5f), nullptr, {1.0f, 1.0f});
    engine.BeginBatch();
    for (const TestGround::Piece& p : TestGround::Pieces()) {
        SceneObject* o = root.Find(p.name);
        if (!o) continue;
        MaterialPtr m = p.name == "Asphalt"                       ? asphalt
                        : p.name == "Grass"                       ? grass
                        : (p.name == "Slope" || p.name == "Ramp") ? incline
                                                                  : wall;
        auto* r = o->AddComponent<MeshRenderer>(MeshBuilder::Box(p.size), m);
        // The ground is too big to cast a useful shadow of its own.
        r->castShadows = p.name != "Asphalt" && p.name != "Grass";
    }
    // Painted lines: lanes along z every 8 m near the start, a grid of bays elsewhere; one mesh.
    MeshBuilder lines;
    lines.color = Color(0.95f, 0.95f, 0.9f);
    // Six rows from x = -160 to -120, each of 62 dashes: z starts at -190 and the last value below
    // 180 is 176.
    for (float x = -160.0f; x <= -120.0f; x += 8.0f) {
        for (float z = -190.0f; z < 180.0f; z += 6.0f) lines.AddBox({x, 0.004f, z}, {0.15f, 0.008f, 3.0f});
    }
    // The builder's colour applies to the boxes added after it, so it has to change between the
    // two groups.
    lines.color = Color(0.95f, 0.78f, 0.15f);
    for (float z = -100.0f; z <= 100.0f; z += 25.0f) lines.AddBox({80.0f, 0.004f, z}, {120.0f, 0.008f, 0.2f});
    SceneObject* marks = engine.CreateObject("Lane Lines", &root);
    auto* lr =
        marks->AddComponent<MeshRenderer>(lines.Build(), Surface(Color::White(), nullptr, {1, 1}, 0.3f));
    lr->castShadows = false;
    engine.EndBatch();
}

}  // namespace eng
