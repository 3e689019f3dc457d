#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"

using namespace eng;

namespace {

// Every triangle faces where its vertex normals point (the renderer culls back faces), and the
// normals are unit length.
void ExpectConsistentWinding(const Mesh& m) {
    ASSERT_EQ(m.indices.size() % 3, 0u);
    int wrong = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const Vec3& a = m.positions[m.indices[i]];
        const Vec3& b = m.positions[m.indices[i + 1]];
        const Vec3& c = m.positions[m.indices[i + 2]];
        Vec3 face = -glm::cross(b - a, c - a);
        Vec3 n = m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
        if (glm::dot(face, n) < 0.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    for (const Vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-3f);
}

// Whether the triangles of a closed shape point outwards: the signed volume is positive.
float SignedVolume(const Mesh& m) {
    float v = 0.0f;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const Vec3& a = m.positions[m.indices[i]];
        const Vec3& b = m.positions[m.indices[i + 1]];
        const Vec3& c = m.positions[m.indices[i + 2]];
        // Counter-clockwise from outside in a left-handed frame gives a negative triple product.
        v -= glm::dot(a, glm::cross(b, c)) / 6.0f;
    }
    return v;
}

}  // namespace

TEST(MeshBuilderTest, ClosedShapesFaceOutwardsWithTheirVolume) {
    struct Case {
        const char* name;
        std::function<void(MeshBuilder&)> build;
        float volume;
        float tolerance;
    };
    const float pi = math::PI;
    const Case cases[] = {
        {"box", [](MeshBuilder& b) { b.AddBox(Vec3(0.0f), Vec3(2, 3, 4)); }, 24.0f, 1e-3f},
        // A 1 m inner cube grown by 0.5 m: cube, slabs, quarter cylinders and the sphere.
        {"rounded box", [](MeshBuilder& b) { b.AddRoundedBox(Vec3(0.0f), Vec3(2, 2, 2), 0.5f, 6); },
         1.0f + 2.0f * 0.5f * 3.0f + pi * 0.25f * 3.0f + 4.0f / 3.0f * pi * 0.125f, 0.03f},
        {"cylinder x", [](MeshBuilder& b) { b.AddCylinderX(Vec3(0.0f), 1.0f, 2.0f, 64); }, pi * 2.0f, 0.02f},
        {"cylinder y", [](MeshBuilder& b) { b.AddCylinderY(Vec3(0.0f), 0.5f, 4.0f, 64); }, pi * 0.25f * 4.0f,
         0.01f},
        {"sphere", [](MeshBuilder& b) { b.AddSphere(Vec3(0.0f), 1.0f, 32); }, 4.0f / 3.0f * pi, 0.05f},
        // An L-shaped (non-convex) profile: 2 x 1 plus 1 x 1, 0.5 wide.
        {"extruded L",
         [](MeshBuilder& b) {
             b.AddExtrudedProfile({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 0.5f);
         },
         1.5f, 1e-3f},
        // The same L walked the other way round must come out the same.
        {"extruded L clockwise",
         [](MeshBuilder& b) {
             b.AddExtrudedProfile({{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}, 0.5f);
         },
         1.5f, 1e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder b;
        c.build(b);
        MeshPtr m = b.Build();
        ExpectConsistentWinding(*m);
        EXPECT_NEAR(SignedVolume(*m), c.volume, c.volume * c.tolerance);
    }
}

TEST(MeshBuilderTest, ShapesArePlacedColouredAndSplitIntoSubmeshes) {
    MeshBuilder b;
    b.BeginSubMesh();
    b.color = Color::Red();
    b.AddBox(Vec3(0.0f), Vec3(1.0f));
    b.BeginSubMesh();
    b.color = Color::Blue();
    b.placement = glm::translate(Mat4(1.0f), Vec3(10, 0, 0));
    b.AddBox(Vec3(0.0f), Vec3(1.0f));
    MeshPtr m = b.Build();
    ASSERT_EQ(m->subMeshCount(), 2);
    EXPECT_EQ(m->subMesh(0).indexCount, 36u);
    EXPECT_EQ(m->subMesh(1).indexStart, 36u);
    // BoundingBox cover both boxes.
    EXPECT_NEAR(m->bounds().min().x, -0.5f, 1e-5f);
    EXPECT_NEAR(m->bounds().max().x, 10.5f, 1e-5f);
    for (size_t i = m->subMesh(1).indexStart; i < m->indices.size(); ++i) {
        EXPECT_EQ(m->colors[m->indices[i]], Color::Blue());
        EXPECT_GT(m->positions[m->indices[i]].x, 9.0f);
    }
}

TEST(MeshBuilderTest, EveryRimDesignMakesAWheelWithTyreAndRim) {
    size_t previous = 0;
    for (int d = 0; d < RIM_DESIGN_COUNT; ++d) {
        SCOPED_TRACE(d);
        MeshPtr w = MeshBuilder::Wheel(0.33f, 0.22f, static_cast<RimDesign>(d));
        ASSERT_EQ(w->subMeshCount(), 2);
        EXPECT_GT(w->subMesh(0).indexCount, 0u);
        EXPECT_GT(w->subMesh(1).indexCount, 0u);
        ExpectConsistentWinding(*w);
        // The wheel spins about x: round in y and z, as wide as asked in x.
        EXPECT_NEAR(w->bounds().extents.y, 0.33f, 0.01f);
        EXPECT_NEAR(w->bounds().extents.z, 0.33f, 0.01f);
        EXPECT_LE(w->bounds().extents.x, 0.11f + 1e-3f);
        // Designs differ in their geometry.
        EXPECT_NE(w->indices.size(), previous);
        previous = w->indices.size();
    }
}

TEST(MeshTest, CloneIsIndependentAndVersionsTrackEdits) {
    MeshPtr shared = MeshBuilder::Box(Vec3(1.0f));
    MeshPtr dented = shared->Clone();
    EXPECT_NE(dented->id(), shared->id());
    unsigned before = dented->version();
    // Push the bottom face in by 0.2 m.
    for (Vec3& p : dented->positions) {
        if (p.y < 0.0f) p.y -= 0.2f;
    }
    dented->MarkChanged();
    EXPECT_GT(dented->version(), before);
    EXPECT_NE(dented->positions, shared->positions);
    EXPECT_NEAR(dented->bounds().min().y, -0.7f, 1e-5f);
    EXPECT_NEAR(shared->bounds().min().y, -0.5f, 1e-5f);
}

TEST(MeshTest, ValidateRepairsBadData) {
    Log::SetEcho(false);
    Mesh m("broken");
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {NAN, 0, 0}};
    m.normals = {{0, 0, -1}};
    m.indices = {0, 1, 2, 0, 2, 9, 1};
    m.submeshes = {{0, 600}};
    EXPECT_FALSE(m.Validate());
    EXPECT_EQ(m.normals.size(), 4u);
    EXPECT_EQ(m.indices.size(), 6u);
    for (auto i : m.indices) EXPECT_LT(i, 4u);
    EXPECT_LE(m.submeshes[0].indexStart + m.submeshes[0].indexCount, 6u);
    EXPECT_TRUE(std::isfinite(m.positions[3].x));
    EXPECT_TRUE(m.Validate());
    Log::SetEcho(true);
}

TEST(MeshTest, RecalculatedNormalsPointOutOfABox) {
    MeshPtr box = MeshBuilder::Box(Vec3(2.0f));
    box->RecalculateNormals();
    for (size_t i = 0; i < box->positions.size(); ++i) {
        // Flat box faces do not share vertices, so each normal is its face's.
        EXPECT_GT(glm::dot(box->normals[i], box->positions[i]), 0.9f);
    }
}
