#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/FrictionCurve.h"
#include "game/vehicle/TorqueCurve.h"

namespace eng {
class AudioSource;
class PhysicsWheel;
class RigidBody;
class SceneObject;
}  // namespace eng

namespace game {

class MainManager;
class WheelAlignment;
struct HandlingPreset;

// The player's car: control inputs, gearbox, steering, brakes, driver aids, suspension and body
// forces on top of the rigid body and its four physics wheels. With a driving-scene manager in
// the scene it is fully driven; without one (the garage) it only rests on its suspension.
//
// Units: speeds are in the car's speed unit, twice the body's speed in metres per second
// (speed 180 is 90 m/s), except lastVelocity (m/s). Angles in degrees, wheel speeds in rpm,
// torques in newton-metres. Wheel lists: front pair then rear pair, the same side first.
class VehicleController : public eng::Component {
  public:
    enum class DriveType { FrontWheelDrive, RearWheelDrive, FourWheelDrive };
    // Handling presets.
    enum class ControllerType { Simulator, Drift, DriftVaro, Arcade, Fun, Driver, Classic, Default };

    eng::Ref<MainManager> mainManager;
    std::vector<eng::Ref<WheelAlignment>> allWheelColliders;
    std::vector<eng::Ref<WheelAlignment>> rearWheelColliders;
    std::vector<eng::Ref<WheelAlignment>> frontWheelColliders;
    // Working friction curves per wheel, indexed like allWheelColliders.
    std::vector<eng::FrictionCurve> forwardFrictionCurve;
    std::vector<eng::FrictionCurve> sidewaysFrictionCurve;
    bool isGround = true;              // every wheel touches the ground
    std::string wheelTag = "Asphalt";  // after the first frame "Grass", "Untagged" or "None"
    float wheelStiffness = 2.0f;
    float baseDistance = 8.0f;                 // chase camera distance, m
    float steeringAngle = 40.0f;               // current steering limit, degrees
    float steeringLock = 10.0f;                // steering limit at high speed
    float steeringSensitivity = 100.0f;        // speed scale of the steering-limit reduction, > 0
    eng::Ref<eng::SceneObject> steeringWheel;  // the steering-wheel model inside the car
    float steeringAngleStart = 0.0f;           // steering limit at standstill; steeringAngle at creation
    float driftAngle = 0.0f;                   // smoothed rear sideways slip added to the steering
    bool driftingNow = false;
    float minSteerSpeed = 1.0f;       // steering follow rate per second at top speed
    float maxSteerSpeed = 10.0f;      // the same at standstill
    std::vector<float> gearSpeed;     // totalGears + 1 entries
    std::vector<float> gearMinSpeed;  // totalGears + 1 entries
    TorqueCurve gearTorqueCurve;      // torque divisor by gear number
    float engineTorque = 2500.0f;
    float brakeTorque = 4000.0f;  // full brake torque per wheel
    float maxSpeed = 180.0f;
    float maxReverseSpeed = 40.0f;
    float maxAngularVelocity = 1.0f;  // rad/s, the body's spin limit
    float carSpeed = 0.0f;
    float wheelSpeed = 0.0f;    // rim speed of the driven wheels times gearShiftRate
    float antiRoll = 10000.0f;  // anti-roll bar stiffness, N per unit of travel difference
    DriveType driveType = DriveType::RearWheelDrive;
    ControllerType controllerType = ControllerType::Simulator;
    ControllerType prevControllerType = ControllerType::Simulator;
    bool setControllerType = false;  // the preset of controllerType has been applied
    bool automaticGear = true;
    int currentGear = 0;  // 0 .. totalGears - 1
    int totalGears = 6;   // at least 1
    float gearShiftRate = 1.75f;
    bool reverseGear = false;  // set by the gear lever; braking while reversing then does nothing
    bool changingGear = false;
    float waitTwoSeconds = 0.25f;  // the gear-change delay, seconds
    bool canControl = true;        // the engine runs
    bool autoReverse = true;
    bool useDifferential = true;
    float speedDrag = 2.0f;
    float airStability = 0.1f;  // look-ahead of the airborne self-righting, seconds
    float downForce = 50.0f;
    float driftIntensity = 1.5f;
    // The car's own tyres, >= 0: scales the stiffness of every friction curve the car hands to
    // its physics wheels (the working curves keep the preset's values). 1 grips as the preset
    // says; a heavy truck's tyres hold less, a light sports car's more.
    float tyreGrip = 1.0f;
    eng::Ref<eng::SceneObject> centerOfMass;
    eng::Ref<eng::RigidBody> carRigidbody;
    eng::Vec3 thisTransform{0.0f};  // spawn position, used by the fall-out reset
    float acceleration = 0.0f;      // forward, m/s^2
    bool isReverse = false;
    bool isMoving = false;  // carSpeed > 5
    bool canGoReverse = false;
    float lastVelocity = 0.0f;           // signed forward velocity, m/s
    float resetTimer = 0.0f;             // seconds spent overturned
    float currentSpinSpeed = 0.0f;       // burnout spin, degrees per second
    float differentialRatio = 0.0f;      // torque share 0..1
    eng::Ref<eng::SceneObject> chassis;  // body model that leans
    float chassisVerticalLean = 1.0f;
    float chassisHorizontalLean = 3.0f;
    float horizontalLean = 0.0f;  // roll lean, degrees
    float verticalLean = 0.0f;    // pitch lean, degrees
    float spinLerp = 0.0f;
    bool setSuspDistance = false;
    float suspensionProfile = 0.0f;  // -1 soft .. +1 stiff
    float naturalFrequency = 10.0f;  // rad/s
    float dampingRatio = 0.8f;
    float forcePointShift = 0.25f;  // m below the centre of mass where wheel forces act
    bool setDriftHelper = true;
    float driftHelper = 0.75f;
    bool setAntiLockBrake = true;
    float antiLockBrake = 0.5f;
    bool setElectronicStability = true;
    float electronicStability = 0.5f;
    bool setSteerHelper = true;
    float steerHelper = 0.5f;
    bool setTractionHelper = true;
    float tractionHelper = 0.1f;
    bool setTurnHelper = true;
    float turnHelper = 0.5f;
    float velocityAngle = 0.0f;
    float vehicleRotation = 0.0f;  // heading at the previous physics step, degrees
    eng::Ref<eng::SceneObject> velocityDirection;
    eng::Ref<eng::SceneObject> steeringDirection;
    std::vector<eng::AudioClipPtr> skidClips;  // [0] hard ground, [1] soft ground
    std::vector<eng::AudioClipPtr> crashClips;
    std::vector<eng::AudioClipPtr> blowoutClip;
    std::vector<eng::AudioClipPtr> gearClips;
    std::vector<eng::AudioClipPtr> flameClips;
    eng::Ref<eng::AudioSource> engineSoundIdle, engineSoundLow, engineSoundHigh;
    eng::Ref<eng::AudioSource> engineStartSound;
    eng::Ref<eng::AudioSource> gearSound;
    eng::Ref<eng::AudioSource> windSound, brakeSound, reverseSound;
    eng::Ref<eng::AudioSource> skidSound;
    eng::Ref<eng::AudioSource> indicatorSound;
    eng::Ref<eng::AudioSource> crashSound;
    eng::Ref<eng::AudioSource> wheelSound;
    eng::Ref<eng::AudioSource> blowoutSound, flameSound;
    float minPitchSound = 0.75f;
    float maxPitchSound = 1.75f;
    float tempEngineAudioPitch = 0.0f;
    float rateOfPitchChange = 1.0f;
    float bumpForceThreshold = 3000.0f;  // N
    std::vector<float> speedFactors;     // totalGears + 1 entries
    std::vector<float> lastSuspensionForces;
    float engineAudioPitch = 0.0f;
    float steerInput = 0.0f;  // -1 left .. +1 right
    float motorInput = 0.0f;  // -1 reverse .. +1 forward
    bool brakeKey = false, shiftUpKey = false, ShiftDownKey = false, burnoutKey = false, boostKey = false,
         handbrakeKey = false, headLightsKey = false, startEngineKey = false, resetKey = false,
         leftIndicatorKey = false, rightIndicatorKey = false, middleIndicatorKey = false;
    bool driftCamera = false;
    bool spinNeutral = false;  // a burnout is in progress
    eng::Ref<eng::SceneObject> headLights, brakeLights, reverseLights, indicatorLights;
    std::vector<eng::Ref<eng::SceneObject>> indicatorLightsArray;  // [0], [1] left; [2], [3] right
    eng::Ref<eng::SceneObject> boostExhaustGas, fireExhaustGas, normalExhaustGas, heavyExhaustGas;
    eng::Ref<eng::SceneObject> smokeExhaustGas;
    bool wasBoosting = false;
    float flameTimer = 0.0f, prevMotorInput = 0.0f, flameCycleTimer = 0.0f;
    float boostTimer = 1.0f;  // boost reserve 0..1
    // Effect templates, by registered template name (empty: none).
    std::string sparkParticleFX;
    std::string asphaltParticleFX, grassParticleFX;
    float lastCrashTime = 0.0f;
    static constexpr float crashCooldown = 0.2f;  // seconds between two collision effects

