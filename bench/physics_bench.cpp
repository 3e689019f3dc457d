// Cost of our physics wheel against Bullet's raycast vehicle: the same N cars (box chassis,
// four wheels, the same suspension and grip) driven the same way on the same ground with the
// same 0.02 s step, once through the engine's physics world and once as raycast vehicles in a
// bare Bullet world. Prints the wall time per car per step of each and their ratio.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/TestGround.h"

namespace {

using namespace eng;
using Clock = std::chrono::steady_clock;

constexpr float STEP = 0.02f;
// At 0.02 s a step this is 2 s of simulated driving before timing starts, so the settling on the
// springs and the pull away from standstill stay out of the figures.
constexpr int WARM_UP_STEPS = 100;
constexpr int MEASURED_STEPS = 400;
constexpr int ROUNDS = 5;

// The car both ways.
constexpr float MASS = 1500.0f;
const Vec3 BOX{1.8f, 0.6f, 4.2f};
constexpr float HALF_TRACK = 0.8f, AXLE_Z = 1.3f, WHEEL_Y = -0.1f;
constexpr float RADIUS = 0.35f, TRAVEL = 0.25f, TARGET = 0.5f;
constexpr float SPRING = 37500.0f;  // N/m per wheel: 10 rad/s with a quarter of the mass
// Critical damping for a quarter of the mass is 2 * sqrt(37500 * 375) = 7500 N·s/m, and half of
// that is 3750.
constexpr float DAMPER = 3750.0f;   // N·s/m, half of critical
constexpr float GRIP = 1.0f;
constexpr float DRIVE_TORQUE = 300.0f;  // N·m on each rear wheel

// Every car circles on its own patch of open asphalt (about 8.5 m radius) and holds 6 m/s, so
// the fleet never meets a wall or another car however long the run.
constexpr float STEER_DEGREES = 17.0f;
constexpr float CRUISE_SPEED = 6.0f;  // m/s
// An on-off governor used by both fleets, so their driving differs only through the speed each one
// reports. Below 6 m/s, reversing included, it gives the full 300 N·m; at exactly 6 m/s or above
// it gives nothing, and the car coasts, since neither fleet applies a brake.
float DriveTorque(float forwardSpeed) {
    return forwardSpeed < CRUISE_SPEED ? DRIVE_TORQUE : 0.0f;
}

// Five cars to a row, 24 m apart in x, with rows 18.5 m apart in z. Car 7 is in row 1, column 2,
// at (114, 0, -157.5). The row spacing only just exceeds the 17 m circle each car drives, so a
// wider circle needs wider slots.
Vec3 Slot(int i) {
    int row = i / 5, column = i % 5;
    return Vec3(66.0f + 24.0f * static_cast<float>(column), 0.0f, -176.0f + 18.5f * static_cast<float>(row));
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Ours --------------------------------------------------------------------------------------------

struct Driver : Component {
    std::vector<PhysicsWheel*> wheels;
    RigidBody* body = nullptr;
    // Takes the speed along the car's nose, so sideways sliding does not count towards the cruise
    // speed. The indices rely on the order in which OurFleet fills the wheels: 0 and 1 are the
    // front pair, which steers, 2 and 3 the rear pair, which drives. All four wheels and the body
    // must be set before the first step.
    void OnPhysicsStep() override {
        float torque = DriveTorque(glm::dot(body->velocity(), transform().forward()));
        wheels[0]->steerAngle = STEER_DEGREES;
        wheels[1]->steerAngle = STEER_DEGREES;
        wheels[2]->motorTorque = torque;
        wheels[3]->motorTorque = torque;
    }
};

struct OurFleet {
    explicit OurFleet(int n) {
        TestGround::Build(engine);
        engine.BeginBatch();
        for (int i = 0; i < n; ++i) {
            SceneObject* car = engine.CreateObject("Car");
            // Height of the body's origin with the springs at their target: 0.35 + 0.5 * 0.25 +
            // 0.1 = 0.575 m. Starting there avoids a drop onto the suspension.
            float rest = RADIUS + (1.0f - TARGET) * TRAVEL - WHEEL_Y;
            car->transform().SetPosition(Slot(i) + Vec3(0.0f, rest, 0.0f));
            auto* body = car->AddComponent<RigidBody>();
            body->SetMass(MASS);
            body->angularDrag = 0.0f;
            car->AddComponent<BoxCollider>()->SetSize(BOX);
            auto* driver = car->AddComponent<Driver>();
            driver->body = body;
            const Vec3 corners[4] = {{-HALF_TRACK, WHEEL_Y, AXLE_Z},
                                     {HALF_TRACK, WHEEL_Y, AXLE_Z},
                                     {-HALF_TRACK, WHEEL_Y, -AXLE_Z},
                                     {HALF_TRACK, WHEEL_Y, -AXLE_Z}};
            // Front pair first, then rear; Driver picks the steered and driven wheels by this
            // order.
            for (const Vec3& c : corners) {
                SceneObject* w = engine.CreateObject("Wheel", car);
                w->transform().SetLocalPosition(c);
                auto* wheel = w->AddComponent<PhysicsWheel>();
                wheel->radius = RADIUS;
                wheel->suspensionDistance = TRAVEL;
                wheel->suspensionSpring = {SPRING, DAMPER, TARGET};
                wheel->forwardFriction = {0.4f, 1.0f, 0.8f, 0.75f, GRIP};
                wheel->sidewaysFriction = {0.25f, 1.0f, 0.5f, 0.75f, GRIP};
                wheel->forceAppPointDistance = -WHEEL_Y + RADIUS - 0.25f;
                driver->wheels.push_back(wheel);
            }
            bodies.push_back(body);
        }
        engine.EndBatch();
    }
    void Step() { engine.Frame(STEP); }
    // Averages the length of the whole velocity, slides and vertical motion included, so it can
    // read higher than the forward speed the governor works on.
    float MeanSpeed() const {
        float sum = 0.0f;
        for (RigidBody* b : bodies) sum += glm::length(b->velocity());
        return bodies.empty() ? 0.0f : sum / static_cast<float>(bodies.size());
    }
    // Signed, so cars turning opposite ways would cancel out. A car holding 6 m/s on an 8.5 m
    // radius turns at about 0.7 rad/s, a quick check that a fleet really is circling.
    float MeanYawRate() const {
        float sum = 0.0f;
        for (RigidBody* b : bodies) sum += b->angularVelocity().y;
        return bodies.empty() ? 0.0f : sum / static_cast<float>(bodies.size());
    }
    // Owns the objects of the scene; the pointers in bodies are borrowed from it and are good only
    // as long as it lives.
    Engine engine;
    std::vector<RigidBody*> bodies;
};

// Bullet's raycast vehicle ----------------------------------------------------------------------------

btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

struct BulletFleet {
    explicit BulletFleet(int n) {
        world.setGravity(btVector3(0, -9.81f, 0));
        for (const TestGround::Piece& p : TestGround::Pieces()) {
            // Bullet's box takes half extents, hence the 0.5.
            auto shape = std::make_unique<btBoxShape>(Bt(p.size * 0.5f));
            // Zero mass makes the piece static. With no motion state, the body takes its pose from
            // m_startWorldTransform.
            btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape.get());
            info.m_startWorldTransform = btTransform(
                btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), Bt(p.center));
            auto body = std::make_unique<btRigidBody>(info);
            world.addRigidBody(body.get());
            // Bodies keep only a raw pointer to their shape, so the shape has to be kept for as
            // long as the body. Moving the unique_ptr leaves the shape's address unchanged.
            shapes.push_back(std::move(shape));
            ground.push_back(std::move(body));
        }
        // One shape serves every chassis, so the inertia is worked out once as well.
        chassisShape = std::make_unique<btBoxShape>(Bt(BOX * 0.5f));
        btVector3 inertia;
        chassisShape->calculateLocalInertia(MASS, inertia);
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);

