/*
 * Drives chasing and ambient cars over a flat test ground in frames of 1/60 s and checks how they
 * follow, brake, steer, recover and give way. The fixture builds the ground, the driving manager
 * and the car templates; a test adds the player's car when it wants one, and with it the three
 * tagged points that chasers aim for. Ambient cars get their path points directly and react to
 * what is ahead of them, one kind by a ray and the other by a zone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "content/TrafficCars.h"
#include "engine/core/Engine.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/TestGround.h"
#include "engine/store/Store.h"
#include "game/driving/MainManager.h"
#include "game/traffic/AmbientCars.h"
#include "game/traffic/ArtificialVehicleController.h"

namespace {

constexpr float DT = 1.0f / 60.0f;

// The flat test ground, a driving-scene manager and, on demand, a stand-in for the player's
// car: a static box named like the car's collision part, carrying the three target points.
class TrafficCars : public ::testing::Test {
  protected:
    // The walker test calls this again in the middle of its loop, so it must build a complete
    // world by itself. Assigning the new engine destroys the previous one, and manager is then
    // pointed at the new object.
    void SetUp() override {
        engine = std::make_unique<eng::Engine>();
        engine->SetStore(eng::Store::Open(":memory:"));
        engine->BeginBatch();
        eng::TestGround::Build(*engine);
        eng::SceneObject* m = engine->CreateObject("Manager");
        m->SetTag("Manager");
        manager = m->AddComponent<game::MainManager>();
        engine->EndBatch();
        content::RegisterTrafficTemplates(*engine);
    }
    void TearDown() override { engine.reset(); }

    eng::SceneObject* Player(const eng::Vec3& at) {
        eng::SceneObject* car = engine->CreateObject("Player Car");
        car->SetTag("Player");
        car->transform().SetPosition(at);
        eng::SceneObject* box = engine->CreateObject("Collision Box", car);
        box->AddComponent<eng::BoxCollider>()->SetSize({1.8f, 1.4f, 4.2f});
        // The box is 1.4 high, so raising its centre by 0.7 puts its underside level with the
        // car's origin.
        box->transform().SetLocalPosition({0.0f, 0.7f, 0.0f});
        const char* tags[3] = {"pathVehicleLeft", "pathVehicleMiddle", "pathVehicleRight"};
        for (int i = 0; i < 3; ++i) {
            eng::SceneObject* p = engine->CreateObject(tags[i], car);
            p->SetTag(tags[i]);
            // Gives x offsets of -5, 0 and 5, with all three points 8 m behind the car.
            p->transform().SetLocalPosition({static_cast<float>(i - 1) * 5.0f, 0.0f, -8.0f});
        }
        manager->spawnedVehicle = car;
        return car;
    }
    game::ArtificialVehicleController* PathCar(const eng::Vec3& at, bool police = false) {
        eng::SceneObject* o =
            engine->Instantiate(police ? content::POLICE_CAR_TEMPLATE : content::TRAFFIC_CAR_TEMPLATE);
        o->transform().SetPosition(at);
        auto* c = o->GetComponent<game::ArtificialVehicleController>();
        // The manager and the moving flag are set here, before the next frame, so the car's first
        // update already finds them.
        c->mainManager = manager;
        c->isMoving = true;
        return c;
    }
    void Run(float seconds) {
        // Rounds to whole frames: 0.5 s is 30 frames and 0.1 s is 6.
        for (int i = 0; i < static_cast<int>(seconds / DT + 0.5f); ++i) engine->Frame(DT);
    }
    float Brake(game::ArtificialVehicleController* c, size_t i) {
        return c->wheelColliders[i].Get()->brakeTorque;
    }

    std::unique_ptr<eng::Engine> engine;
    game::MainManager* manager = nullptr;
};

}  // namespace

TEST_F(TrafficCars, AChaserThatStartedBeforeThePlayersCarFindsItsTargetOnceTheCarExists) {
    game::ArtificialVehicleController* c = PathCar({0.0f, 0.3f, -60.0f});
    // The car runs for 30 frames with nothing to chase, so a search made only once at the start
    // would already have failed for good.
    Run(0.5f);
    EXPECT_FALSE(c->pathVehicleMiddle);
    EXPECT_EQ(c->vertical, 0.0f);
    Player({0.0f, 0.0f, 0.0f});
    Run(3.0f);
    EXPECT_TRUE(c->pathVehicleMiddle && c->pathVehicleLeft && c->pathVehicleRight);
    // The car started at z = -60 and its target lies at z = -8, so a growing z means that it is
    // closing in.
    EXPECT_GT(c->transform().position().z, -55.0f) << "it drives toward its target";
}

TEST_F(TrafficCars, AnOrdinaryChaserWaitsNearItsTargetWithTheBrakesOnWhileThePoliceKeepGoing) {
    Player({0.0f, 0.0f, 0.0f});
    // 14 m short of the middle target point (8 m behind the player's car).
    game::ArtificialVehicleController* calm = PathCar({0.0f, 0.3f, -22.0f});
    game::ArtificialVehicleController* police = PathCar({30.0f, 0.3f, -22.0f}, true);
    police->left = police->right = false;
    // Six frames are enough for the control code to act but too few for the car to leave its
    // starting place by much.
    Run(0.1f);
    EXPECT_EQ(calm->vertical, 0.0f);
    // Wheels 0 and 2 brake with the full torque, wheels 1 and 3 with half of it, so the pairs are
    // checked apart.
    EXPECT_FLOAT_EQ(Brake(calm, 0), calm->brakeTorque);
    EXPECT_FLOAT_EQ(Brake(calm, 2), calm->brakeTorque);
    EXPECT_FLOAT_EQ(Brake(calm, 1), calm->brakeTorque * 0.5f);
    EXPECT_FLOAT_EQ(Brake(calm, 3), calm->brakeTorque * 0.5f);
    EXPECT_TRUE(calm->brakeLights.Get()->IsActiveSelf());
    EXPECT_EQ(police->vertical, 1.0f) << "the police never let up";
    EXPECT_FLOAT_EQ(Brake(police, 0), 0.0f);
    EXPECT_FALSE(police->brakeLights.Get()->IsActiveSelf());
}

TEST_F(TrafficCars, SteeringAtTheTargetItselfIsStraightAndNoDriveAtTopSpeed) {
    eng::SceneObject* player = Player({0.0f, 0.0f, 0.0f});
    game::ArtificialVehicleController* c = PathCar({0.0f, 0.3f, -30.0f});
    // These frames let the car find its target points; pathVehicleMiddle is read straight
    // afterwards.
    Run(0.1f);
    // The car's own origin on its target: no direction to steer to, and nothing turns to NaN.
    c->transform().SetPosition(c->pathVehicleMiddle.Get()->transform().position());
    // The step is called directly, so no whole frame can move the car off the point before the
    // checks.
    c->OnPhysicsStep();
    EXPECT_EQ(c->horizontal, 0.0f);
    EXPECT_EQ(c->wheelColliders[0].Get()->steerAngle, 0.0f);
    // At or above maxSpeed the engine gives nothing.
    c->transform().SetPosition({0.0f, 0.3f, -80.0f});
    // 56 m/s is about 125 mph. The car now stands 72 m from its target, well beyond the 14 m at
    // which a chaser waits, so a missing drive comes from the speed and not from waiting.
    c->carRigidbody.Get()->SetVelocity({0.0f, 0.0f, 56.0f});
    c->OnPhysicsStep();
    EXPECT_GE(c->speedMph, c->maxSpeed);
    EXPECT_EQ(c->wheelColliders[2].Get()->motorTorque, 0.0f);
    EXPECT_EQ(c->wheelColliders[3].Get()->motorTorque, 0.0f);
    (void)player;
}

TEST_F(TrafficCars, ACarThatFellOutOfTheWorldIsPutBackBesideItsTarget) {
    Player({0.0f, 0.0f, 0.0f});
    game::ArtificialVehicleController* c = PathCar({0.0f, 0.3f, -40.0f});
    Run(0.2f);
    c->transform().SetPosition({0.0f, -350.0f, -40.0f});
    // A single frame is run, so the car is checked where it was put back, before it can fall or
    // drive away from there.
    engine->Frame(DT);
    const eng::Vec3 target = c->pathVehicleMiddle.Get()->transform().position();
    const eng::Vec3 at = c->transform().position();
    EXPECT_EQ(c->resets(), 1);
    EXPECT_NEAR(at.y, target.y + 2.0f, 0.5f);
    // The offset is random, so it is read back from the car rather than fixed here; the same value
    // is taken off both x and z, and it must lie between 5 and 15.
    EXPECT_NEAR(at.x, target.x - c->randomRange, 0.5f);
    EXPECT_NEAR(at.z, target.z - c->randomRange, 0.5f);
    EXPECT_GE(c->randomRange, 5.0f);
    EXPECT_LE(c->randomRange, 15.0f);
}

TEST_F(TrafficCars, WaypointModeWithoutPointsDoesNothingAndOnePointKeepsTheIndex) {
    game::ArtificialVehicleController* none = PathCar({-30.0f, 0.3f, 0.0f});
    none->followVehicle = false;
    // Cleared so that the list is empty whatever the template supplies; indexing into it would
    // then be an error.
    none->pathPoints.clear();
    game::ArtificialVehicleController* one = PathCar({30.0f, 0.3f, 0.0f});
    one->followVehicle = false;
    eng::SceneObject* point = engine->CreateObject("Point");
    point->transform().SetPosition({30.0f, 0.0f, 10.0f});
    one->pathPoints = {point};
    Run(2.0f);
    EXPECT_EQ(none->vertical, 0.0f);
    EXPECT_NEAR(none->transform().position().x, -30.0f, 0.2f);
    // With a single entry, 0 is the only valid index; stepping on to 1 would point past the end of
    // the list.
    EXPECT_EQ(one->currentPathIndex, 0);
}

TEST_F(TrafficCars, AnAmbientCarStopsForThePlayersCarAheadButNotForAWallAndPicksUpAgain) {
    // The test ground's wall stands across x 40..60 at z = 0.
    auto ambient = [&](float x, float z) {
        eng::SceneObject* o = engine->Instantiate(content::AMBIENT_CAR_TEMPLATE);
        o->transform().SetPosition({x, content::AMBIENT_RIDE_HEIGHT, z});
        auto* c = o->GetComponent<game::IntelligenceCarController>();
        eng::SceneObject* p = engine->CreateObject("Point");
        p->transform().SetPosition({x, 0.0f, 100.0f});
        c->Points = {p};
        // Set to a known value so that the fall to 0 can be checked against the rate of 150 per
        // second: 10 / 150 is about 0.07 s, or four to five frames.
        c->EnginePower = 10.0f;
        return c;
    };
    game::IntelligenceCarController* byCar = ambient(-20.0f, -12.0f);
    game::IntelligenceCarController* byWall = ambient(50.0f, -6.0f);
    // The rear face of this box is at z = -4 - 2.1 = -6.1, about 5.9 m ahead of the first car. The
    // wall is about as far ahead of the second car, so distance does not explain why only one of
    // them stops.
    eng::SceneObject* player = Player({-20.0f, 0.0f, -4.0f});
    Run(0.2f);
    EXPECT_FALSE(byCar->IsMoving);
    EXPECT_EQ(byCar->EnginePower, 0.0f) << "150 per second takes 10 to nothing in a fraction of a second";
    EXPECT_TRUE(byWall->IsMoving);
    player->transform().SetPosition({-200.0f, 0.0f, 150.0f});
    Run(1.0f);
    EXPECT_TRUE(byCar->IsMoving);
    // The power starts again from 0 and gains 5 in one second. The tolerance of 0.3 allows for a
    // start about three frames late.
    EXPECT_NEAR(byCar->EnginePower, 5.0f, 0.3f) << "back up at 5 per second";
}

TEST_F(TrafficCars, AnAmbientVanWaitsWhileThePlayerIsInItsZoneAndGoesWhenAnythingLeaves) {
    eng::SceneObject* o = engine->Instantiate(content::AMBIENT_VAN_TEMPLATE);
    o->transform().SetPosition({-100.0f, content::AMBIENT_RIDE_HEIGHT, 0.0f});
    auto* van = o->GetComponent<game::IntelligenceVehicleController>();
    eng::SceneObject* p = engine->CreateObject("Point");
    p->transform().SetPosition({-100.0f, 0.0f, 200.0f});
    van->pathPoints = {p};
    // A dynamic box of the player's car dropped into the zone ahead of the van.
    eng::SceneObject* car = engine->CreateObject("Player Body");
    car->transform().SetPosition({-100.0f, 1.0f, 6.5f});
    car->AddComponent<eng::RigidBody>()->SetMass(1000.0f);
    // This body has no Player tag and no target points; what it shares with the fixture's car is
    // the name of its collision part.
    eng::SceneObject* box = engine->CreateObject("Collision Box", car);
    box->AddComponent<eng::BoxCollider>()->SetSize({1.6f, 1.0f, 2.0f});
    Run(0.5f);
    EXPECT_FALSE(van->isMoving);
    // Moved far along the road, out of the zone, but still between the van and its path point, so
    // it is the leaving that frees the van and not an empty road.
    car->transform().SetPosition({-100.0f, 1.0f, 80.0f});
    Run(0.3f);
    EXPECT_TRUE(van->isMoving);
}

// The walker as the on-foot scene builds it: a capsule mover on a figure two levels below the
// object "Character". Both kinds of ambient car stop for it, and not for a capsule elsewhere.
TEST_F(TrafficCars, BothAmbientCarsStopForTheWalkerButNotForAnyCapsule) {
    auto walker = [&](const char* rootName, const eng::Vec3& at) {
        eng::SceneObject* root = engine->CreateObject(rootName);
        eng::SceneObject* controller = engine->CreateObject("Third Person Controller", root);
        eng::SceneObject* figure = engine->CreateObject("Third Person Character", controller);
        auto* mover = figure->AddComponent<eng::CharacterMover>();
        mover->height = 1.8f;
        mover->radius = 0.3f;
        // The centre lies at half the height of 1.8, so the foot of the capsule is at the figure's
        // origin.
        mover->center = {0.0f, 0.9f, 0.0f};
        // The figure is moved, not the root, because the figure carries the mover; the name that
        // matters sits two levels above it.
        figure->transform().SetPosition(at);
        return figure;
    };
    struct Case {
        const char* root;
        bool stops;
    };
    // Both cases use the same capsules in the same places, so the name of the root object is the
    // only difference that can decide whether the cars stop.
    for (const Case& c : {Case{"Character", true}, Case{"Bystander", false}}) {
        SCOPED_TRACE(c.root);
        // Starts each case in a new world, so the walkers and cars of the first cannot disturb the
        // second. Pointers taken before this call are no longer valid.
        SetUp();
        eng::SceneObject* car = engine->Instantiate(content::AMBIENT_CAR_TEMPLATE);
        car->transform().SetPosition({-20.0f, content::AMBIENT_RIDE_HEIGHT, -12.0f});
        auto* ray = car->GetComponent<game::IntelligenceCarController>();
        eng::SceneObject* far = engine->CreateObject("Point");
        far->transform().SetPosition({-20.0f, 0.0f, 100.0f});
        ray->Points = {far};
        ray->EnginePower = 10.0f;
        eng::SceneObject* vanObject = engine->Instantiate(content::AMBIENT_VAN_TEMPLATE);
        vanObject->transform().SetPosition({-100.0f, content::AMBIENT_RIDE_HEIGHT, 0.0f});
        auto* van = vanObject->GetComponent<game::IntelligenceVehicleController>();
        eng::SceneObject* ahead = engine->CreateObject("Point");
        ahead->transform().SetPosition({-100.0f, 0.0f, 200.0f});
        van->pathPoints = {ahead};
        // One walker stands 6 m ahead of the first car and the other 5.5 m ahead of the van, so
        // each kind of detection has its own target.
        walker(c.root, {-20.0f, 0.0f, -6.0f});
        walker(c.root, {-100.0f, 0.0f, 5.5f});
        Run(0.5f);
        EXPECT_EQ(ray->IsMoving, !c.stops) << "the look-ahead ray";
        EXPECT_EQ(van->isMoving, !c.stops) << "the van's zone";
    }
}