    // Operations other components call --------------------------------------------------------
    int TotalGearsIndex() const { return totalGears - 1; }
    // One gear change to gear gearChanger (0.25 s). The routine may be owned by another
    // component (a gear shifter widget); if it is stopped before it ends, changingGear is
    // cleared so the car never stays stuck mid-shift.
    eng::Routine ChangingGear(int gearChanger);
    // Starts ChangingGear on the car itself, so the change completes whatever happens to the
    // caller.
    void StartGearChange(int gearChanger);
    void SetEngineSounds(const eng::AudioClipPtr& lowClip, const eng::AudioClipPtr& highClip);
    // The indicators' blink phase at a scene time in seconds: on for 1/3 s, off for 1/3 s.
    static bool IndicatorPhase(double seconds);
    // Recomputes naturalFrequency, dampingRatio and antiRoll from suspensionProfile.
    void LoadSuspension();

    // Per-frame steps, in the order OnFrame runs them -----------------------------------------
    void Controls();
    void ShiftGears();
    void Lights();
    void Controller();
    void WheelGround();
    void StartEngine();
    void ShouldTheEngine();
    void ResetVehicle();
    void ExhaustGas();
    void ExhaustBoost();
    void ExhaustFire();

    // Per-physics-step steps, in the order OnPhysicsStep runs them ----------------------------
    void Steer();
    void Engine();
    void Brake();
    void Audio();
    void Stabilizer();
    void Suspension();
    void AntiRollBars();
    void Differential();
    void SpinBrake();

