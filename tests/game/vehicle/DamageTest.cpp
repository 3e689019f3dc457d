// Knocks: crash sounds and sparks, dents within their bounds on each car's own meshes, and the
// restore that puts every vertex back.
#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicle/DamageSystem.h"
#include "game/vehicle/VehicleController.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::DamageSystem;
using game::VehicleController;
using vehicle_test::CarTestBed;
using vehicle_test::STRAIGHT_HEADING;
using vehicle_test::STRAIGHT_START;

namespace {

// The helpers go through the fixture's current car, so after a second SpawnCar they refer to the
// newer one. A test that still needs the first car must keep its own pointer.
class DamageTest : public CarTestBed {
  protected:
    DamageSystem* Damage() { return car->GetComponent<DamageSystem>(); }
    // Hides CarTestBed::Body, which returns the rigid body; a test that needs that one has to
    // qualify the call.
    eng::MeshRenderer* Body() {
        return car->object()
            .Find("ConfigurableJoints/Chassis/Vehicle/Car/Body")
            ->GetComponent<eng::MeshRenderer>();
    }
    // A point on the body's front corner, in world space.
    eng::Vec3 FrontCorner() {
        // Takes the largest x and z and the middle height of the mesh's local bounds, then moves
        // that point into world space.
        const auto& b = Body()->mesh->bounds();
        return Body()->transform().TransformPoint(
            eng::Vec3(b.max().x, 0.5f * (b.min().y + b.max().y), b.max().z));
    }
    // Counts the one-shots recorded since the engine started, so the totals in a test only grow.
    // The rfind call at position 0 is a prefix test on the clip name, and the cast throws if the
    // backend is not the recording one.
    int CrashShots() {
        auto& b = dynamic_cast<eng::RecordingAudioBackend&>(engine->Module<eng::AudioSystem>().backend());
        int n = 0;
        for (const auto& e : b.events())
            n += e.kind == eng::RecordingAudioBackend::EventKind::OneShot && e.clip.rfind("crash", 0) == 0;
        return n;
    }
    // The speed lies along world x whatever the normal is, so a test can vary the contact
    // direction and the strength separately.
    eng::Collision Knock(const eng::Vec3& point, const eng::Vec3& normal, float speed) {
        eng::Collision c;
        c.relativeVelocity = eng::Vec3(speed, 0.0f, 0.0f);
        eng::ContactPoint p;
        p.point = point;
        p.normal = normal;
        c.contacts.push_back(p);
        return c;
    }
    // Delivers the collision straight to both components, without the physics engine, so the
    // contact data is exactly what the test built.
    void Hit(const eng::Collision& c) {
        for (eng::Component* comp : std::vector<eng::Component*>{car, Damage()}) comp->OnCollision(c);
    }
};

TEST_F(DamageTest, DentsStayWithinTheirRadiusAndCapAndRestoreExactly) {
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    RunFrames(2);
    ASSERT_NE(Damage(), nullptr);
    // This has to be a copy: the reference taken after the dent reads the live mesh, and the two
    // are compared vertex by vertex.
    const std::vector<eng::Vec3> original = Body()->mesh->positions;
    const eng::Vec3 at = FrontCorner();
    Damage()->DentAt(at, 500.0f);  // violent: the cap holds
    const auto& now = Body()->mesh->positions;
    float largest = 0.0f;
    int moved = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        const float d = eng::Magnitude(now[i] - original[i]);
        largest = std::max(largest, d);
        moved += d > 0.0f;
        const float from = eng::Magnitude(Body()->transform().TransformPoint(original[i]) - at);
        // Distance is measured in world space from the vertex's old place, so a vertex on the edge
        // of the radius already counts as outside.
        if (from >= Damage()->deformRadius) {
            EXPECT_EQ(d, 0.0f) << i;
        }
        // Every move is toward the contact point.
        if (d > 0.0f) {
            EXPECT_LT(eng::Magnitude(Body()->transform().TransformPoint(now[i]) - at), from);
        }
    }
    EXPECT_GT(moved, 0);
    EXPECT_LE(largest, Damage()->maxDeform + 1e-6f);
    EXPECT_NEAR(Damage()->LargestDent(), largest, 1e-6f);

    // Twenty milder hits walk along x from 0 to 0.95 m past the first point. Dents add up, so the
    // deepest one must grow beyond what the single violent hit left.
    for (int k = 0; k < 20; ++k) Damage()->DentAt(at + eng::Vec3(0.05f * k, 0.0f, 0.0f), 30.0f);
    EXPECT_GT(Damage()->LargestDent(), largest);
    // The key has to be down while a frame runs for the restore to happen. The vertices are then
    // compared for exact equality, so not even a rounding remainder may stay.
    engine->Module<eng::Input>().SetKey("tab", true);
    RunFrames(1);
    engine->Module<eng::Input>().SetKey("tab", false);
    EXPECT_EQ(Body()->mesh->positions, original);
    EXPECT_EQ(Damage()->LargestDent(), 0.0f);
}

