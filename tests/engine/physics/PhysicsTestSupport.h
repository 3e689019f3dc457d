/*
 * Gives the physics tests a ready engine with ground, a configurable four-wheeled car and a
 * fixed-step clock. A test class inherits PhysicsTest for the engine, may call MakeCar to build a
 * car from a CarSetup, then drives it through the TestCar helpers and advances time with Simulate.
 * Suspension values are derived from the mass and a natural frequency, so a heavier car keeps the
 * same ride behaviour.
 */
#pragma once
#include <array>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/TestGround.h"

namespace physics_test {

using namespace eng;

// A box car on four wheels: front pair first, the left wheel first in each pair.
struct CarSetup {
    float mass = 1500.0f;
    Vec3 boxSize{1.8f, 0.6f, 4.2f};
    Vec3 centerOfMass{0.0f};
    // While this is false, centerOfMass is ignored and the body keeps the one it has by default.
    bool customCenterOfMass = false;
    float halfTrack = 0.8f;
    float frontZ = 1.3f, rearZ = -1.3f;
    float wheelY = -0.1f;  // anchors relative to the body object
    float radius = 0.35f;
    float travel = 0.25f;
    float naturalFrequency = 10.0f;  // rad/s, with an even mass share
    float dampingRatio = 0.3f;
    // Fraction of the travel used at rest. With the defaults the body rests at 0.35 + 0.5 * 0.25 +
    // 0.1 = 0.575 m, which is what RestHeight returns.
    float target = 0.5f;
    float stiffness = 1.0f;  // of both friction curves
};

// The pointers refer to objects in the engine and are valid only while those exist. The setup is
// kept as a copy for RestHeight.
struct TestCar {
    SceneObject* root = nullptr;
    RigidBody* body = nullptr;
    std::array<PhysicsWheel*, 4> wheels{};
    CarSetup setup;

    // Height of the body object above flat ground at rest with every wheel at its target.
    float RestHeight() const { return setup.radius + (1.0f - setup.target) * setup.travel - setup.wheelY; }
    void SetBrake(float torque) const {
        for (auto* w : wheels) w->brakeTorque = torque;
    }
    // Sets all four wheels on every call: with rearOnly the front pair is put back to zero, so an
    // earlier four-wheel torque does not linger.
    void SetMotor(float torque, bool rearOnly = true) const {
        for (int i = 0; i < 4; ++i) wheels[i]->motorTorque = (!rearOnly || i >= 2) ? torque : 0.0f;
    }
    void SetSteer(float degrees) const {
        wheels[0]->steerAngle = degrees;
        wheels[1]->steerAngle = degrees;
    }
    // Signed, so it turns negative when the car rolls backwards.
    float ForwardSpeed() const { return glm::dot(body->velocity(), root->transform().forward()); }
};

inline TestCar MakeCar(Engine& engine, const Vec3& position, const Quat& rotation = Quat(1, 0, 0, 0),
                       const CarSetup& setup = {}) {
    TestCar car;
    car.setup = setup;
    engine.BeginBatch();
    car.root = engine.CreateObject("Car");
    car.root->transform().SetPositionAndRotation(position, rotation);
    car.body = car.root->AddComponent<RigidBody>();
    car.body->SetMass(setup.mass);
    car.body->angularDrag = 0.0f;
    if (setup.customCenterOfMass) car.body->SetCenterOfMass(setup.centerOfMass);
    car.root->AddComponent<BoxCollider>()->SetSize(setup.boxSize);
    // The order must match the names and the wheel indices, because SetSteer takes 0 and 1 as the
    // front pair and SetMotor takes 2 and up as the rear.
    const Vec3 corners[4] = {{-setup.halfTrack, setup.wheelY, setup.frontZ},
                             {setup.halfTrack, setup.wheelY, setup.frontZ},
                             {-setup.halfTrack, setup.wheelY, setup.rearZ},
                             {setup.halfTrack, setup.wheelY, setup.rearZ}};
    const char* names[4] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
    float share = setup.mass / 4.0f;
    // Stiffness is frequency squared times the mass on one wheel: 100 * 375 = 37500 by default.
    // The damper then comes to 2 * 0.3 * sqrt(37500 * 375) = 2250.
    float spring = setup.naturalFrequency * setup.naturalFrequency * share;
    for (int i = 0; i < 4; ++i) {
        SceneObject* w = engine.CreateObject(names[i], car.root);
        w->transform().SetLocalPosition(corners[i]);
        auto* wheel = w->AddComponent<PhysicsWheel>();
        wheel->radius = setup.radius;
        wheel->suspensionDistance = setup.travel;
        wheel->suspensionSpring = {spring, 2.0f * setup.dampingRatio * std::sqrt(spring * share),
                                   setup.target};
        wheel->forwardFriction = {0.4f, 1.0f, 0.8f, 0.75f, setup.stiffness};
        wheel->sidewaysFriction = {0.25f, 1.0f, 0.5f, 0.75f, setup.stiffness};
        car.wheels[static_cast<size_t>(i)] = wheel;
    }
    engine.EndBatch();
    return car;
}

inline void Simulate(Engine& engine, float seconds) {
    // Rounds to the nearest step, since a float division can land just under a whole number and
    // cutting it off would lose a step.
    int steps = static_cast<int>(std::lround(seconds / 0.02f));
    for (int i = 0; i < steps; ++i) engine.Frame(0.02f);
}

// A quiet engine with the test ground built.
class PhysicsTest {
  public:
    // The engine member is already built when this body runs. Echo goes off first so that building
    // the ground is quiet too.
    PhysicsTest() {
        Log::SetEcho(false);
        TestGround::Build(engine);
    }
    // Echo is a global switch, so it is turned back on for tests that do not use this fixture. The
    // engine itself is destroyed after this line, with echo on.
    ~PhysicsTest() { Log::SetEcho(true); }
    PhysicsWorld& world() { return engine.Module<PhysicsWorld>(); }
    Engine engine;
};

}  // namespace physics_test