    // Building blocks of the steps above.
    void LoadHandlingData();
    void LoadControllerData();
    void UpdateEngineRPM();
    void UpdateEngineForce();

    // Speed-dependent steering follow rate per second.
    float SteerFollowRate() const;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnDestroy() override;
    // Crash sound and sparks for a hard knock, at most one every crashCooldown.
    void OnCollision(const eng::Collision& collision) override;

  private:
    bool drivingSetting() const;
    void ShowroomFrame();
    void ApplyPreset(const HandlingPreset& preset);
    void SetAxleStiffness(const std::vector<eng::Ref<WheelAlignment>>& axle, float stiffness);
    void DriftAngleDetector(float dt);
    void SteerAid(float dt);
    void TractionAid();
    void TurnAid();
    // Share (0..1) of this step's push and forward drive torque that keeps the car at or below its
    // top speed; scales the driven wheels' torque by it.
    float TopSpeedShare(float push);
    // The drive is cut: the driven wheels have passed the current gear's band top `limit` and,
    // going forward, so has the car.
    bool PastGearBand(float limit) const;
    // A working friction curve as the physics wheel gets it: with tyreGrip applied.
    eng::FrictionCurve OnTyres(eng::FrictionCurve curve) const;
    void KeyboardControls(float dt);
    void EaseSteering(float target, float rate, float dt);
    float ThrottleFrom(float axis) const;
    void RightTheCar();
    void PlaceUprightAt(const eng::Vec3& position);
    // An exhaust pop from flameClips at a random pitch, unless one still sounds.
    void PlayFlamePop(float minPitch, float maxPitch);
    void PlayRandomClip(const eng::Ref<eng::AudioSource>& source,
                        const std::vector<eng::AudioClipPtr>& clips);
    const std::vector<eng::Ref<WheelAlignment>>& DrivenWheels() const;
    eng::PhysicsWheel* PhysicsWheelOf(const std::vector<eng::Ref<WheelAlignment>>& list, size_t index) const;
    float Yaw() const;
    float YawRate() const;
    float LocalYawRate() const;
    float ForwardVelocity() const;

    int telemetryId_ = 0;
    bool engineStarting_ = false;  // a start is waiting for its 1 s
};

}  // namespace game