        // Its spring and damper are per kilogram of chassis; its rest length is the spring's
        // unloaded length, so the car sits where ours does.
        btRaycastVehicle::btVehicleTuning tuning;
        // 37500 / 1500 = 25. Bullet multiplies the suspension force by the chassis mass again,
        // which gives back the same N/m per wheel.
        tuning.m_suspensionStiffness = SPRING / MASS;
        tuning.m_suspensionDamping = DAMPER / MASS;
        // Bullet damps compression and rebound separately; equal values make them act as the
        // single damper of our wheel.
        tuning.m_suspensionCompression = DAMPER / MASS;
        tuning.m_maxSuspensionTravelCm = TRAVEL * 100.0f;
        // Bullet limits a tyre's force to this factor times the wheel's load, so 1 means grip up
        // to the load itself.
        tuning.m_frictionSlip = GRIP;
        // Far above the static load of about 3679 N per wheel, so the limit does not shape the
        // ride.
        tuning.m_maxSuspensionForce = 1e6f;
        // The weight on one wheel squeezes the spring by 1500 * 9.81 / 4 / 37500 = 0.098 m. Added
        // to the 0.125 m wanted under load, that gives an unloaded length of 0.223 m.
        float restLength = (1.0f - TARGET) * TRAVEL + MASS * 9.81f / 4.0f / SPRING;
        float rest = RADIUS + (1.0f - TARGET) * TRAVEL - WHEEL_Y;

