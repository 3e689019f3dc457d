/*
 * Places boxes, bodies and walking figures on the test ground and checks what raycasts, sphere
 * casts and sphere overlaps report about them. Expected distances follow from the positions and
 * sizes of the boxes, so moving one means working out the numbers again. Default queries pass over
 * triggers, and QueryOptions brings them in or leaves out one body's colliders. The last test
 * changes the world between rays and steps the physics after each change before it asks again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/physics/CharacterMover.h"

using namespace eng;
using namespace physics_test;

namespace {

// Adds a box with no rigid body, so it belongs to the static world. It is centred on the given
// point: a box of height h needs y = h / 2 to stand on the ground. The collider is returned so
// that a test can compare it with the one a query reports.
Collider* Block(Engine& engine, const char* name, const Vec3& at, const Vec3& size, bool trigger = false) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(trigger);
    return box;
}

class QueryTest : public ::testing::Test, public PhysicsTest {};

// Ground-level origin for the layouts in these tests; heights are added on top of it.
const Vec3 AREA{0.0f, 0.0f, -150.0f};

}  // namespace

TEST_F(QueryTest, RaycastFindsTheNearestHitAndCountsTriggersOnlyWhenAsked) {
    Collider* zone = Block(engine, "Zone", AREA + Vec3(0.0f, 1.0f, 3.0f), Vec3(1.0f), true);
    Collider* near = Block(engine, "Near", AREA + Vec3(0.0f, 1.0f, 6.0f), Vec3(1.0f));
    Block(engine, "Far", AREA + Vec3(0.0f, 1.0f, 9.0f), Vec3(1.0f));
    PhysicsWorld& w = world();
    const Vec3 from = AREA + Vec3(0.0f, 1.0f, 0.0f);
    RaycastHit hit;
    // The direction has length 2 on purpose. The hit must still be 5.5 m away, the near face of
    // the cube centred at 6, which shows that distances are in metres and not in multiples of the
    // vector.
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
    // A zero direction has no line to follow and must count as a miss.
    EXPECT_FALSE(w.Raycast(from, Vec3(0.0f), 10.0f));
}

TEST_F(QueryTest, AQueryStartingInsideAColliderDoesNotReportIt) {
    Collider* shell = Block(engine, "Shell", AREA + Vec3(0.0f, 2.0f, 0.0f), Vec3(2.0f));
    PhysicsWorld& w = world();
    const Vec3 inside = AREA + Vec3(0.0f, 2.0f, 0.0f);
    RaycastHit hit;
    // The box spans heights 1 to 3 and the ray starts at 2, so it leaves through the bottom face
    // at 1. That face must not count, and the ground below is the first hit.
    ASSERT_TRUE(w.Raycast(inside, -kUp, hit, 10.0f));
    EXPECT_NE(hit.collider, shell);
    EXPECT_EQ(hit.object()->name, "Asphalt");
    ASSERT_TRUE(w.SphereCast(inside, 0.3f, -kUp, hit, 10.0f));
    EXPECT_EQ(hit.object()->name, "Asphalt");
    // The distance is how far the sphere's centre travels: it stops one radius above the ground,
    // 2.0 - 0.3 = 1.7 m.
    EXPECT_NEAR(hit.distance, 2.0f - 0.3f, 0.01f);
}

TEST_F(QueryTest, AQueryCanIgnoreABodysOwnColliders) {
    // Batched so that the body, its own box and the child's box are all set up by the time the
    // batch ends.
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
    // The roof is a child object without a body of its own, so its collider belongs to the car's
    // body. Ignoring that body must therefore drop the roof as well as the main box.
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
    // The wall's face is at 9.5 and the centre stops half a metre short of it, at 9.0, while the
    // reported point lies on the wall itself.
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
    // Sorted names make the comparison independent of the order in which colliders are found.
    // Duplicates are kept, so a collider listed twice would fail the test.
    auto names = [](const std::vector<Collider*>& list) {
        std::vector<std::string> out;
        for (Collider* c : list) out.push_back(c->object().name);
        std::sort(out.begin(), out.end());
        return out;
    };
    // The sphere reaches down to 1.5 - 1.2 = 0.3, just clear of the ground, so Asphalt is not
    // expected here. The second sphere, centred at 0.5 with radius 1.5, does touch it.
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
    // The mover is stepped once before the ray is cast, so that the world knows of it.
    engine.Frame(0.02f);
    RaycastHit hit;
    ASSERT_TRUE(world().Raycast(AREA + Vec3(0.0f, 1.0f, 0.0f), kForward, hit, 20.0f));
    // The mover is itself the collider that is hit. A distance of 4.5 to a figure standing at 5
    // puts its surface half a metre out.
    EXPECT_EQ(hit.collider, mover);
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
}

// Short rays look the static world up by cells: every change to it (a box added, moved,
// switched off) shows in the next ray, as do bodies at rest, triggers riding on a moving body,
// and long rays that take the whole-world search.
TEST_F(QueryTest, ShortRaysSeeEveryChangeToTheWorld) {
    PhysicsWorld& w = world();
    const Vec3 at = AREA + Vec3(40.0f, 0.0f, 0.0f);
    // A field of pillars, each as tall as its index: the ray down over each finds its top.
    std::vector<Collider*> pillars;
    for (int i = 0; i < 20; ++i) {
        const float h = 1.0f + static_cast<float>(i);
        pillars.push_back(Block(engine, "Pillar", at + Vec3(3.0f * static_cast<float>(i), h * 0.5f, 0.0f),
                                Vec3(1.0f, h, 1.0f)));
    }
    // Height of whatever a ray straight down meets first over p. It runs from 50 m above p to 10 m
    // below, so bare ground reads about 0, and a complete miss returns -1000, which cannot pass
    // for one of the expected tops.
    auto top = [&](const Vec3& p, const QueryOptions& q = {}) {
        RaycastHit hit;
        return w.Raycast(p + Vec3(0.0f, 50.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), hit, 60.0f, q) ? hit.point.y
                                                                                              : -1000.0f;
    };
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(top(at + Vec3(3.0f * static_cast<float>(i), 0.0f, 0.0f)), 1.0f + static_cast<float>(i),
                    1e-3f)
            << i;
    // Moved by hand: found at the new place, gone from the old.
    pillars[5]->object().transform().SetPosition(at + Vec3(0.0f, 3.0f, 9.0f));
    for (int i = 0; i < 3; ++i) w.PhysicsStep(0.02f);  // long enough to settle in the broadphase
    EXPECT_NEAR(top(at + Vec3(0.0f, 0.0f, 9.0f)), 6.0f, 1e-3f);
    EXPECT_LT(top(at + Vec3(15.0f, 0.0f, 0.0f)), 0.5f) << "nothing left where it stood";
    // Switched off, and on again.
    pillars[7]->SetEnabled(false);
    w.PhysicsStep(0.02f);
    EXPECT_LT(top(at + Vec3(21.0f, 0.0f, 0.0f)), 0.5f);
    pillars[7]->SetEnabled(true);
    w.PhysicsStep(0.02f);
    EXPECT_NEAR(top(at + Vec3(21.0f, 0.0f, 0.0f)), 8.0f, 1e-3f);
    // Many boxes added at once (the index is rebuilt), then a ray far longer than the cells.
    for (int i = 0; i < 40; ++i)
        Block(engine, "Slab",
              at + Vec3(3.0f * static_cast<float>(i % 20), 30.0f, 6.0f + static_cast<float>(i / 20)),
              Vec3(1.0f, 0.2f, 0.5f));
    w.PhysicsStep(0.02f);
    // The slabs lie in two rows of twenty, at z = 6 and z = 7, with i / 20 as the row in whole
    // numbers. Slab 4 is at x = 12, and its top is 30 + 0.1.
    EXPECT_NEAR(top(at + Vec3(12.0f, 0.0f, 6.0f)), 30.1f, 1e-3f);
    RaycastHit along;
    // At height 30 the ray clears the tallest pillar, which ends at 20, and it first meets the
    // slab at x = 0, whose near face is at -0.5.
    ASSERT_TRUE(w.Raycast(at + Vec3(-2000.0f, 30.0f, 7.0f), Vec3(1.0f, 0.0f, 0.0f), along, 4000.0f));
    EXPECT_NEAR(along.point.x, at.x - 0.5f, 1e-3f) << "the first slab of the second row";

    // A body left to fall asleep on a pillar is still hit; a trigger riding on a kinematic body
    // is hit where the body took it.
    SceneObject* crate = engine.CreateObject("Crate");
    // Pillar 10 is at x = 30 with its top at 11, so the crate drops from just above it and comes
    // to rest with its own top at 11 + 0.8 = 11.8.
    crate->transform().SetPosition(at + Vec3(30.0f, 12.5f, 0.0f));
    crate->AddComponent<RigidBody>()->SetMass(20.0f);
    crate->AddComponent<BoxCollider>()->SetSize(Vec3(0.8f));
    SceneObject* cart = engine.CreateObject("Cart");
    cart->transform().SetPosition(at + Vec3(0.0f, 0.5f, -12.0f));
    auto* cartBody = cart->AddComponent<RigidBody>();
    cartBody->SetKinematic(true);
    auto* zone = cart->AddComponent<BoxCollider>();
    zone->SetTrigger(true);
    zone->SetSize(Vec3(2.0f));
    // These 400 steps do two jobs: they carry the cart 0.01 m a step to x = 3.99, and they give
    // the crate 8 s to land and fall asleep.
    for (int i = 0; i < 400; ++i) {
        cart->transform().SetPosition(at + Vec3(0.01f * static_cast<float>(i), 0.5f, -12.0f));
        w.PhysicsStep(0.02f);
    }
    for (int i = 0; i < 3; ++i) w.PhysicsStep(0.02f);  // the cart at rest too
    ASSERT_TRUE(crate->GetComponent<RigidBody>()->IsSleeping()) << "the crate came to rest";
    EXPECT_NEAR(top(at + Vec3(30.0f, 0.0f, 0.0f)), 11.8f, 0.05f) << "the crate on pillar 10";
    QueryOptions triggers;
    triggers.includeTriggers = true;
    // The zone is a 2 m cube centred at height 0.5, so its top is at 1.5. It now covers x from
    // 2.99 to 4.99, which contains 4 but no longer 0.
    EXPECT_NEAR(top(at + Vec3(4.0f, 0.0f, -12.0f), triggers), 1.5f, 1e-3f) << "the cart's zone";
    EXPECT_LT(top(at + Vec3(0.0f, 0.0f, -12.0f), triggers), 0.5f) << "not where it started";
}
