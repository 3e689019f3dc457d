/*
 * Checks how a Camera maps between world points, screen pixels and rays, and how cameras are
 * looked up through the Engine. The fixture sets a 1280x720 screen before it adds a tagged camera
 * with a 60-degree view. The expected pixels in the tests follow from those numbers, so a change
 * to the fixture means working them out again.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"

using namespace eng;

namespace {
struct CameraFixture : ::testing::Test {
    Engine engine;
    Camera* cam = nullptr;
    void SetUp() override {
        engine.screen.width = 1280;
        engine.screen.height = 720;
        SceneObject* o = engine.CreateObject("Main Camera");
        o->SetTag("MainCamera");
        cam = o->AddComponent<Camera>();
        cam->fieldOfView = 60.0f;
    }
};
}  // namespace

TEST_F(CameraFixture, PointsAheadLandWhereExpectedOnScreen) {
    // Straight ahead: the centre. Up and right of the axis: up and right on screen.
    Vec3 c = cam->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(c.x, 640.0f, 1e-2f);
    EXPECT_NEAR(c.y, 360.0f, 1e-2f);
    EXPECT_NEAR(c.z, 10.0f, 1e-4f);
    // At the top edge of a 60-degree view, tan(30) * depth above the axis.
    Vec3 top = cam->WorldToScreenPoint({0, std::tan(glm::radians(30.0f)) * 10.0f, 10});
    EXPECT_NEAR(top.y, 720.0f, 0.1f);
    Vec3 right = cam->WorldToScreenPoint({1, 0, 10});
    EXPECT_GT(right.x, 640.0f);
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0.0f);
}

TEST_F(CameraFixture, ScreenRaysInvertTheProjection) {
    cam->transform().SetPosition({3, 2, -4});
    cam->transform().SetEulerDegrees({15, 40, 0});
    for (Vec2 px : {Vec2(640, 360), Vec2(10, 700), Vec2(1200, 40)}) {
        Ray r = cam->ScreenPointToRay(px);
        EXPECT_NEAR(glm::length(r.direction), 1.0f, 1e-4f);
        Vec3 p = r.GetPoint(25.0f);
        Vec3 s = cam->WorldToScreenPoint(p);
        EXPECT_NEAR(s.x, px.x, 0.05f);
        EXPECT_NEAR(s.y, px.y, 0.05f);
        // The depth handed back is s.z, not 25: 25 is the distance along the ray, which is longer
        // than the view depth for pixels off the centre.
        Vec3 back = cam->ScreenToWorldPoint(Vec3(px, s.z));
        EXPECT_NEAR(glm::distance(back, p), 0.0f, 1e-2f);
    }
}

TEST_F(CameraFixture, ViewportRectAndMainCameraLookup) {
    // The view now spans pixels 640 to 1280 across, so its centre is 640 + 320 = 960.
    cam->rect = {0.5f, 0.0f, 0.5f, 1.0f};
    // The centre of the right half of the screen.
    Vec3 c = cam->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(c.x, 960.0f, 0.05f);
    EXPECT_EQ(Camera::main(engine), cam);
    SceneObject* other = engine.CreateObject("Second");
    auto* c2 = other->AddComponent<Camera>();
    // The lower depth puts the later camera first in the list. It has no MainCamera tag, so it
    // does not become main once cam is disabled.
    c2->depth = -1.0f;
    auto all = Camera::allCameras(engine);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], c2);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(engine), nullptr);
}
