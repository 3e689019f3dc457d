/*
 * Checks the renderer on a small scene of simple shapes, through pixels and through its own
 * counters. BuildScene lays out the ground, a red box, a sun and the camera. One test reads pixels
 * at fixed places where box, ground and sky must appear; the other adds copies of the same parts
 * and compares the draw calls before and after. Frames are run after each change to the scene, so
 * that the counters describe what was just added.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "tests/render/RenderFixture.h"

using namespace eng;
using render_test::Picture;

namespace {

// Makes a new material on each call, so two calls with the same colour still give two separate
// materials.
MaterialPtr Paint(const Color& c, float metallic = 0.0f, float gloss = 0.3f) {
    auto m = std::make_shared<Material>("Standard");
    m->SetColor(c);
    m->SetFloat("_Metallic", metallic);
    m->SetFloat("_Glossiness", gloss);
    return m;
}

class RendererTest : public render_test::RenderFixture {
  protected:
    // Both pointers are null until BuildScene sets them.
    Camera* cam = nullptr;
    Light* sun = nullptr;
    void BuildScene() {
        engine->BeginBatch();
        SceneObject* ground = engine->CreateObject("Ground");
        ground->AddComponent<MeshRenderer>(MeshBuilder::Plane({200, 200}, 4),
                                           Paint(Color(0.2f, 0.55f, 0.2f)));
        SceneObject* box = engine->CreateObject("Box");
        // Half the box's height, so that it stands on the ground at y = 0.
        box->transform().SetPosition({0, 1, 6});
        box->AddComponent<MeshRenderer>(MeshBuilder::Box({2, 2, 2}), Paint(Color(0.9f, 0.1f, 0.1f)));
        SceneObject* s = engine->CreateObject("Sun");
        s->transform().SetEulerDegrees({50, 30, 0});
        sun = s->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->intensity = 1.2f;
        sun->shadows = LightShadows::Soft;
        SceneObject* c = engine->CreateObject("Main Camera");
        c->SetTag("MainCamera");
        c->transform().SetPosition({0, 3, -4});
        // Tilted down 12 degrees from height 3, the view axis drops about 2.1 over the 10 units to
        // the box and meets it near its centre, which puts the box in the middle of the picture.
        c->transform().SetEulerDegrees({12, 0, 0});
        cam = c->AddComponent<Camera>();
        engine->EndBatch();
    }
};

}  // namespace

TEST_F(RendererTest, DrawsSkyGroundAndABoxWithShadow) {
    if (!Open()) GTEST_SKIP() << "no display";
    BuildScene();
    RunFrames(2);
    Picture p = Shot("renderer-basic");
    // The pixel positions below are chosen for this size, so the test stops if it differs.
    ASSERT_EQ(p.width, 854);
    // Red box in the middle, green ground at the bottom, sky at the top.
    Color mid = p.At(427, 250);
    EXPECT_GT(mid.r, 0.35f);
    // Lighting changes brightness, so the channels are compared with each other: a red of 0.5
    // allows a green below 0.3.
    EXPECT_LT(mid.g, mid.r * 0.6f);
    Color bottom = p.At(100, 460);
    EXPECT_GT(bottom.g, bottom.r);
    EXPECT_GT(bottom.g, bottom.b);
    Color top = p.At(427, 5);
    EXPECT_GT(top.b, top.r * 0.8f);
    EXPECT_GT(p.DistinctColors(), 20);
    const RenderStats& s = engine->FindModule<Renderer>()->stats();
    EXPECT_GT(s.drawCalls, 3);
    EXPECT_GT(s.shadowDrawCalls, 0);
}

TEST_F(RendererTest, DrawCallsDoNotGrowWithCopiesOfTheSameParts) {
    if (!Open()) GTEST_SKIP() << "no display";
    BuildScene();
    Renderer& r = *engine->FindModule<Renderer>();
    auto paint = Paint(Color(0.2f, 0.3f, 0.9f));
    auto add = [&](int i) {
        engine->BeginBatch();
        // A wheel built anew for each object (same content), in its own colour: instanced.
        SceneObject* w = engine->CreateObject("Wheel " + std::to_string(i));
        // Eight to a row: object 9 stands at x = -3, z = 9.
        w->transform().SetPosition(
            {-4.0f + static_cast<float>(i % 8), 0.4f, 8.0f + static_cast<float>(i / 8)});
        auto* wr = w->AddComponent<MeshRenderer>(MeshBuilder::Wheel(0.35f, 0.22f, RimDesign::Spokes),
                                                 Paint(Color(0.1f, 0.1f, 0.1f)));
        // The second material is for the rim; the one given above is for the tyre.
        wr->sharedMaterials.push_back(
            Paint(Color(0.1f * static_cast<float>(i % 10), 0.8f, 0.8f), 1.0f, 0.8f));
        // A small part of its own shape: gathered with every other small part.
        SceneObject* b = engine->CreateObject("Part " + std::to_string(i));
        b->transform().SetPosition(
            {-4.0f + static_cast<float>(i % 8), 1.2f, 8.0f + static_cast<float>(i / 8)});
        // The width grows with i, from 0.3 to 0.45 at i = 15, so no two parts share a mesh, though
        // they share one material.
        b->AddComponent<MeshRenderer>(MeshBuilder::Box({0.3f + 0.01f * static_cast<float>(i), 0.3f, 0.3f}),
                                      paint);
        engine->EndBatch();
    };
    add(0);
    RunFrames(2);
    // The baseline already holds one wheel and one part, so further copies need no new kind of
    // draw call.
    int one = r.stats().drawCalls;
    int instancesOne = r.stats().instances;
    for (int i = 1; i < 16; ++i) add(i);
    RunFrames(2);
    int sixteen = r.stats().drawCalls;
    EXPECT_EQ(sixteen, one) << "copies of the same parts must share their draw calls";
    EXPECT_GE(r.stats().instances, instancesOne + 15 * 2);  // tyre and rim of each new wheel
    // Sixteen wheels and sixteen parts make 32, without the ground and the box.
    EXPECT_GE(r.stats().visibleRenderers, 32);
}
