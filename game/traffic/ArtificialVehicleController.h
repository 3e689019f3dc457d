#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/PhysicsWheel.h"

namespace eng {
class AudioSource;
class RigidBody;
class SceneObject;
}  // namespace eng

namespace game {

class MainManager;

// A computer-driven car with its own light physics set-up (four physics wheels, a plain
// engine and brakes, stabilisers and anti-roll bars), apart from the player's car model. In
// chase mode (the default) it drives at one of the three target points that go with the
// player's car, so a group of these escorts or pursues the player; a police car never lets up.
// In waypoint mode it drives round a loop of road points. A car that stays slow for too long
// while it wants to drive, or falls out of the world, is put back beside its target.
class ArtificialVehicleController : public eng::Component {
  public:
    // Front pair (steered) first, then the rear pair (driven).
    std::vector<eng::Ref<eng::PhysicsWheel>> wheelColliders;
    std::vector<eng::Ref<eng::SceneObject>> wheelTransforms;  // the visible wheels, same order
    std::vector<eng::WheelHit> wheelHits;                     // last contact of each wheel
    std::vector<bool> wheelHitsAny;                           // touched ground in the last frame
    float steerAngle = 15.0f;                                 // degrees, present lock
    float highSpeedSteerAngle = 5.0f;                         // degrees
    float highSpeedSteerAngleAtSpeed = 100.0f;                // speedMph at which the lock is reached
    float antiRoll = 10000.0f;                                // N per unit of travel difference
    float engineTorque = 1430.0f;                             // N·m on each rear wheel
    float maxSpeed = 110.0f;                                  // speedMph; no drive at or above it
    float brakeTorque = 600.0f;                               // N·m
    eng::Ref<eng::SceneObject> nightLights, brakeLights;
    eng::Ref<eng::SceneObject> centerOfMass;
    eng::Ref<eng::AudioSource> engineSound;
    eng::Ref<MainManager> mainManager;
    bool isMoving = false;
    bool isPolice = false;  // chases without keeping a distance
    bool isNightLight = false;
    float naturalFrequency = 35000.0f;  // used as the spring, N/m
    float dampingRatio = 3500.0f;       // used as the damper, N·s/m
    float forceShift = 0.25f;           // m the force point is lowered by
    float stability = 0.25f;            // airborne stabiliser strength
    float steerHelper = 0.75f;          // grip aid, 0..1
    std::vector<eng::Ref<eng::SceneObject>> pathPoints{eng::Ref<eng::SceneObject>()};
    bool left = false, right = false;  // which target point; neither is the middle one
    bool followVehicle = true;         // chase mode; false drives the waypoints
    eng::Ref<eng::SceneObject> pathVehicleLeft, pathVehicleRight, pathVehicleMiddle;
    int currentPathIndex = 0;
    eng::Ref<eng::RigidBody> carRigidbody;
    float speedMph = 0.0f;           // 2 x the body's speed in m/s
    float randomRange = 0.0f;        // m of side offset when put back, 5..15
    float horizontal = 0.0f;         // steering command, -1..1
    float vertical = 0.0f;           // throttle command, 0 or 1
    float currentSteerAngle = 0.0f;  // degrees, the low-speed lock
    float rotation = 0.0f;           // degrees of wheel-model spin, within (-360, 360)
    float timer = 5.0f;              // seconds of slowness left before the car is put back
    eng::Ref<eng::SceneObject> targetTransform;
    eng::Vec3 steerVector{0.0f};  // target in the car's own axes
    float m_OldRotation = 0.0f;   // yaw at the previous step, degrees
    float oneOver360 = 0.5f;      // from wheel rpm to model spin
    float engineTorqueTimesVertical = 0.0f;

    static constexpr float WAIT_DISTANCE = 15.0f;         // m: a non-police chaser waits this close
    static constexpr float WAYPOINT_REACHED_SQ = 400.0f;  // m^2
    static constexpr float SLOW_SPEED = 5.0f;             // speedMph
    static constexpr float STUCK_SECONDS = 5.0f;
    static constexpr float FALLEN_HEIGHT = -300.0f;  // m, local height of a car out of the world
    // How often the car was put back since it started (tests and telemetry).
    int resets() const { return resets_; }

    void OnStart() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnDisable() override;

  private:
    void FindTargets();
    bool HasTargets() const;
    void Steer();
    void Wheels(float dt);
    void EngineAndBrakes();
    void Suspension();
    void AntiRoll();
    void Unstick(float dt);
    std::vector<float> travel_;  // last anti-roll travel of each wheel, 0..1
    eng::Mat4 toLocal_{1.0f};    // world to the car's frame, as of the running step
    int resets_ = 0;
};

}  // namespace game
