/*
 * Walks a capsule figure through small scenes built on the shared test ground and checks where it
 * ends up and which contacts it reports. Helpers add boxes and inclines, Figure places the mover,
 * and Walk alternates an engine frame with one Move. The tests read the result from the transform,
 * the collision flags, trigger events and hit callbacks. Expected positions follow from the
 * distance walked, the obstacle's near face and the radius of 0.4.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/physics/CharacterMover.h"

using namespace eng;
using namespace physics_test;

namespace {

// The position is the box's centre and the size its full extent, so a step of height h standing on
// the ground is placed at y = h / 2.
Collider* Block(Engine& engine, const std::string& name, const Vec3& at, const Vec3& size,
                const Quat& rotation = Quat(1, 0, 0, 0), bool trigger = false) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPositionAndRotation(at, rotation);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(trigger);
    return box;
}

// An incline rising toward +z from the ground at startZ, at the given angle, 6 m wide at x.
void Incline(Engine& engine, float x, float startZ, float degrees) {
    float a = degrees * math::DEG2RAD;
    // Positive pitch turns the nose down, so the angle is negated to make the far end rise.
    Quat q = AngleAxis(-degrees, kRight);
    float length = 12.0f, thickness = 1.0f;
    // Top face through (startZ, 0) and up the slope by half its length.
    Vec3 topMid(x, std::sin(a) * length * 0.5f, startZ + std::cos(a) * length * 0.5f);
    // The box is placed by its centre, half a thickness below the top face along the slope's own
    // normal. Going straight down instead would shift the foot of the slope away from startZ.
    Block(engine, "Incline", topMid - (q * kUp) * (thickness * 0.5f), Vec3(6.0f, thickness, length), q);
}

// Notes the names of colliders that enter and leave, in order and with repeats, so a doubled event
// shows up as a longer list.
struct Ears : Component {
    std::vector<std::string> enters, exits;
    void OnTriggerEnter(Collider& other) override { enters.push_back(other.object().name); }
    void OnTriggerExit(Collider& other) override { exits.push_back(other.object().name); }
};

class CharacterMoverTest : public ::testing::Test, public PhysicsTest {
  protected:
    CharacterMover* Figure(const Vec3& feet) {
        SceneObject* o = engine.CreateObject("Figure");
        // The transform sits at the capsule's middle, 1 m above the feet for a height of 2. The
        // extra 0.02 starts it just clear of the ground, not overlapping it.
        o->transform().SetPosition(feet + Vec3(0.0f, 1.0f + 0.02f, 0.0f));
        auto* m = o->AddComponent<CharacterMover>();
        m->height = 2.0f;
        m->radius = 0.4f;
        m->stepOffset = 0.3f;
        m->slopeLimit = 45.0f;
        return m;
    }
    // Walks with a steady downward push, as the walking figures do; returns every flag seen.
    CollisionFlags Walk(CharacterMover* m, const Vec3& perFrame, int frames) {
        unsigned seen = 0;
        for (int i = 0; i < frames; ++i) {
            engine.Frame(0.02f);
            // Flags are gathered over all frames, since a wall may be reported in only some of
            // them. The downward push keeps the figure in contact with the ground, which the
            // grounded checks rely on.
            seen |= static_cast<unsigned>(m->Move(perFrame + Vec3(0.0f, -0.05f, 0.0f)));
        }
        return static_cast<CollisionFlags>(seen);
    }
    // Holds only for a height of 2 with the centre at zero; the crouching test has to work out its
    // feet by itself.
    float Feet(CharacterMover* m) { return m->transform().position().y - 1.0f; }
};

}  // namespace

struct StepCase {
    float height;
    bool climbs;
};

TEST_F(CharacterMoverTest, ClimbsStepsUpToItsStepOffsetAndStopsAtHigherOnes) {
    // The heights lie on both sides of the step offset of 0.3.
    const StepCase cases[] = {{0.1f, true}, {0.25f, true}, {0.45f, false}, {0.8f, false}};
    float x = 100.0f;
    for (const StepCase& c : cases) {
        Block(engine, "Step", Vec3(x, c.height * 0.5f, -98.0f), Vec3(4.0f, c.height, 4.0f));
        CharacterMover* m = Figure(Vec3(x, 0.0f, -103.0f));
        // 100 moves of 0.05 are 5 m, from z = -103 to about -98 if nothing stops it. The step's
        // front face is at -100.
        CollisionFlags seen = Walk(m, Vec3(0.0f, 0.0f, 0.05f), 100);
        if (c.climbs) {
            EXPECT_NEAR(Feet(m), c.height, 0.05f) << c.height;
            EXPECT_GT(m->transform().position().z, -99.0f) << c.height;
            EXPECT_TRUE(m->isGrounded());
        } else {
            EXPECT_NEAR(Feet(m), 0.0f, 0.05f) << c.height;
            // A blocked figure stops with its centre one radius before the face, at -100.4, with 1
            // cm allowed.
            EXPECT_LT(m->transform().position().z, -100.0f - 0.4f + 0.01f) << c.height;
            EXPECT_TRUE(HasFlag(seen, CollisionFlags::Sides)) << c.height;
        }
        // Each case gets its own lane; boxes 4 m wide at 10 m spacing cannot touch the
        // neighbouring figure.
        x += 10.0f;
    }
}

TEST_F(CharacterMoverTest, SlidesAlongAWall) {
    // The test ground's free-standing wall: x 40..60, faces at z = -0.25 and +0.25.
    CharacterMover* m = Figure(Vec3(50.0f, 0.0f, -2.0f));
    // Over 100 moves this asks for 3 m sideways and 5 m forward, and the wall may take away only
    // the forward part.
    CollisionFlags seen = Walk(m, Vec3(0.03f, 0.0f, 0.05f), 100);
    Vec3 p = m->transform().position();
    EXPECT_TRUE(HasFlag(seen, CollisionFlags::Sides));
    EXPECT_NEAR(p.z, -0.25f - 0.4f, 0.04f);  // pressed against the wall
    EXPECT_NEAR(p.x, 53.0f, 0.1f);           // the sideways part of the walk went on in full
    EXPECT_TRUE(m->isGrounded());
}

struct SlopeCase {
    float degrees;
    bool climbs;
};

TEST_F(CharacterMoverTest, WalksUpSlopesWithinItsLimitOnly) {
    // Two angles below the slope limit of 45 degrees and two above it.
    const SlopeCase cases[] = {{20.0f, true}, {40.0f, true}, {55.0f, false}, {70.0f, false}};
    float x = 100.0f;
    for (const SlopeCase& c : cases) {
        Incline(engine, x, 40.0f, c.degrees);
        CharacterMover* m = Figure(Vec3(x, 0.0f, 38.0f));
        // Of the 5 m walked, the first 2 are level ground up to the foot at z = 40, which leaves
        // about 3 m for the slope.
        Walk(m, Vec3(0.0f, 0.0f, 0.05f), 100);
        float z = m->transform().position().z;
        if (c.climbs) {
            EXPECT_GT(Feet(m), 1.0f) << c.degrees;
            EXPECT_GT(z, 41.0f) << c.degrees;
        } else {
            // At most a step's height up the foot of it, never further up the slope.
            EXPECT_LT(Feet(m), 0.3f + 0.03f) << c.degrees;
            EXPECT_LT(z, 40.3f) << c.degrees;
        }
        x += 10.0f;
    }
}

TEST_F(CharacterMoverTest, ReportsGroundedOnlyWhileStandingOnSomething) {
    CharacterMover* m = Figure(Vec3(0.0f, 0.0f, -120.0f));
    engine.Frame(0.02f);
    EXPECT_TRUE(HasFlag(m->Move(Vec3(0.0f, -0.05f, 0.0f)), CollisionFlags::Below));
    EXPECT_TRUE(m->isGrounded());
    EXPECT_NEAR(Feet(m), 0.0f, 0.03f);

    // With the transform at 4, the feet are 3 m above the ground, far more than the next move can
    // close.
    m->transform().SetPosition(Vec3(0.0f, 4.0f, -120.0f));
    engine.Frame(0.02f);
    EXPECT_EQ(m->Move(Vec3(0.0f, -0.05f, 0.0f)), CollisionFlags::None);
    EXPECT_FALSE(m->isGrounded());
    int frames = 0;
    float fall = 0.0f, fastest = 0.0f;
    // The cap of 200 frames, 4 seconds of fall, ends the loop even if the figure never lands.
    while (!m->isGrounded() && frames < 200) {
        engine.Frame(0.02f);
        // Gravity adds to the speed first, about 0.196 m/s a frame, and the speed times the frame
        // time gives the distance to move.
        fall += 9.81f * 0.02f;
        m->Move(Vec3(0.0f, -fall * 0.02f, 0.0f));
        // The lowest value is kept along the way, because the speed after landing no longer tells
        // how fast the fall was.
        fastest = std::min(fastest, m->velocity().y);
        ++frames;
    }
    EXPECT_TRUE(m->isGrounded());
    EXPECT_NEAR(Feet(m), 0.0f, 0.03f);
    // A 3 m fall: about 0.78 s and 7.7 m/s at the bottom.
    EXPECT_NEAR(frames * 0.02f, std::sqrt(2.0f * 3.0f / 9.81f), 0.06f);
    EXPECT_LT(fastest, -6.5f);
}

TEST_F(CharacterMoverTest, EntersAndLeavesTriggers) {
    // The zone spans z = -138 to -136, and the walk of 8 m starts at -141, so the figure enters
    // and leaves within one walk.
    Collider* zone = Block(engine, "Zone", Vec3(0.0f, 1.0f, -137.0f), Vec3(2.0f), Quat(1, 0, 0, 0), true);
    auto* zoneEars = zone->object().AddComponent<Ears>();
    CharacterMover* m = Figure(Vec3(0.0f, 0.0f, -141.0f));
    auto* ears = m->object().AddComponent<Ears>();
    Walk(m, Vec3(0.0f, 0.0f, 0.05f), 160);
    EXPECT_GT(m->transform().position().z, -133.0f);  // walked straight through
    // Exactly one entry is expected although the figure spends many frames inside. Both objects
    // get the event, each naming the other.
    EXPECT_EQ(zoneEars->enters, std::vector<std::string>{"Figure"});
    EXPECT_EQ(zoneEars->exits, std::vector<std::string>{"Figure"});
    EXPECT_EQ(ears->enters, std::vector<std::string>{"Zone"});
    EXPECT_EQ(ears->exits, std::vector<std::string>{"Zone"});
}

TEST_F(CharacterMoverTest, DisableTeleportEnable) {
    CharacterMover* m = Figure(Vec3(0.0f, 0.0f, -160.0f));
    engine.Frame(0.02f);
    PhysicsWorld& w = world();
    const Vec3 probe(0.0f, 1.0f, -163.0f);
    // The ray starts 3 m behind the figure's centre. It must hit now, or the misses expected later
    // would prove nothing.
    ASSERT_TRUE(w.Raycast(probe, kForward, 5.0f));
    m->SetEnabled(false);
    // No frame runs between the change and the query: disabling takes the capsule out of the world
    // at once.
    EXPECT_FALSE(w.Raycast(probe, kForward, 5.0f));
    EXPECT_EQ(m->Move(Vec3(0.0f, 0.0f, 1.0f)), CollisionFlags::None);
    m->transform().SetPosition(Vec3(10.0f, 1.02f, -160.0f));
    m->SetEnabled(true);
    // Again without a frame in between, the capsule is found at its new place and no longer at the
    // old one.
    EXPECT_FALSE(w.Raycast(probe, kForward, 5.0f));
    EXPECT_TRUE(w.Raycast(probe + Vec3(10.0f, 0.0f, 0.0f), kForward, 5.0f));
    engine.Frame(0.02f);
    m->Move(Vec3(0.0f, -0.05f, 0.5f));
    EXPECT_NEAR(m->transform().position().x, 10.0f, 1e-3f);
    // The first move after the teleport starts from the new position; a remembered old one would
    // pull x back towards 0.
    EXPECT_NEAR(m->transform().position().z, -159.5f, 1e-3f);
}

TEST_F(CharacterMoverTest, ASmallerCapsulePassesUnderALowBar) {
    // A bar 1.4 m above the ground across the path.
    Block(engine, "Bar", Vec3(0.0f, 1.4f + 0.25f, -176.0f), Vec3(4.0f, 0.5f, 0.5f));
    CharacterMover* m = Figure(Vec3(0.0f, 0.0f, -179.0f));
    Walk(m, Vec3(0.0f, 0.0f, 0.05f), 80);
    // The bar's near face is at z = -176.25, and the standing figure stops one radius before it.
    EXPECT_LT(m->transform().position().z, -176.25f - 0.4f + 0.01f);
    // Crouched: half the height with the centre lowered to keep the feet on the ground.
    m->height = 1.0f;
    // The capsule now reaches from 1 m below the transform up to the transform itself, so the feet
    // stay put while the head drops from 2 m to 1 m.
    m->center = Vec3(0.0f, -0.5f, 0.0f);
    Walk(m, Vec3(0.0f, 0.0f, 0.05f), 80);
    EXPECT_GT(m->transform().position().z, -175.0f);
    EXPECT_NEAR(m->transform().position().y - 0.5f - 0.5f, 0.0f, 0.05f);
}

TEST_F(CharacterMoverTest, AJumpIntoACeilingReportsAbove) {
    Block(engine, "Ceiling", Vec3(30.0f, 2.5f + 0.25f, -176.0f), Vec3(4.0f, 0.5f, 4.0f));
    CharacterMover* m = Figure(Vec3(30.0f, 0.0f, -176.0f));
    engine.Frame(0.02f);
    // The head starts at 2.02 under a ceiling at 2.5, so only about 0.48 of the requested metre is
    // free.
    CollisionFlags flags = m->Move(Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(HasFlag(flags, CollisionFlags::Above));
    EXPECT_FALSE(HasFlag(flags, CollisionFlags::Below));
    EXPECT_NEAR(m->transform().position().y + 1.0f, 2.5f, 0.03f);  // the head stops at the ceiling
}

TEST_F(CharacterMoverTest, ReportsWhatItTouchesAndIsNotPushedByIt) {
    engine.BeginBatch();
    SceneObject* crate = engine.CreateObject("Crate");
    crate->transform().SetPosition(Vec3(20.0f, 0.5f, -148.0f));
    auto* body = crate->AddComponent<RigidBody>();
    body->SetMass(500.0f);
    crate->AddComponent<BoxCollider>()->SetSize(Vec3(1.0f));
    engine.EndBatch();
    CharacterMover* m = Figure(Vec3(20.0f, 0.0f, -151.0f));
    std::vector<MoverHit> hits;
    m->onHit = [&](const MoverHit& h) {
        // Contacts without a rigid body are left out, so the first entry is the first touch of a
        // body.
        if (h.rigidbody) hits.push_back(h);
    };
    Walk(m, Vec3(0.0f, 0.0f, 0.05f), 60);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().rigidbody, body);
    EXPECT_EQ(hits.front().object, crate);
    EXPECT_NEAR(hits.front().point.z, -148.5f, 0.05f);
    // Each move is (0, -0.05, 0.05), downward push included, so the z part of its unit direction
    // is the square root of one half, about 0.707.
    EXPECT_NEAR(hits.front().moveDirection.z, std::sqrt(0.5f), 0.01f);
    EXPECT_LT(m->transform().position().z, -148.5f - 0.4f + 0.01f);
}
