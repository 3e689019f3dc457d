#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/SkidMarks.h"

using namespace eng;

namespace {
struct SkidFixture : ::testing::Test {
    Engine engine;
    SkidMarks* marks = nullptr;
    void SetUp() override {
        engine.BeginBatch();
        marks = engine.CreateObject("Skidmarks")->AddComponent<SkidMarks>();
        marks->maxMarks = 16;
        engine.EndBatch();
    }
    // Quads of the strip mesh; each must be a real strip piece that shows.
    int VisibleQuads() {
        const MeshPtr& m = marks->mesh();
        EXPECT_EQ(m->indices.size(), m->positions.size() / 4 * 6);
        int n = 0;
        for (size_t q = 0; q + 3 < m->positions.size(); q += 4) {
            EXPECT_GT(glm::distance(m->positions[q], m->positions[q + 2]), 1e-4f);
            if (m->colors[q].a > 0.0f || m->colors[q + 2].a > 0.0f) ++n;
        }
        return n;
    }
};
}  // namespace

TEST_F(SkidFixture, ChainedSectionsMakeAStripAndMinusOneStartsATrail) {
    int last = -1;
    for (int i = 0; i < 5; ++i) last = marks->AddSkidMark({0, 0, i * 0.5f}, kUp, 0.8f, last);
    EXPECT_EQ(VisibleQuads(), 4);  // five sections, four links
    int other = marks->AddSkidMark({3, 0, 0}, kUp, 0.8f, -1);
    EXPECT_EQ(VisibleQuads(), 4);  // a new trail starts without a quad
    marks->AddSkidMark({3, 0, 0.5f}, kUp, 0.8f, other);
    EXPECT_EQ(VisibleQuads(), 5);
    // The strip is as wide as asked, across the direction of travel, above the ground.
    const MeshPtr& m = marks->mesh();
    size_t q = 0;  // the first link, from section 0 to section 1
    EXPECT_NEAR(glm::distance(m->positions[q + 2], m->positions[q + 3]), marks->markWidth, 1e-4f);
    EXPECT_NEAR(m->positions[q + 2].y, marks->groundOffset, 1e-5f);
    EXPECT_NEAR(m->positions[q + 2].z, 0.5f, 1e-5f);
}

TEST_F(SkidFixture, IntensitySetsAlphaAndMarksFadeWithTime) {
    int a = marks->AddSkidMark({0, 0, 0}, kUp, 0.5f, -1);
    int b = marks->AddSkidMark({0, 0, 1}, kUp, 0.5f, a);
    (void)b;
    const MeshPtr& m = marks->mesh();
    // Alpha follows the square root of the intensity, so faint marks still show.
    EXPECT_NEAR(m->colors[2].a, std::sqrt(0.5f) * marks->color.a, 1e-2f);
    int faint = marks->AddSkidMark({0, 0, 2}, kUp, 0.04f, b);
    (void)faint;
    EXPECT_NEAR(marks->mesh()->colors[6].a, 0.2f, 1e-2f);
    marks->fadeDelay = 1.0f;
    marks->fadeDuration = 1.0f;
    for (int i = 0; i < 90; ++i) engine.Frame(1.0f / 60.0f);  // 1.5 s: half faded
    float mid = marks->mesh()->colors[2].a;
    EXPECT_GT(mid, 0.2f);
    EXPECT_LT(mid, 0.5f);
    for (int i = 0; i < 90; ++i) engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(VisibleQuads(), 0);
}

TEST_F(SkidFixture, RingReusesTheOldestAndBreaksLinksToIt) {
    int last = -1;
    for (int i = 0; i < 40; ++i) last = marks->AddSkidMark({0, 0, i * 0.5f}, kUp, 1.0f, last);
    EXPECT_EQ(marks->sectionCount(), 16);
    EXPECT_EQ(VisibleQuads(), 15);  // the oldest kept section has lost its predecessor
    EXPECT_GE(last, 0);
    EXPECT_LT(last, 16);
}

TEST_F(SkidFixture, BadInputIsRefused) {
    Log::SetEcho(false);
    EXPECT_EQ(marks->AddSkidMark({NAN, 0, 0}, kUp, 1.0f, -1), -1);
    EXPECT_EQ(marks->AddSkidMark({0, 0, 0}, kUp, INFINITY, -1), -1);
    Log::SetEcho(true);
    // A stale or out-of-range link starts a new trail instead.
    int i = marks->AddSkidMark({0, 0, 0}, kUp, 1.0f, 999);
    EXPECT_GE(i, 0);
    EXPECT_EQ(VisibleQuads(), 0);
}
