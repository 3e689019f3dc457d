/*
 * Checks how a car, effects, lights and image settings look on the test ground, by measuring the
 * pictures taken. BuildTestGround sets up the ground, a sun and a chase camera around one start
 * point, and the tests place their objects at offsets from that point so that they fall into view.
 * Where a single spot matters, its world position is projected through the camera to find the
 * pixel to read. Thresholds are loose, and several checks compare two pictures or two places,
 * because exact colours depend on lighting.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/physics/TestGround.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Projector.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/TestGroundLook.h"
#include "engine/render/TextureBuilder.h"
#include "tests/render/RenderFixture.h"

using namespace eng;
using render_test::Picture;

namespace {

// The point the scenes are built around: seen from the camera, larger z is further ahead and
// larger x is further right.
constexpr float START_X = -150.0f, START_Z = -180.0f;

class SceneRender : public render_test::RenderFixture {
  protected:
    // Set by BuildTestGround; car stays null unless the test asks for one.
    Camera* camera = nullptr;
    SceneObject* car = nullptr;
    void BuildTestGround(bool withCar) {
        SceneObject* root = TestGround::Build(*engine);
        DressTestGround(*engine, *root);
        engine->BeginBatch();
        SceneObject* sun = engine->CreateObject("Sun");
        sun->transform().SetRotation(QuatFromEuler(Vec3(40.0f, 120.0f, 0.0f)));
        auto* light = sun->AddComponent<Light>();
        light->type = LightType::Directional;
        light->intensity = 1.1f;
        light->shadows = LightShadows::Soft;
        SceneObject* cam = engine->CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<Camera>();
        camera->fieldOfView = 55.0f;
        engine->EndBatch();
        if (withCar) {
            // The templates must be registered before one can be instantiated by name; the first
            // in the list is used.
            content::RegisterCarTemplates(*engine);
            auto names = content::CarTemplateNames();
            // A failed ASSERT leaves this function at once, before the camera is placed, while the
            // calling test carries on.
            ASSERT_FALSE(names.empty());
            car = engine->Instantiate(names[0], Vec3(START_X, 0.6f, START_Z), QuatFromEuler(Vec3(0.0f)));
            ASSERT_NE(car, nullptr);
        }
        // A chase position: behind and above, looking over the car.
        camera->transform().SetPosition({START_X + 1.5f, 2.6f, START_Z - 6.5f});
        // The position must be set before this, since the direction depends on it. The target is
        // 10.5 units ahead and 1.8 lower, which tips the view down by about 10 degrees and keeps
        // the horizon above the middle of the picture.
        camera->transform().LookAt({START_X, 0.8f, START_Z + 4.0f});
    }
    // Pixels of the lower half darker than the bright asphalt around them.
    static double DarkGround(const Picture& p) {
        long n = 0, all = 0;
        // The upper half is left out because it holds the sky. Dark parts of the car do count, so
        // the result is meant for comparing two pictures of the same view.
        for (int y = p.height / 2; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                Color c = p.At(x, y);
                // The limit is on the sum of the channels: bytes (25, 30, 30) give 0.333 and count
                // as dark, (30, 30, 30) give 0.353 and do not.
                n += (c.r + c.g + c.b < 0.35f) ? 1 : 0;
                ++all;
            }
        return static_cast<double>(n) / static_cast<double>(all);
    }
};

}  // namespace

TEST_F(SceneRender, CarOnTheTestGroundFromTheChasePositionWithShadows) {
    if (!Open(1280, 720)) GTEST_SKIP() << "no display";
    BuildTestGround(true);
    RunFrames(60);  // the car settles on its springs
    // Both pictures are taken after the car has settled, so that the shadow is the main difference
    // between them. The shadowed one comes last, so the counters read below belong to a frame with
    // shadows on.
    engine->quality.shadows = false;
    RunFrames(1);
    Picture flat = Shot("car-test-ground-no-shadows");
    engine->quality.shadows = true;
    RunFrames(1);
    Picture p = Shot("car-test-ground-chase");
    // Sky above the horizon, blue-grey asphalt below, and the car in between in its paint.
    Color sky = p.At(640, 20);
    EXPECT_GT(sky.r + sky.g + sky.b, 0.9f);
    Color ground = p.At(100, 700);
    EXPECT_GT(ground.b, ground.r);
    EXPECT_GT(p.DistinctColors(), 60);
    const RenderStats& s = engine->FindModule<Renderer>()->stats();
    EXPECT_GT(s.shadowDrawCalls, 0);
    EXPECT_GT(s.visibleRenderers, 10);
    // The car casts a shadow onto the ground: the shadowed picture has clearly more dark ground.
    double withShadow = DarkGround(p), without = DarkGround(flat);
    // The margin is one percent of the lower half, about 4600 pixels at 1280 x 720: if 0.05 is
    // dark without shadows, more than 0.06 must be dark with them.
    EXPECT_GT(withShadow, without + 0.01) << withShadow << " vs " << without;
}

TEST_F(SceneRender, RenderScaleAndMultisamplingStillDrawTheScene) {
    if (!Open(854, 480)) GTEST_SKIP() << "no display";
    BuildTestGround(false);
    SceneObject* box = engine->CreateObject("Marker");
    box->transform().SetPosition({START_X, 1.0f, START_Z + 4.0f});
    auto mat = std::make_shared<Material>();
    mat->SetColor(Color(0.9f, 0.1f, 0.1f));
    box->AddComponent<MeshRenderer>(MeshBuilder::Box(Vec3(2.0f)), mat);
    struct Case {
        float scale;
        int msaa;
    };
    Renderer& r = *engine->FindModule<Renderer>();
    // Covers plain drawing, reduced scale alone, reduced scale together with multisampling, and
    // multisampling at full scale.
    for (Case c : {Case{1.0f, 0}, Case{0.5f, 0}, Case{0.7f, 4}, Case{1.0f, 8}}) {
        // Adds the scale and sample count to any failure message from this round.
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.msaa);
        engine->screen.renderScale = c.scale;
        engine->quality.antiAliasing = c.msaa;
        RunFrames(1);
        // Each case gets its own file; scale 0.5 without multisampling becomes
        // render-scale-50-msaa-0.
        Picture p = Shot("render-scale-" + std::to_string(static_cast<int>(c.scale * 100)) + "-msaa-" +
                         std::to_string(c.msaa));
        EXPECT_EQ(p.width, 854);  // the window always shows full size
        // The request is capped by what the renderer supports: with a maximum of 4, the case
        // asking for 8 must report 4.
        EXPECT_EQ(r.samples(), std::min(c.msaa, r.maxSamples()));
        // Red must be three times green and blue, which holds for the marker in varying light. The
        // floor of 0.15 drops near-black pixels, where such ratios mean little.
        double red =
            p.ShareWhere([](const Color& x) { return x.r > 0.15f && x.r > 3.0f * x.g && x.r > 3.0f * x.b; });
        EXPECT_GT(red, 0.01);
    }
}

TEST_F(SceneRender, ParticlesProjectorsSkidMarksAndFlaresShow) {
    if (!Open(854, 480)) GTEST_SKIP() << "no display";
    BuildTestGround(false);
    engine->BeginBatch();
    // A blue underglow on the ground ahead, left.
    SceneObject* glow = engine->CreateObject("Underglow");
    glow->transform().SetPosition({START_X - 2.0f, 2.0f, START_Z + 4.0f});
    // Pitched by 90 degrees, the projector points straight down; the ground 2 units below lies
    // within its far plane of 4.
    glow->transform().SetEulerDegrees({90.0f, 0.0f, 0.0f});
    auto* projector = glow->AddComponent<Projector>();
    projector->material = std::make_shared<Material>("Projector/Light");
    projector->material->SetColor(Color(0.1f, 0.3f, 1.0f));
    projector->material->SetFloat("_Intensity", 2.0f);
    projector->orthographic = true;
    projector->orthographicSize = 1.5f;
    projector->farClipPlane = 4.0f;
    // A blob shadow ahead, right.
    SceneObject* blob = engine->CreateObject("Blob Shadow");
    blob->transform().SetPosition({START_X + 2.0f, 2.0f, START_Z + 4.0f});
    blob->transform().SetEulerDegrees({90.0f, 0.0f, 0.0f});
    auto* shadow = blob->AddComponent<Projector>();
    shadow->material = std::make_shared<Material>("Projector/Multiply");
    shadow->material->SetFloat("_Strength", 0.9f);
    shadow->orthographic = true;
    shadow->orthographicSize = 1.2f;
    shadow->farClipPlane = 4.0f;
    // Sparks-coloured flames and a lamp flare.
    SceneObject* fire = engine->CreateObject("Flames");
    fire->transform().SetPosition({START_X, 0.5f, START_Z + 2.0f});
    fire->transform().SetEulerDegrees({-90.0f, 0.0f, 0.0f});
    auto* flames = fire->AddComponent<ParticleEmitter>();
    ApplyParticlePreset(*flames, ParticlePreset::Flames);
    // Size and lifetime are set after the preset so that the preset cannot overwrite them.
    flames->startSize = FloatRange(0.5f, 0.7f);
    flames->startLifetime = FloatRange(0.3f, 0.4f);
    flames->playOnAwake = true;
    SceneObject* lamp = engine->CreateObject("Lamp");
    lamp->transform().SetPosition({START_X + 3.0f, 2.5f, START_Z + 8.0f});
    lamp->AddComponent<LensFlare>()->color = Color(1.0f, 0.95f, 0.8f);
    auto* marks = engine->CreateObject("Skid Marks")->AddComponent<SkidMarks>();
    engine->EndBatch();
    // Each call is given the index the previous one returned, which joins the 30 marks into one
    // track; -1 stands for no previous mark.
    int last = -1;
    for (int i = 0; i < 30; ++i)
        last = marks->AddSkidMark({START_X - 0.5f + i * 0.02f, 0.0f, START_Z + 1.0f + i * 0.15f}, kUp, 1.0f,
                                  last);
    // Thirty frames are half a second, longer than the longest particle lifetime of 0.4 s, so the
    // flames have had time to build up.
    RunFrames(30);
    Picture p = Shot("effects");
    Vec3 g = camera->WorldToScreenPoint({START_X - 2.0f, 0.0f, START_Z + 4.0f});
    // Screen points count y from the bottom and pictures from the top, hence the flip: in a
    // picture 480 high, y = 100 is row 379.
    Color under = p.At(static_cast<int>(g.x), p.height - 1 - static_cast<int>(g.y));
    EXPECT_GT(under.b, under.r + 0.15f) << "no underglow on the ground";
    Vec3 b = camera->WorldToScreenPoint({START_X + 2.0f, 0.0f, START_Z + 4.0f});
    // Bare ground at the same z as the blob and 2.5 units to its right serves as the reference for
    // unshadowed brightness.
    Vec3 plain = camera->WorldToScreenPoint({START_X + 4.5f, 0.0f, START_Z + 4.0f});
    Color dark = p.At(static_cast<int>(b.x), p.height - 1 - static_cast<int>(b.y));
    Color lit = p.At(static_cast<int>(plain.x), p.height - 1 - static_cast<int>(plain.y));
    // With a sum of 1.5 on the bare ground, the shadowed spot must stay below 0.9.
    EXPECT_LT(dark.r + dark.g + dark.b, (lit.r + lit.g + lit.b) * 0.6f) << "no blob shadow";
    double flame = p.ShareWhere([](const Color& c) { return c.r > 0.9f && c.g > 0.4f && c.b < 0.5f; });
    // At 854 x 480 this asks for about 123 flame-coloured pixels.
    EXPECT_GT(flame, 0.0003) << "no flames";
    Vec3 l = camera->WorldToScreenPoint({START_X + 3.0f, 2.5f, START_Z + 8.0f});
    Color flare = p.At(static_cast<int>(l.x), p.height - 1 - static_cast<int>(l.y));
    EXPECT_GT(flare.r + flare.g + flare.b, 2.4f) << "no lens flare";
    // On the centre line of the track: z + 4.5 is reached after 3.5 / 0.15 = 23.3 steps, where x
    // is -0.5 + 23.3 * 0.02, about -0.033.
    Vec3 s = camera->WorldToScreenPoint({START_X - 0.033f, 0.0f, START_Z + 4.5f});
    Color skid = p.At(static_cast<int>(s.x), p.height - 1 - static_cast<int>(s.y));
    EXPECT_LT(skid.r + skid.g + skid.b, 0.45f) << "no skid mark";
}

TEST_F(SceneRender, ScreenColourPassAndHeadlights) {
    if (!Open(854, 480)) GTEST_SKIP() << "no display";
    BuildTestGround(false);
    // Dusk without sun: only the headlight lights the ground ahead.
    for (Light* l : engine->FindComponents<Light>()) l->SetEnabled(false);
    engine->BeginBatch();
    SceneObject* lamp = engine->CreateObject("Headlight");
    lamp->transform().SetPosition({START_X, 1.0f, START_Z});
    lamp->transform().SetEulerDegrees({20.0f, 0.0f, 0.0f});
    auto* spot = lamp->AddComponent<Light>();
    spot->type = LightType::Spot;
    spot->spotAngle = 50.0f;
    spot->range = 25.0f;
    spot->intensity = 3.0f;
    SceneObject* box = engine->CreateObject("Marker");
    box->transform().SetPosition({START_X + 3.0f, 1.0f, START_Z + 8.0f});
    auto paint = std::make_shared<Material>();
    paint->SetColor(Color(0.1f, 0.8f, 0.2f));
    paint->SetFloat("_Metallic", 0.0f);
    box->AddComponent<MeshRenderer>(MeshBuilder::Box(Vec3(2.0f)), paint);
    engine->EndBatch();
    RunFrames(2);
    Picture lit = Shot("headlight");
    // From the lamp, 1 unit up and tilted 20 degrees down, this point lies about 11 degrees below
    // the horizontal and so 9 degrees off the beam's axis. The next one is about 61 degrees off
    // it, well outside the cone.
    Vec3 inBeam = camera->WorldToScreenPoint({START_X, 0.0f, START_Z + 5.0f});
    Vec3 outside = camera->WorldToScreenPoint({START_X - 9.0f, 0.0f, START_Z + 5.0f});
    auto luma = [&](const Picture& p, const Vec3& s) {
        Color c = p.At(static_cast<int>(s.x), p.height - 1 - static_cast<int>(s.y));
        return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    };
    // The added 0.05 keeps the check meaningful when the unlit ground is almost black: 0.02
    // outside requires more than 0.08 in the beam.
    EXPECT_GT(luma(lit, inBeam), luma(lit, outside) * 1.5f + 0.05f) << "the beam does not light the ground";

    // The colour pass: enabled without a material the picture passes unchanged; with full
    // desaturation the green marker turns grey.
    camera->colorEffectEnabled = true;
    Picture same = Shot("colour-pass-none");
    long differing = 0;
    // The two pictures are compared byte by byte, and differences of up to 3 levels out of 255 are
    // ignored. Both must have the same size, as one index serves them both.
    for (size_t i = 0; i < same.rgba.size(); ++i)
        differing += std::abs(same.rgba[i] - lit.rgba[i]) > 3 ? 1 : 0;
    // Half a percent of the bytes may differ, about 8200 at this window size.
    EXPECT_LT(differing, static_cast<long>(same.rgba.size() / 200));
    camera->colorEffect = std::make_shared<Material>("Screen/Color");
    camera->colorEffect->SetFloat("_Saturation", -1.0f);
    Picture grey = Shot("colour-pass-grey");
    // Green must lead both other channels by 0.1. A grey pixel has equal channels, so full
    // desaturation has to leave exactly none.
    double green = grey.ShareWhere([](const Color& c) { return c.g > c.r + 0.1f && c.g > c.b + 0.1f; });
    double greenBefore = lit.ShareWhere([](const Color& c) { return c.g > c.r + 0.1f && c.g > c.b + 0.1f; });
    // Without a visible green marker beforehand, finding no green afterwards would prove nothing.
    EXPECT_GT(greenBefore, 0.005);
    EXPECT_EQ(green, 0.0);
    // Contrast and tint at their neutral values keep the picture recognisable.
    camera->colorEffect->SetFloat("_Saturation", 0.0f);
    // Unlike the first picture of this pass, this one is drawn with the material still attached,
    // so the effect itself has to leave the colours alone.
    Picture neutral = Shot("colour-pass-neutral");
    // The green share may move by a fifth either way: 0.020 before allows 0.016 to 0.024.
    EXPECT_NEAR(neutral.ShareWhere([](const Color& c) { return c.g > c.r + 0.1f && c.g > c.b + 0.1f; }),
                greenBefore, greenBefore * 0.2);
}