        for (int i = 0; i < n; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(MASS, nullptr, chassisShape.get(), inertia);
            info.m_startWorldTransform =
                btTransform(btQuaternion::getIdentity(), Bt(Slot(i) + Vec3(0.0f, rest, 0.0f)));
            auto chassis = std::make_unique<btRigidBody>(info);
            // A sleeping chassis would drop out of the simulation and make the steps look cheaper
            // than they are.
            chassis->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(chassis.get());
            auto vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
            // Right is x, up is y and forward is z, matching the corners below, where the front
            // axle has positive z.
            vehicle->setCoordinateSystem(0, 1, 2);
            const Vec3 corners[4] = {{-HALF_TRACK, WHEEL_Y, AXLE_Z},
                                     {HALF_TRACK, WHEEL_Y, AXLE_Z},
                                     {-HALF_TRACK, WHEEL_Y, -AXLE_Z},
                                     {HALF_TRACK, WHEEL_Y, -AXLE_Z}};
            for (int k = 0; k < 4; ++k) {
                // The reference points into the vehicle's own wheel array, which may move when the
                // next wheel is added, so it is used only within this pass.
                btWheelInfo& wheel =
                    vehicle->addWheel(Bt(corners[k]), btVector3(0, -1, 0), btVector3(-1, 0, 0), restLength,
                                      RADIUS, tuning, k < 2);
                // Scales the height at which side forces act on the chassis; below 1 they roll the
                // car less.
                wheel.m_rollInfluence = 0.3f;
            }
            world.addAction(vehicle.get());
            chassis_.push_back(std::move(chassis));
            vehicles.push_back(std::move(vehicle));
        }
    }
    // The world holds raw pointers and, being declared before the vectors, is destroyed after
    // them. Everything is therefore taken out first, the vehicles before the chassis they act on.
    ~BulletFleet() {
        for (auto& v : vehicles) world.removeAction(v.get());
        for (auto& c : chassis_) world.removeRigidBody(c.get());
        for (auto& g : ground) world.removeRigidBody(g.get());
    }
    void Step() {
        float steer = STEER_DEGREES * math::DEG2RAD;
        for (auto& v : vehicles) {
            // Bullet takes a force at the tyre instead of a torque: 300 / 0.35 is about 857 N per
            // rear wheel. The speed is the one stored by the previous step, in km/h, negative when
            // the car moves backwards.
            float force = DriveTorque(v->getCurrentSpeedKmHour() / 3.6f) / RADIUS;
            v->setSteeringValue(steer, 0);
            v->setSteeringValue(steer, 1);
            v->applyEngineForce(force, 2);
            v->applyEngineForce(force, 3);
        }
        // With zero substeps allowed, Bullet advances by the whole 0.02 s in a single step, with
        // no accumulator or interpolation, so each call does one step's work.
        world.stepSimulation(STEP, 0, STEP);
    }
    float MeanSpeed() const {
        float sum = 0.0f;
        for (auto& c : chassis_) sum += c->getLinearVelocity().length();
        return chassis_.empty() ? 0.0f : sum / static_cast<float>(chassis_.size());
    }
    float MeanYawRate() const {
        float sum = 0.0f;
        for (auto& c : chassis_) sum += c->getAngularVelocity().y();
        return chassis_.empty() ? 0.0f : sum / static_cast<float>(chassis_.size());
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Declared after the four objects it is given pointers to, so that they exist before it and
    // outlive it.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> ground;
    std::unique_ptr<btBoxShape> chassisShape;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::vector<std::unique_ptr<btRigidBody>> chassis_;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
};

// Wall time per step of the fleet, seconds (the best of the rounds, which is the least disturbed
// by other work on the machine).
template <class Fleet>
double TimeStep(Fleet& fleet) {
    // The fleet is not reset between calls, so each round carries on from where the last one left
    // the cars.
    auto start = Clock::now();
    for (int i = 0; i < MEASURED_STEPS; ++i) fleet.Step();
    return Seconds(Clock::now() - start) / MEASURED_STEPS;
}

}  // namespace

int main() {
    Log::SetEcho(false);
    std::printf("Physics wheel vs btRaycastVehicle, %d steps of %.2f s, best of %d rounds\n", MEASURED_STEPS,
                STEP, ROUNDS);
    std::printf("%6s  %16s  %18s  %6s  %20s  %22s\n", "cars", "ours us/car-step", "bullet us/car-step",
                "ratio", "speed m/s ours/bt", "yaw rate rad/s ours/bt");
    for (int n : {1, 13, 50, 100}) {
        OurFleet ours(n);
        BulletFleet theirs(n);
        for (int i = 0; i < WARM_UP_STEPS; ++i) {
            ours.Step();
            theirs.Step();
        }
        // Starting values larger than any real timing, so the first round replaces them.
        double bestOurs = 1e9, bestTheirs = 1e9;
        // Interleaved rounds so both see the same machine load.
        for (int r = 0; r < ROUNDS; ++r) {
            bestOurs = std::min(bestOurs, TimeStep(ours));
            bestTheirs = std::min(bestTheirs, TimeStep(theirs));
        }
        // Seconds per fleet step become microseconds per car: 0.0005 s for 50 cars is 10 us. A
        // ratio above 1 means our wheel costs more than Bullet's.
        double perCarOurs = bestOurs / n * 1e6, perCarTheirs = bestTheirs / n * 1e6;
        std::printf("%6d  %16.2f  %18.2f  %6.2f  %9.2f / %-8.2f  %10.2f / %-8.2f\n", n, perCarOurs,
                    perCarTheirs, perCarOurs / perCarTheirs, ours.MeanSpeed(), theirs.MeanSpeed(),
                    ours.MeanYawRate(), theirs.MeanYawRate());
    }
    return 0;
}
