/*
 * Records the collision and trigger events that reach components and compares them with the
 * physics of simple drops and zones. A Listener on an object copies each event into plain data
 * while the engine is stepping, and the test reads the records once the simulation has run.
 * Several tests count the records exactly, so a repeated or lost event fails them as surely as a
 * wrong value. The last tests cover colliders on child objects, which act for the parent's body
 * but appear in events under their own object's name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace eng;
using namespace physics_test;

namespace {

// Holds names and copied contacts instead of pointers, so a record can still be read after the
// objects in the event have changed or gone.
struct Seen {
    Vec3 ownVelocityBeforeStep{0.0f};
    std::string otherObject, otherTag;
    bool otherHasBody = false;
    Vec3 relativeVelocity{0.0f};
    std::vector<ContactPoint> contacts;
};

struct Listener : Component {
    std::vector<Seen> collisions;
    std::vector<std::string> enters, exits;
    bool deactivateOnCollision = false;
    // Set this only where the speed before the step matters; while it is null, velocityBeforeStep
    // stays zero.
    RigidBody* own = nullptr;
    Vec3 velocityBeforeStep{0.0f};
    // Sampled at the start of every step, so when a collision arrives the value is the body's
    // velocity before that step's gravity and contact changed it.
    void OnPhysicsStep() override {
        if (own) velocityBeforeStep = own->velocity();
    }
    void OnCollision(const Collision& c) override {
        Seen s;
        s.ownVelocityBeforeStep = velocityBeforeStep;
        s.otherObject = c.object ? c.object->name : "";
        s.otherTag = c.collider ? c.collider->tag() : "";
        s.otherHasBody = c.rigidbody != nullptr;
        s.relativeVelocity = c.relativeVelocity;
        s.contacts = c.contacts;
        collisions.push_back(s);
        // Comes last so that the event causing the deactivation is itself recorded.
        if (deactivateOnCollision) object().SetActive(false);
    }
    void OnTriggerEnter(Collider& other) override { enters.push_back(other.object().name); }
    void OnTriggerExit(Collider& other) override { exits.push_back(other.object().name); }
};

// The crate is a 1 m cube placed by its centre, so a drop of h metres onto ground at height 0
// needs y = h + 0.5.
RigidBody* DropBox(Engine& engine, const Vec3& at) {
    engine.BeginBatch();
    SceneObject* o = engine.CreateObject("Crate");
    o->transform().SetPosition(at);
    auto* body = o->AddComponent<RigidBody>();
    body->SetMass(20.0f);
    o->AddComponent<BoxCollider>()->SetSize(Vec3(1.0f));
    engine.EndBatch();
    return body;
}

class CollisionEventTest : public ::testing::Test, public PhysicsTest {};

}  // namespace

TEST_F(CollisionEventTest, ADropRaisesOneEventOnEachSideWithTheImpactSpeed) {
    for (float height : {1.0f, 5.0f}) {
        SceneObject* asphalt = engine.Find("Test Ground/Asphalt");
        ASSERT_NE(asphalt, nullptr);
        // A new listener is added for each height and removed at the end of the loop, so the count
        // on the ground starts from zero each time.
        auto* groundEars = asphalt->AddComponent<Listener>();
        RigidBody* crate = DropBox(engine, Vec3(0.0f, 0.5f + height, -120.0f));
        auto* ears = crate->object().AddComponent<Listener>();
        ears->own = crate;
        Simulate(engine, 3.0f);

        ASSERT_EQ(ears->collisions.size(), 1u) << height;
        const Seen& s = ears->collisions.front();
        // The approach velocity of the impact step, gravity of that step included, before the
        // contact stopped it; within a step of falling of the free-fall speed from the height.
        EXPECT_NEAR(s.relativeVelocity.y, s.ownVelocityBeforeStep.y - 9.81f * 0.02f, 0.01f);
        float impact = std::sqrt(2.0f * 9.81f * height);
        // For 1 m the impact speed is sqrt(19.62), about 4.43 m/s, with a tolerance of 0.13 + 0.39
        // = 0.52 m/s. The fixed part is two steps of gravity, because the fall is sampled only
        // every 0.02 s.
        EXPECT_NEAR(-s.relativeVelocity.y, impact, 0.03f * impact + 2.0f * 9.81f * 0.02f);
        EXPECT_NEAR(std::abs(s.relativeVelocity.x) + std::abs(s.relativeVelocity.z), 0.0f, 0.01f);
        EXPECT_EQ(s.otherObject, "Asphalt");
        EXPECT_EQ(s.otherTag, "Untagged");
        EXPECT_FALSE(s.otherHasBody);
        ASSERT_FALSE(s.contacts.empty());
        for (const ContactPoint& c : s.contacts) {
            EXPECT_GT(c.normal.y, 0.99f);  // from the ground toward the crate
            EXPECT_NEAR(c.point.y, 0.0f, 0.05f);
            EXPECT_LE(std::abs(c.point.x), 0.51f);
        }
        // The ground hears the same impact from its side.
        ASSERT_EQ(groundEars->collisions.size(), 1u);
        // Each side gets the relative velocity and normal from its own point of view, so both
        // change sign. The body flag differs too: the asphalt has none, the crate does.
        EXPECT_NEAR(groundEars->collisions.front().relativeVelocity.y, -s.relativeVelocity.y, 1e-4f);
        EXPECT_LT(groundEars->collisions.front().contacts.front().normal.y, -0.99f);
        EXPECT_TRUE(groundEars->collisions.front().otherHasBody);

        // The next crate drops at the same x and z, so this one must be gone first. Of the ground
        // only the listener is removed, since the asphalt serves the next height too.
        engine.Destroy(&crate->object());
        engine.Destroy(groundEars);
        engine.Frame(0.0f);
    }
}

TEST_F(CollisionEventTest, TriggersRaiseEnterAndExitOnBothSides) {
    engine.BeginBatch();
    SceneObject* zone = engine.CreateObject("Zone");
    zone->transform().SetPosition(Vec3(0.0f, 5.0f, -120.0f));
    auto* box = zone->AddComponent<BoxCollider>();
    // The zone spans y 4.5 to 5.5. The crate starts with its underside at 7.5, overlaps once that
    // passes 5.5 and is out again when its top drops below 4.5, with its centre at 4.
    box->SetSize(Vec3(3.0f, 1.0f, 3.0f));
    box->SetTrigger(true);
    auto* zoneEars = zone->AddComponent<Listener>();
    engine.EndBatch();
    RigidBody* crate = DropBox(engine, Vec3(0.0f, 8.0f, -120.0f));
    auto* crateEars = crate->object().AddComponent<Listener>();
    Simulate(engine, 3.0f);
    // Comparing whole vectors also proves that each event came once, not on every step of the
    // overlap.
    EXPECT_EQ(zoneEars->enters, std::vector<std::string>{"Crate"});
    EXPECT_EQ(zoneEars->exits, std::vector<std::string>{"Crate"});
    EXPECT_EQ(crateEars->enters, std::vector<std::string>{"Zone"});
    EXPECT_EQ(crateEars->exits, std::vector<std::string>{"Zone"});
    // It fell straight through: a trigger does not push.
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
    // Only the landing counts as a collision.
    ASSERT_EQ(crateEars->collisions.size(), 1u);
    EXPECT_EQ(crateEars->collisions.front().otherObject, "Asphalt");
}

TEST_F(CollisionEventTest, AnObjectDeactivatedDuringDispatchHearsNothingMore) {
    RigidBody* crate = DropBox(engine, Vec3(0.0f, 2.0f, -120.0f));
    auto* first = crate->object().AddComponent<Listener>();
    first->deactivateOnCollision = true;
    // Added after the first listener, so its turn comes when the object is already inactive. The
    // test depends on listeners being called in the order they were added.
    auto* second = crate->object().AddComponent<Listener>();
    Simulate(engine, 2.0f);
    EXPECT_EQ(first->collisions.size(), 1u);
    EXPECT_TRUE(second->collisions.empty());
    EXPECT_FALSE(crate->object().IsActiveInTree());
}

TEST_F(CollisionEventTest, ChildCollidersFormTheBodyAndFollowTheirObjects) {
    engine.BeginBatch();
    SceneObject* root = engine.CreateObject("Cart");
    root->transform().SetPosition(Vec3(0.0f, 3.0f, -130.0f));
    auto* body = root->AddComponent<RigidBody>();
    // Kinematic, so gravity does not pull the cart away from the height the rays expect.
    body->SetKinematic(true);
    SceneObject* part = engine.CreateObject("Part", root);
    auto* partBox = part->AddComponent<BoxCollider>();
    partBox->SetSize(Vec3(1.0f));
    engine.EndBatch();
    engine.Frame(0.02f);
    PhysicsWorld& w = world();
    RaycastHit hit;
    ASSERT_TRUE(w.Raycast(Vec3(0.0f, 10.0f, -130.0f), Vec3(0.0f, -1.0f, 0.0f), hit, 20.0f));
    EXPECT_EQ(hit.collider, partBox);
    // The root has no collider of its own; the hit still leads to its body because the child's box
    // belongs to the nearest body above it.
    EXPECT_EQ(hit.rigidbody, body);
    EXPECT_EQ(partBox->attachedRigidbody(), body);

    // Only the child moves and the body stays put, so the box must shift within the body. The ray
    // through its old place now reaches the asphalt.
    part->transform().SetLocalPosition(Vec3(3.0f, 0.0f, 0.0f));
    engine.Frame(0.02f);
    ASSERT_TRUE(w.Raycast(Vec3(0.0f, 10.0f, -130.0f), Vec3(0.0f, -1.0f, 0.0f), hit, 20.0f));
    EXPECT_EQ(hit.object()->name, "Asphalt");
    ASSERT_TRUE(w.Raycast(Vec3(3.0f, 10.0f, -130.0f), Vec3(0.0f, -1.0f, 0.0f), hit, 20.0f));
    EXPECT_EQ(hit.collider, partBox);
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
}

// A kinematic car far out turning a little every step inside a zone: its collider on a child
// stays where it is on the body (world-coordinate rounding is no move), so the zone hears one
// entry and no exit.
TEST_F(CollisionEventTest, ABodyFarOutTurningInsideAZoneStaysInIt) {
    // Near 700 a float can only step by about 0.00006, so a child's pose worked out from world
    // coordinates changes slightly with each turn.
    const Vec3 far{700.0f, 0.6f, -650.0f};
    engine.BeginBatch();
    SceneObject* zone = engine.CreateObject("Zone");
    zone->transform().SetPosition(far);
    auto* box = zone->AddComponent<BoxCollider>();
    // The shell's corners lie at most sqrt(0.9² + 2²), about 2.2 m, from the centre and the zone
    // reaches 4 m to each side, so no angle takes it outside.
    box->SetSize(Vec3(8.0f, 2.0f, 8.0f));
    box->SetTrigger(true);
    auto* ears = zone->AddComponent<Listener>();
    SceneObject* car = engine.CreateObject("Car");
    car->transform().SetPosition(far);
    auto* body = car->AddComponent<RigidBody>();
    body->SetKinematic(true);
    body->SetUseGravity(false);
    SceneObject* shell = engine.CreateObject("Shell", car);
    shell->AddComponent<BoxCollider>()->SetSize(Vec3(1.8f, 1.0f, 4.0f));
    engine.EndBatch();
    for (int i = 0; i < 1500; ++i) {
        // The angle is computed from the step number, so no error builds up. The 1500 steps cover
        // 30 s and about one and a half turns.
        car->transform().SetRotation(QuatFromEuler({0.0f, 0.37f * static_cast<float>(i), 0.0f}));
        engine.Frame(1.0f / 50.0f);
    }
    EXPECT_EQ(ears->enters, std::vector<std::string>{"Shell"});
    EXPECT_TRUE(ears->exits.empty());
}
