/*
 * Renders meshes to textures with TakeSnapshot and judges the pictures by pixel statistics instead
 * of stored reference images. Measure reduces one picture to coverage, mean colour and luminance
 * range; Difference compares two pictures of the same size. The thresholds are loose on purpose of
 * the method: they tell shapes, colours and shading apart without fixing exact pixels. The last
 * test goes through the MeshPicture widget, which collects the meshes from an object and its
 * children.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/MeshSnapshot.h"
#include "engine/ui/MeshPicture.h"

using namespace eng;

namespace {

MaterialPtr Paint(const Color& c, const std::string& shader = "Standard") {
    auto m = std::make_shared<Material>(shader);
    m->SetColor(c);
    return m;
}

// With no fully covered pixel, mean stays all zero and darkest (1) stays above brightest (0). The
// contrast brightest - darkest is then -1, so a check for a minimum contrast fails instead of
// passing by accident.
struct Coverage {
    double share = 0.0;  // of the pixels with any coverage
    Color mean{0.0f, 0.0f, 0.0f, 0.0f};
    float darkest = 1.0f, brightest = 0.0f;  // luminance of the fully covered pixels
};

Coverage Measure(const Texture& t) {
    Coverage c;
    int covered = 0, solid = 0;
    for (int y = 0; y < t.height(); ++y) {
        for (int x = 0; x < t.width(); ++x) {
            const Color p = t.GetPixel(x, y);
            // Two thresholds: above 0.01 alpha a pixel counts towards share, but only from 0.99 up
            // does it enter the colour figures. Partly covered edge pixels would otherwise pull
            // the mean and the luminance range away from the surface colour.
            if (p.a <= 0.01f) continue;
            ++covered;
            if (p.a < 0.99f) continue;
            ++solid;
            c.mean = c.mean + p;
            // The weights add up to 1, so white gives 1 and black 0. An unshaded {0.9, 0.1, 0.1}
            // gives 0.27 + 0.059 + 0.011 = 0.34.
            const float l = 0.3f * p.r + 0.59f * p.g + 0.11f * p.b;
            c.darkest = std::min(c.darkest, l);
            c.brightest = std::max(c.brightest, l);
        }
    }
    c.share = static_cast<double>(covered) / (t.width() * t.height());
    if (solid > 0) c.mean = c.mean * (1.0f / static_cast<float>(solid));
    return c;
}

// Mean difference per pixel, from 0 for equal pictures to 4 for opaque white against clear (1 each
// for red, green, blue and alpha). Colours are multiplied by alpha first, so the colour stored in
// a fully clear pixel does not count. The loops follow the size of a, so b must be the same size.
double Difference(const Texture& a, const Texture& b) {
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const Color p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            sum += std::fabs(p.r * p.a - q.r * q.a) + std::fabs(p.g * p.a - q.g * q.a) +
                   std::fabs(p.b * p.a - q.b * q.a) + std::fabs(p.a - q.a);
        }
    }
    return sum / (a.width() * a.height());
}

}  // namespace

// A lit box is fitted into the frame whatever its size, keeps its colour, and its faces are
// shaded apart; the background stays clear around it.
TEST(MeshSnapshot, FitsShadesAndColoursAPart) {
    SnapshotView view;
    // Sizes from 2 cm to 80 m pass the same share limits only if the view is fitted to the mesh; a
    // fixed camera distance would leave the small box a speck and let the large one overflow the
    // frame.
    for (float size : {0.02f, 1.0f, 80.0f}) {
        SCOPED_TRACE(size);
        const TexturePtr t =
            TakeSnapshot({{MeshBuilder::Box(Vec3(size)), Mat4(1.0f), {Paint({0.9f, 0.1f, 0.1f})}}}, view);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width(), view.width);
        EXPECT_EQ(t->height(), view.height);
        const Coverage c = Measure(*t);
        EXPECT_GT(c.share, 0.3) << "the box fills much of the picture";
        EXPECT_LT(c.share, 0.9) << "with clear margins";
        EXPECT_GT(c.mean.r, 2.0f * c.mean.g) << "red stays red";
        EXPECT_GT(c.brightest - c.darkest, 0.05f) << "the faces are lit differently";
        EXPECT_EQ(t->GetPixel(0, 0).a, 0.0f);
    }
}

// Different parts, different materials and a textured surface give different pictures; glows
// are left out.
TEST(MeshSnapshot, ShowsWhatThePartsAre) {
    SnapshotView view;
    const auto grey = Paint({0.6f, 0.6f, 0.6f});
    MeshBuilder wheel;
    wheel.AddCylinderX(Vec3(0.0f), 0.35f, 0.25f, 24);
    // Each comparison changes one thing: box and round share the grey material, so the shape must
    // make the difference; box and blue share the shape, so the colour must.
    const TexturePtr box =
        TakeSnapshot({{MeshBuilder::Box(Vec3(1.0f, 0.3f, 2.0f)), Mat4(1.0f), {grey}}}, view);
    const TexturePtr round = TakeSnapshot({{wheel.Build(), Mat4(1.0f), {grey}}}, view);
    const TexturePtr blue = TakeSnapshot(
        {{MeshBuilder::Box(Vec3(1.0f, 0.3f, 2.0f)), Mat4(1.0f), {Paint({0.1f, 0.2f, 0.9f})}}}, view);
    EXPECT_GT(Difference(*box, *round), 0.05);
    EXPECT_GT(Difference(*box, *blue), 0.05);

    // Columns 0 to 3 are turned black and 4 to 7 stay white. The material colour is white, so the
    // dark pixels found below come from the texture.
    auto striped = std::make_shared<Texture>(8, 8, Color::White());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) striped->SetPixel(x, y, Color::Black());
    auto textured = Paint(Color::White());
    textured->SetMainTexture(striped);
    const Coverage c = Measure(*TakeSnapshot({{MeshBuilder::Box(Vec3(1.0f)), Mat4(1.0f), {textured}}}, view));
    EXPECT_LT(c.darkest, 0.1f) << "the black half of the texture shows";
    EXPECT_GT(c.brightest, 0.5f) << "and the white half";

    auto glow = Paint({1.0f, 1.0f, 0.0f}, "Unlit");
    glow->renderMode = RenderMode::Additive;
    EXPECT_EQ(Measure(*TakeSnapshot({{MeshBuilder::Box(Vec3(1.0f)), Mat4(1.0f), {glow}}}, view)).share, 0.0);
}

// Nothing usable to draw gives a clear picture of the asked size, never a crash.
TEST(MeshSnapshot, NothingToDrawIsAClearPicture) {
    auto broken = std::make_shared<Mesh>();
    broken->positions = {Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f)};
    broken->indices = {0, 1, 7};  // past the vertices
    Mat4 nan(1.0f);
    // Column 3 of a glm matrix holds the translation, so only the x position is NaN. The mesh
    // placed with it is a good box, which leaves the matrix as the one reason not to draw.
    nan[3][0] = NAN;
    auto unplaced = MeshBuilder::Box(Vec3(1.0f));
    SnapshotView view;
    view.width = 5000;  // held to 1024
    view.height = 0;    // held to 8
    for (const std::vector<SnapshotPart>& parts : {std::vector<SnapshotPart>{},
                                                   {{nullptr, Mat4(1.0f), {}}},
                                                   {{std::make_shared<Mesh>(), Mat4(1.0f), {}}},
                                                   {{broken, Mat4(1.0f), {}}},
                                                   {{unplaced, nan, {}}}}) {
        const TexturePtr t = TakeSnapshot(parts, view);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width(), 1024);
        EXPECT_EQ(t->height(), 8);
        EXPECT_EQ(Measure(*t).share, 0.0);
    }
}

// The widget takes a picture of an object's meshes (hidden ones too) once and keeps it until
// it is shown another object or cleared.
TEST(MeshPicture, TakesThePictureOncePerObject) {
    Engine engine;
    engine.BeginBatch();
    SceneObject* part = engine.CreateObject("Spoiler");
    // The renderer sits on the child only, and the child is inactive. Showing the parent therefore
    // gives a picture only if the search goes down the hierarchy and takes inactive objects too.
    SceneObject* blade = engine.CreateObject("Blade", part);
    blade->AddComponent<MeshRenderer>(MeshBuilder::Box(Vec3(1.2f, 0.05f, 0.3f)), Paint({0.2f, 0.8f, 0.2f}));
    blade->SetActive(false);
    SceneObject* other = engine.CreateObject("Hood");
    other->AddComponent<MeshRenderer>(MeshBuilder::Box(Vec3(1.0f, 0.1f, 1.0f)), Paint({0.8f, 0.8f, 0.2f}));
    auto* picture = engine.CreateObject("Picture")->AddComponent<MeshPicture>();
    engine.EndBatch();
    EXPECT_FALSE(picture->raycastTarget);

    EXPECT_TRUE(picture->Show(*part));
    const TexturePtr first = picture->texture;
    ASSERT_TRUE(first);
    EXPECT_GT(Measure(*first).share, 0.1) << "the hidden blade is drawn";
    // Show returns whether it took a new picture. A repeat for the same object returns false and
    // leaves the very same texture in place, which the pointer comparison confirms.
    EXPECT_FALSE(picture->Show(*part));
    EXPECT_EQ(picture->texture, first);
    EXPECT_TRUE(picture->Show(*other));
    EXPECT_NE(picture->texture, first);
    EXPECT_EQ(picture->shown(), other);
    picture->Clear();
    EXPECT_FALSE(picture->texture);
    // Clear also forgets the object, so showing the same one again counts as new.
    EXPECT_TRUE(picture->Show(*other));
}
