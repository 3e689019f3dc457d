#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsTestSupport.h"
#include "engine/physics/CharacterMover.h"

using namespace eng;
using namespace physics_test;

namespace {

Collider* Block(Engine& engine, const char* name, const Vec3& at, const Vec3& size, bool trigger = false) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(trigger);
    return box;
}

class QueryTest : public ::testing::Test, public PhysicsTest {};

const Vec3 AREA{0.0f, 0.0f, -150.0f};

}  // namespace

TEST_F(QueryTest, RaycastFindsTheNearestHitAndCountsTriggersOnlyWhenAsked) {
    Collider* zone = Block(engine, "Zone", AREA + Vec3(0.0f, 1.0f, 3.0f), Vec3(1.0f), true);
    Collider* near = Block(engine, "Near", AREA + Vec3(0.0f, 1.0f, 6.0f), Vec3(1.0f));
    Block(engine, "Far", AREA + Vec3(0.0f, 1.0f, 9.0f), Vec3(1.0f));
    PhysicsWorld& w = world();
    const Vec3 from = AREA + Vec3(0.0f, 1.0f, 0.0f);
    RaycastHit hit;
    ASSERT_TRUE(w.Raycast(from, Vec3(0.0f, 0.0f, 2.0f), hit));
    EXPECT_EQ(hit.collider, near);
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, AREA.z + 5.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    QueryOptions withTriggers;
    withTriggers.includeTriggers = true;
    ASSERT_TRUE(w.Raycast(from, kForward, hit, 100.0f, withTriggers));
    EXPECT_EQ(hit.collider, zone);
    EXPECT_FALSE(w.Raycast(from, kForward, 5.0f));  // too short to reach the solid box
    EXPECT_FALSE(w.Raycast(from, Vec3(0.0f), 10.0f));
}

TEST_F(QueryTest, AQueryStartingInsideAColliderDoesNotReportIt) {
    Collider* shell = Block(engine, "Shell", AREA + Vec3(0.0f, 2.0f, 0.0f), Vec3(2.0f));
    PhysicsWorld& w = world();
    const Vec3 inside = AREA + Vec3(0.0f, 2.0f, 0.0f);
    RaycastHit hit;
    ASSERT_TRUE(w.Raycast(inside, -kUp, hit, 10.0f));
    EXPECT_NE(hit.collider, shell);
    EXPECT_EQ(hit.object()->name, "Asphalt");
    ASSERT_TRUE(w.SphereCast(inside, 0.3f, -kUp, hit, 10.0f));
    EXPECT_EQ(hit.object()->name, "Asphalt");
    EXPECT_NEAR(hit.distance, 2.0f - 0.3f, 0.01f);
}

TEST_F(QueryTest, AQueryCanIgnoreABodysOwnColliders) {
    engine.BeginBatch();
    SceneObject* car = engine.CreateObject("Car");
    car->transform().SetPosition(AREA + Vec3(5.0f, 1.0f, 0.0f));
    auto* body = car->AddComponent<RigidBody>();
    body->SetKinematic(true);
    car->AddComponent<BoxCollider>()->SetSize(Vec3(2.0f, 1.0f, 4.0f));
    SceneObject* roof = engine.CreateObject("Roof", car);
    roof->transform().SetLocalPosition(Vec3(0.0f, 1.0f, 0.0f));
    roof->AddComponent<BoxCollider>()->SetSize(Vec3(1.0f, 0.5f, 1.0f));
    engine.EndBatch();
    PhysicsWorld& w = world();
    RaycastHit hit;
    const Vec3 above = AREA + Vec3(5.0f, 5.0f, 0.0f);
    ASSERT_TRUE(w.Raycast(above, -kUp, hit));
    EXPECT_EQ(hit.object()->name, "Roof");
    EXPECT_EQ(hit.rigidbody, body);
    QueryOptions own;
    own.ignoreBody = body;
    ASSERT_TRUE(w.Raycast(above, -kUp, hit, 100.0f, own));
    EXPECT_EQ(hit.object()->name, "Asphalt");
    ASSERT_TRUE(w.SphereCast(above, 0.2f, -kUp, hit, 100.0f, own));
    EXPECT_EQ(hit.object()->name, "Asphalt");
    auto around = w.OverlapSphere(AREA + Vec3(5.0f, 1.0f, 0.0f), 3.0f, own);
    for (Collider* c : around) EXPECT_NE(c->attachedRigidbody(), body);
}

TEST_F(QueryTest, SphereCastStopsWhereTheSphereTouches) {
    Collider* wall = Block(engine, "Wall Here", AREA + Vec3(0.0f, 1.0f, 10.0f), Vec3(4.0f, 2.0f, 1.0f));
    PhysicsWorld& w = world();
    RaycastHit hit;
    ASSERT_TRUE(w.SphereCast(AREA + Vec3(1.0f, 1.0f, 0.0f), 0.5f, kForward, hit, 50.0f));
    EXPECT_EQ(hit.collider, wall);
    EXPECT_NEAR(hit.distance, 9.5f - 0.5f, 0.01f);
    EXPECT_NEAR(hit.point.z, AREA.z + 9.5f, 0.01f);
    // Passing beside the wall misses it.
    EXPECT_FALSE(w.SphereCast(AREA + Vec3(3.0f, 1.0f, 0.0f), 0.5f, kForward, hit, 50.0f));
}

TEST_F(QueryTest, OverlapSphereListsEachTouchingColliderOnce) {
    Collider* a = Block(engine, "A", AREA + Vec3(0.0f, 0.5f, 0.0f), Vec3(1.0f));
    Collider* b = Block(engine, "B", AREA + Vec3(1.2f, 0.5f, 0.0f), Vec3(1.0f));
    Collider* zone = Block(engine, "Zone", AREA + Vec3(-1.2f, 0.5f, 0.0f), Vec3(1.0f), true);
    Block(engine, "Far", AREA + Vec3(10.0f, 0.5f, 0.0f), Vec3(1.0f));
    PhysicsWorld& w = world();
    auto names = [](const std::vector<Collider*>& list) {
        std::vector<std::string> out;
        for (Collider* c : list) out.push_back(c->object().name);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto found = w.OverlapSphere(AREA + Vec3(0.5f, 1.5f, 0.0f), 1.2f);
    EXPECT_EQ(names(found), (std::vector<std::string>{"A", "B"}));
    QueryOptions withTriggers;
    withTriggers.includeTriggers = true;
    found = w.OverlapSphere(AREA + Vec3(0.0f, 0.5f, 0.0f), 1.5f, withTriggers);
    EXPECT_EQ(names(found), (std::vector<std::string>{"A", "Asphalt", "B", "Zone"}));
    (void)a, (void)b, (void)zone;
}

TEST_F(QueryTest, RaysHitWalkingFigures) {
    SceneObject* figure = engine.CreateObject("Figure");
    figure->transform().SetPosition(AREA + Vec3(0.0f, 1.0f, 5.0f));
    auto* mover = figure->AddComponent<CharacterMover>();
    engine.Frame(0.02f);
    RaycastHit hit;
    ASSERT_TRUE(world().Raycast(AREA + Vec3(0.0f, 1.0f, 0.0f), kForward, hit, 20.0f));
    EXPECT_EQ(hit.collider, mover);
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
}
