/*
 * Checks colliders by their effect in a running engine: where shapes come to rest, what a ray hits
 * and what bounds they report. Each test builds its objects above or on the shared test ground,
 * advances the engine by hand, then compares a result with a value worked out from the shape's
 * size. The resting test is a table whose lambdas each attach one shape to a fresh body.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PhysicsTestSupport.h"

using namespace eng;
using namespace physics_test;

namespace {

// GoogleTest builds a new fixture for every test, so each one starts with its own engine and
// ground and leaves nothing behind for the next.
class ColliderTest : public ::testing::Test, public PhysicsTest {};

// A unit cube as a triangle mesh, outward faces.
void CubeMesh(std::vector<Vec3>& positions, std::vector<unsigned>& indices, float half) {
    positions = {{-half, -half, -half}, {half, -half, -half}, {half, half, -half}, {-half, half, -half},
                 {-half, -half, half},  {half, -half, half},  {half, half, half},  {-half, half, half}};
    // Each triple runs counterclockwise seen from outside. For 0, 2, 1 the edges are (2h, 2h, 0)
    // and (2h, 0, 0), and their cross product points to -z, out of that face.
    indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
               3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
}

struct ShapeCase {
    const char* name;
    std::function<void(SceneObject&)> add;
    float restingHeight;  // of the object's origin above the asphalt
};

}  // namespace

TEST_F(ColliderTest, EveryShapeComesToRestOnItsOwnExtent) {
    const ShapeCase cases[] = {
        {"box", [](SceneObject& o) { o.AddComponent<BoxCollider>()->SetSize(Vec3(1.0f, 0.6f, 1.0f)); }, 0.3f},
        {"sphere", [](SceneObject& o) { o.AddComponent<SphereCollider>()->SetRadius(0.3f); }, 0.3f},
        {"upright capsule",
         [](SceneObject& o) {
             // The height includes the round caps, so standing up the origin rests at 1.5 / 2 =
             // 0.75 m.
             auto* c = o.AddComponent<CapsuleCollider>();
             c->SetRadius(0.25f);
             c->SetHeight(1.5f);
         },
         0.75f},
        {"lying capsule",
         [](SceneObject& o) {
             auto* c = o.AddComponent<CapsuleCollider>();
             c->SetRadius(0.25f);
             c->SetHeight(1.5f);
             // Direction 0 lays the capsule down, so the radius of 0.25 m holds the origin up
             // instead of half the height.
             c->SetDirection(0);
         },
         0.25f},
        {"moving mesh",
         [](SceneObject& o) {
             std::vector<Vec3> p;
             std::vector<unsigned> i;
             CubeMesh(p, i, 0.4f);
             o.AddComponent<MeshCollider>()->SetMesh(p, i);
         },
         0.4f},
        {"offset child box",
         [](SceneObject& o) {
             SceneObject* child = o.engine().CreateObject("Part", &o);
             // The child's box reaches from 0.1 to 0.9 m above the root's origin, so the root ends
             // 0.1 m below the asphalt when the box lands.
             child->transform().SetLocalPosition(Vec3(0.0f, 0.5f, 0.0f));
             child->AddComponent<BoxCollider>()->SetSize(Vec3(0.8f));
         },
         0.4f - 0.5f},
    };
    // Finished objects stay in the world, so each case starts 5 m further along x, clear of the
    // ones already lying there.
    float x = 100.0f;
    for (const ShapeCase& c : cases) {
        engine.BeginBatch();
        SceneObject* o = engine.CreateObject(c.name);
        o->transform().SetPosition(Vec3(x, 2.0f, -120.0f));
        o->AddComponent<RigidBody>()->SetMass(10.0f);
        c.add(*o);
        engine.EndBatch();
        // The fall from 2 m takes about 0.6 s, which leaves the rest of the time for settling.
        Simulate(engine, 3.0f);
        EXPECT_NEAR(o->transform().position().y, c.restingHeight, 0.02f) << c.name;
        x += 5.0f;
    }
}

TEST_F(ColliderTest, AStaticTriangleMeshIsSolidGround) {
    // A 10 x 10 m plate 1 m above the asphalt, two triangles facing up.
    SceneObject* plate = engine.CreateObject("Plate");
    plate->transform().SetPosition(Vec3(0.0f, 1.0f, -150.0f));
    plate->SetTag("Grass");
    plate->AddComponent<MeshCollider>()->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}},
                                                 {0, 2, 1, 0, 3, 2});
    RaycastHit hit;
    // Local (1, 0, 1) lies on the diagonal the two triangles share, so the ray, and later the
    // ball, also test that the seam has no gap.
    ASSERT_TRUE(world().Raycast(Vec3(1.0f, 5.0f, -149.0f), -kUp, hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.collider->tag(), "Grass");

    engine.BeginBatch();
    SceneObject* ball = engine.CreateObject("Ball");
    ball->transform().SetPosition(Vec3(1.0f, 3.0f, -149.0f));
    ball->AddComponent<RigidBody>()->SetMass(5.0f);
    ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
    engine.EndBatch();
    Simulate(engine, 2.0f);
    EXPECT_NEAR(ball->transform().position().y, 1.25f, 0.02f);

    // Bad indices are dropped, not trusted.
    SceneObject* broken = engine.CreateObject("Broken");
    auto* mesh = broken->AddComponent<MeshCollider>();
    // Index 7 is out of range for three vertices, which costs its whole triple, and the final 2
    // starts a triple that never completes. Only 0, 2, 1 remains.
    mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7, 0, 2, 1, 2});
    EXPECT_EQ(mesh->indices().size(), 3u);
}

TEST_F(ColliderTest, BoundsFollowTheShapeAndItsObject) {
    SceneObject* o = engine.CreateObject("Block");
    o->transform().SetPosition(Vec3(3.0f, 1.0f, 2.0f));
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(Vec3(2.0f, 1.0f, 4.0f));
    box->SetCenter(Vec3(0.0f, 0.5f, 0.0f));
    engine.Frame(0.02f);
    Bounds b = box->bounds();
    EXPECT_NEAR(b.center.y, 1.5f, 1e-3f);
    EXPECT_NEAR(b.extents.x, 1.0f, 1e-3f);
    EXPECT_NEAR(b.extents.z, 2.0f, 1e-3f);
    o->transform().SetRotation(AngleAxis(90.0f, kUp));
    // No frame runs between the turn and this read, so the bounds must follow the transform at
    // once.
    b = box->bounds();
    EXPECT_NEAR(b.extents.x, 2.0f, 1e-3f);
    EXPECT_NEAR(b.extents.z, 1.0f, 1e-3f);
    // After the turn the box spans x 1 to 5 and z 1 to 3. Before it, x ended at 4 and z at 4, so
    // both answers would have been the other way round.
    EXPECT_TRUE(b.Contains(Vec3(4.9f, 1.5f, 2.0f)));
    EXPECT_FALSE(b.Contains(Vec3(3.0f, 1.5f, 3.5f)));
}