TEST_F(DamageTest, EachCarDentsItsOwnCopy) {
    auto* first = SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    RunFrames(1);
    const std::vector<eng::Vec3> untouched = Body()->mesh->positions;
    // Holds on to the first car's mesh, because Body() will return the second car's after the next
    // spawn.
    const eng::MeshPtr firstMesh = Body()->mesh;
    SpawnCar(DefaultSpec(), STRAIGHT_START + eng::Vec3(10.0f, 0.0f, 0.0f), STRAIGHT_HEADING);
    RunFrames(1);
    EXPECT_NE(Body()->mesh, firstMesh);
    Damage()->DentAt(FrontCorner(), 40.0f);
    EXPECT_GT(Damage()->LargestDent(), 0.0f);
    EXPECT_EQ(firstMesh->positions, untouched);
    EXPECT_EQ(first->GetComponent<DamageSystem>()->LargestDent(), 0.0f);
}

// Covers a NaN and a zero strength, a NaN position, an infinite speed and a collision without
// contacts. NaN is unequal even to itself, so the final comparison also fails if a single vertex
// has become NaN.
TEST_F(DamageTest, BrokenOrEmptyImpactsDentNothing) {
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    RunFrames(1);
    const std::vector<eng::Vec3> original = Body()->mesh->positions;
    Damage()->DentAt(FrontCorner(), NAN);
    Damage()->DentAt(FrontCorner(), 0.0f);
    Damage()->DentAt(eng::Vec3(NAN, 0.0f, 0.0f), 10.0f);
    Hit(Knock(FrontCorner(), eng::Vec3(1, 0, 0), INFINITY));
    eng::Collision none;
    none.relativeVelocity = eng::Vec3(20.0f, 0.0f, 0.0f);
    Hit(none);  // no contact points
    EXPECT_EQ(Body()->mesh->positions, original);
}

TEST_F(DamageTest, TwoKnocksInAFifthOfASecondSoundOnceButDentTwice) {
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    RunSeconds(0.5f);
    // A sideways normal makes this a crash; the same knock with the car's up vector counts as a
    // landing further down.
    const eng::Vec3 side = car->transform().right();
    Hit(Knock(FrontCorner(), side, 10.0f));
    const float once = Damage()->LargestDent();
    Hit(Knock(FrontCorner(), side, 10.0f));
    RunFrames(1);
    EXPECT_EQ(CrashShots(), 1);
    EXPECT_GT(Damage()->LargestDent(), once);
    // A knock at 10 gives half volume, and the one at 40 below reaches full volume.
    EXPECT_NEAR(car->crashSound->volume, 0.5f, 1e-5f);
    // The sparks burst at the contact point and are gone two seconds later.
    eng::Ref<eng::SceneObject> sparks(engine->Find("Crash Sparks(Clone)"));
    ASSERT_TRUE(sparks);
    EXPECT_LT(eng::Magnitude(sparks->transform().position() - FrontCorner()), 0.05f);
    // Waits longer than the fifth of a second during which a further knock stays silent, so the
    // next one is heard.
    RunSeconds(0.3f);
    Hit(Knock(FrontCorner(), side, 40.0f));
    RunSeconds(2.0f);
    // The reference follows the first burst only and turns false once that object is destroyed.
    // The second knock does not affect this check.
    EXPECT_FALSE(sparks);
    RunFrames(1);
    EXPECT_EQ(CrashShots(), 2);
    EXPECT_FLOAT_EQ(car->crashSound->volume, 1.0f);
    // A landing: the ground pushes up through the car. No crash, but the dent still happens.
    RunSeconds(0.3f);
    const float before = Damage()->LargestDent();
    Hit(Knock(FrontCorner(), car->transform().up(), 40.0f));
    RunFrames(1);
    EXPECT_EQ(CrashShots(), 2);
    EXPECT_GT(Damage()->LargestDent(), before);
}

// The wall's near face is 11.5 m ahead of the car's origin. At 15 m/s that takes under 0.8 s, so
// 1.5 s is enough for a real impact through the physics engine. One drive may cause several crash
// sounds, hence the lower bound.
TEST_F(DamageTest, DrivingIntoAWallSoundsThrowsSparksAndDents) {
    SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
    RunSeconds(0.5f);
    engine->BeginBatch();
    eng::SceneObject* wall = engine->CreateObject("Wall");
    wall->transform().SetPositionAndRotation(
        car->transform().position() + car->transform().forward() * 12.0f + eng::Vec3(0.0f, 1.0f, 0.0f),
        car->transform().rotation());
    wall->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(8.0f, 2.0f, 1.0f));
    engine->EndBatch();
    CarTestBed::Body()->SetVelocity(car->transform().forward() * 15.0f);
    RunSeconds(1.5f);
    EXPECT_GE(CrashShots(), 1);
    EXPECT_GT(Damage()->LargestDent(), 0.001f);
}

}  // namespace
