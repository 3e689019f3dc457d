/*
 * Checks material properties per shader, the sharing of materials between renderers, the
 * registration of renderers in the RenderWorld, and texture reads and writes. A renderer starts on
 * the shared material it was given; material() gives it an instance of its own, while
 * sharedMaterial() hands out the common one. The log echo is switched off around bad input and
 * back on afterwards, because the switch is static and would stay off for later tests.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Texture.h"

using namespace eng;

TEST(MaterialTest, ShadersDeclareTheirPropertiesWithDefaults) {
    struct Case {
        const char* shader;
        std::vector<const char*> has;
        std::vector<const char*> hasNot;
    };
    const Case cases[] = {
        {"Standard", {"_Color", "_Metallic", "_Glossiness", "_MainTex"}, {"_Intensity", "_TintColor"}},
        {"Particle", {"_TintColor", "_MainTex"}, {"_Metallic"}},
        {"Projector/Light", {"_Intensity", "_Color"}, {"_Strength"}},
        {"Projector/Multiply", {"_Strength"}, {"_Intensity"}},
        {"Screen/Color", {"_Contrast", "_Gamma", "_Saturation", "_Color"}, {"_MainTex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        Material m(c.shader);
        for (const char* p : c.has) EXPECT_TRUE(m.HasProperty(p)) << p;
        for (const char* p : c.hasNot) EXPECT_FALSE(m.HasProperty(p)) << p;
    }
    Material s;
    EXPECT_FLOAT_EQ(s.GetFloat("_Glossiness"), 0.5f);
    EXPECT_EQ(s.color(), Color::White());
}

TEST(MaterialTest, ValuesAreStoredAndBadOnesRefused) {
    Log::SetEcho(false);
    Material m;
    m.SetFloat("_Metallic", 0.8f);
    m.SetColor("_Color", Color(0.2f, 0.4f, 0.6f, 1.0f));
    // Read after the two good writes, so that the refused NaN has to leave both the value and the
    // version as they were.
    unsigned v = m.version();
    m.SetFloat("_Metallic", NAN);
    EXPECT_FLOAT_EQ(m.GetFloat("_Metallic"), 0.8f);
    EXPECT_EQ(m.version(), v);
    EXPECT_EQ(m.color(), Color(0.2f, 0.4f, 0.6f, 1.0f));
    // The same name gives the same id each time, and a value written through the id is read back
    // through the name.
    int id = Material::PropertyToId("_Intensity");
    EXPECT_EQ(Material::PropertyToId("_Intensity"), id);
    m.SetFloat(id, 0.25f);
    EXPECT_TRUE(m.HasProperty("_Intensity"));
    EXPECT_FLOAT_EQ(m.GetFloat("_Intensity"), 0.25f);
    m.SetMainTextureScale({4, 4});
    EXPECT_EQ(m.mainTextureScale(), Vec2(4, 4));
    Log::SetEcho(true);
}

TEST(MeshRendererTest, MaterialInstanceIsCreatedOnFirstWriteAndOnlyOnce) {
    Engine engine;
    auto shared = std::make_shared<Material>();
    shared->name = "Paint";
    SceneObject* a = engine.CreateObject("A");
    SceneObject* b = engine.CreateObject("B");
    auto* ra = a->AddComponent<MeshRenderer>(MeshBuilder::Box(Vec3(1.0f)), shared);
    auto* rb = b->AddComponent<MeshRenderer>(MeshBuilder::Box(Vec3(1.0f)), shared);

    Material* own = ra->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared.get());
    EXPECT_EQ(ra->material(), own);  // the same instance afterwards
    own->SetColor(Color::Red());
    EXPECT_EQ(shared->color(), Color::White());
    EXPECT_EQ(rb->sharedMaterial(), shared);
    // Writing through the shared material changes every renderer that still shares it.
    rb->sharedMaterial()->SetColor(Color::Green());
    EXPECT_EQ(rb->MaterialForSubMesh(0)->color(), Color::Green());
    EXPECT_EQ(ra->MaterialForSubMesh(0)->color(), Color::Red());
    // A missing slot is reported, not created.
    Log::SetEcho(false);
    EXPECT_EQ(ra->material(3), nullptr);
    Log::SetEcho(true);
}

TEST(MeshRendererTest, JoinsAndLeavesTheRenderWorldWithItsObject) {
    Engine engine;
    SceneObject* o = engine.CreateObject("Car");
    auto* r = o->AddComponent<MeshRenderer>(MeshBuilder::Box(Vec3(1.0f)), std::make_shared<Material>());
    auto& w = engine.Module<RenderWorld>();
    // Counting, rather than just finding, also catches a renderer that was registered twice.
    EXPECT_EQ(std::count(w.renderers.begin(), w.renderers.end(), r), 1);
    o->SetActive(false);
    EXPECT_EQ(std::count(w.renderers.begin(), w.renderers.end(), r), 0);
    o->SetActive(true);
    r->SetEnabled(false);
    EXPECT_EQ(std::count(w.renderers.begin(), w.renderers.end(), r), 0);
    // Enabled again so that Destroy, and not the disabled state, has to empty the list. The check
    // waits until a frame has run after Destroy.
    r->SetEnabled(true);
    engine.Destroy(o);
    engine.Frame(1.0f / 60.0f);
    EXPECT_TRUE(w.renderers.empty());
}

TEST(TextureTest, PixelsAndBilinearSampling) {
    Texture t(2, 1, Color::Black());
    t.SetPixel(1, 0, Color::White());
    t.SetPixel(5, 5, Color::Red());  // ignored
    EXPECT_EQ(t.GetPixel(1, 0), Color::White());
    EXPECT_EQ(t.GetPixel(-1, 0), Color::Clear());
    // Clamping matters at the borders. The texel centres lie at u = 0.25 (black) and u = 0.75
    // (white), so u = 0.5 blends them to 0.5, while u = 0 and u = 1 give the edge texel alone.
    // With repeat, the borders would blend with the opposite edge and come out at 0.5 too.
    t.wrap = TextureWrap::Clamp;
    EXPECT_NEAR(t.Sample(0.5f, 0.5f).r, 0.5f, 0.01f);
    EXPECT_NEAR(t.Sample(0.0f, 0.5f).r, 0.0f, 0.01f);
    EXPECT_NEAR(t.Sample(1.0f, 0.5f).r, 1.0f, 0.01f);
    Log::SetEcho(false);
    // Neither size is usable: the width falls back to 1, and the pixel store holds 4 entries
    // instead of growing with the height asked for.
    Texture bad(-3, 100000);
    Log::SetEcho(true);
    EXPECT_EQ(bad.width(), 1);
    EXPECT_EQ(bad.pixels().size(), 4u);
}
