/*
 * Runs a car from driver input to wheel torques and body forces. Frames read the controls, change
 * gear and choose tyre settings; physics steps turn that state into steering, drive and braking,
 * and then let the aids and suspension correct it. The two sides share plain fields such as
 * motorInput, carSpeed, isGround and changingGear, so the order of calls inside a frame and a step
 * matters. Without a main manager the car is a display piece with suspension but no controls.
 * carSpeed is twice the speed in m/s, and speed limits are on that scale.
 */
#include "game/vehicle/VehicleController.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Telemetry.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/controls/SteeringWheel.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/DamageSystem.h"
#include "game/vehicle/GearTables.h"
#include "game/vehicle/HandlingPreset.h"
#include "game/vehicle/WheelAlignment.h"

namespace game {

using eng::math::Clamp;
using eng::math::Clamp01;
using eng::math::Lerp;
using eng::math::MoveTowards;
using eng::math::RAD2DEG;

namespace {

constexpr float MOVING_SPEED = 5.0f;             // carSpeed above which the car counts as moving
constexpr float FALL_OUT_HEIGHT = -300.0f;       // m, local height below which the car is put back
constexpr float RIGHTING_LIFT = 3.0f;            // m the car is lifted when it is put upright
constexpr float OVERTURNED_DELAY = 4.0f;         // s on its side before the car rights itself
constexpr float OVERTURNED_WRAP = 4.5f;          // s; the overturned timer restarts beyond it
constexpr float ENGINE_START_DELAY = 1.0f;       // s from the ignition to a running engine
constexpr float FIXED_STEER_RATE = 20.0f;        // per second, steering follow of wheel and tilt schemes
constexpr float ENGINE_RPM_PER_PITCH = 4000.0f;  // telemetry's rev counter at engine pitch 1
constexpr float YAW_PUSH_FULL_SPEED = 3.0f;      // m/s from which the steering's yaw push acts in full

eng::PhysicsWheel* WheelOf(const eng::Ref<WheelAlignment>& w) {
    WheelAlignment* a = w.Get();
    return a ? a->wheelCollider.Get() : nullptr;
}

// The wheel's ground contact, or nullptr in the air.
bool GroundHit(eng::PhysicsWheel* wheel, eng::WheelHit& hit) {
    return wheel && wheel->GetGroundHit(hit);
}

// A wheel in the air reports zero slip, so callers treat it as a wheel that grips.
float SidewaysSlipOf(eng::PhysicsWheel* wheel) {
    eng::WheelHit hit;
    return GroundHit(wheel, hit) ? eng::math::Finite(hit.sidewaysSlip) : 0.0f;
}

float ForwardSlipOf(eng::PhysicsWheel* wheel) {
    eng::WheelHit hit;
    return GroundHit(wheel, hit) ? eng::math::Finite(hit.forwardSlip) : 0.0f;
}

// The car's heading with pitch and roll removed.
eng::Quat HeadingOnly(const eng::Quat& rotation) {
    eng::Vec3 e = eng::EulerFromQuat(rotation);
    return eng::QuatFromEuler(eng::Vec3(0.0f, e.y, 0.0f));
}

eng::Vec3 RotateAboutUp(const eng::Vec3& v, float degrees) {
    return eng::AngleAxis(degrees, eng::kUp) * v;
}

}  // namespace

// Creation and the frame ---------------------------------------------------------------------

void VehicleController::OnCreate() {
    carRigidbody = GetComponent<eng::RigidBody>();
    if (eng::SceneObject* m = engine().FindByTag("Manager")) mainManager = m->GetComponent<MainManager>();
    if (eng::RigidBody* rb = carRigidbody.Get()) {
        rb->maxAngularVelocity = maxAngularVelocity;
        if (eng::SceneObject* com = centerOfMass.Get()) rb->SetCenterOfMass(com->transform().localPosition());
    }
    // Steer overwrites steeringAngle at each step, so the configured value is kept here as its
    // base.
    steeringAngleStart = steeringAngle;
    // Remembered as the place to return to after a fall out of the world.
    thisTransform = transform().position();

    if (object().HasTag("Player")) {
        // The provider holds a checked link instead of the bare pointer, so a call after the car
        // is gone adds nothing.
        eng::Ref<VehicleController> self(this);
        telemetryId_ = engine().Module<eng::Telemetry>().AddProvider([self](nlohmann::json& line) {
            VehicleController* car = self.Get();
            if (!car) return;
            line["carSpeed"] = car->carSpeed;
            line["currentGear"] = car->currentGear;
            line["motorInput"] = car->motorInput;
            line["steerInput"] = car->steerInput;
            line["isGround"] = car->isGround;
            line["spinNeutral"] = car->spinNeutral;
            nlohmann::json slips = nlohmann::json::array();
            for (size_t i = 0; i < car->rearWheelColliders.size(); ++i) {
                slips.push_back(SidewaysSlipOf(WheelOf(car->rearWheelColliders[i])));
            }
            line["rearSidewaysSlip"] = slips;
            line["driftAngle"] = car->driftAngle;
            // The rev counter's reading: the high engine layer's pitch, 1 = 4000 rpm.
            const eng::AudioSource* high = car->engineSoundHigh.Get();
            line["engineRPM"] = high ? std::round(high->pitch * ENGINE_RPM_PER_PITCH) : 0.0f;
            line["boostTimer"] = car->boostTimer;
            auto shown = [](const eng::Ref<eng::SceneObject>& o) { return o && o->IsActiveInTree(); };
            line["headLights"] = shown(car->headLights);
            line["brakeLights"] = shown(car->brakeLights);
            line["reverseLights"] = shown(car->reverseLights);
            nlohmann::json blink = nlohmann::json::array();
            for (const auto& o : car->indicatorLightsArray) blink.push_back(shown(o));
            line["indicators"] = blink;
            const auto* damage = car->GetComponent<DamageSystem>();
            line["largestDent"] = damage ? damage->LargestDent() : 0.0f;
            eng::Vec3 p = car->transform().position();
            line["carPosition"] = {p.x, p.y, p.z};
        });
    }
}

void VehicleController::OnDestroy() {
    // 0 means that no provider was registered, which is the case for a car without the Player tag.
    if (telemetryId_ != 0) {
        if (auto* t = engine().FindModule<eng::Telemetry>()) t->RemoveProvider(telemetryId_);
        telemetryId_ = 0;
    }
}

void VehicleController::OnStart() {
    LoadHandlingData();
    LoadSuspension();
}

bool VehicleController::drivingSetting() const {
    return mainManager.Get() != nullptr;
}

// Controls comes first because the calls after it act on the keys and axes it sets. WheelGround
// runs after ShiftGears and Controller, so those two use the ground state of the previous frame.
void VehicleController::OnFrame() {
    if (!drivingSetting()) {
        ShowroomFrame();
        return;
    }
    Controls();
    ShiftGears();
    Lights();
    Controller();
    WheelGround();
    StartEngine();
    ResetVehicle();
    ExhaustGas();
    ExhaustBoost();
    ExhaustFire();
}

// Engine refreshes carSpeed and isReverse before Brake and the aids read them. Brake writes a
// fresh torque to the wheels and Stabilizer then changes it, so swapping the two would wipe out
// the anti-lock and stability work. Differential and SpinBrake come last and leave their results
// for the next step.
void VehicleController::OnPhysicsStep() {
    if (!drivingSetting()) {
        Suspension();
        AntiRollBars();
        // Read again at each step, so a changed suspensionProfile shows on the display car one
        // step later.
        LoadSuspension();
        return;
    }
    Steer();
    Engine();
    Brake();
    Audio();
    Stabilizer();
    Suspension();
    AntiRollBars();
    Differential();
    SpinBrake();
}

// Sets a fixed look on every frame: headlights and exhaust smoke on, signals, brake lamps and
// other exhaust effects off. Anything else that switches these objects is overruled while no
// manager is present.
void VehicleController::ShowroomFrame() {
    if (eng::AudioSource* s = indicatorSound.Get()) s->Stop();
    if (auto* o = headLights.Get()) o->SetActive(true);
    if (auto* o = brakeLights.Get()) o->SetActive(false);
    if (auto* o = reverseLights.Get()) o->SetActive(false);
    if (auto* o = indicatorLights.Get()) o->SetActive(false);
    if (auto* o = smokeExhaustGas.Get()) o->SetActive(true);
    if (auto* o = heavyExhaustGas.Get()) o->SetActive(false);
    if (auto* o = fireExhaustGas.Get()) o->SetActive(false);
}

void VehicleController::LoadHandlingData() {
    // Too few gears leave the tables empty. The later size checks then give no drive torque and no
    // gear changes, in place of an index outside the tables.
    if (totalGears >= 1) {
        GearTables tables = BuildGearTables(totalGears, maxSpeed);
        gearSpeed = std::move(tables.gearSpeed);
        gearMinSpeed = std::move(tables.gearMinSpeed);
        speedFactors = std::move(tables.speedFactors);
    } else {
        eng::Log::Error("Car '" + object().name + "': totalGears must be at least 1 (got " +
                        std::to_string(totalGears) + "); the car cannot be driven");
        gearSpeed.clear();
        gearMinSpeed.clear();
        speedFactors.clear();
    }
    gearTorqueCurve = TorqueCurve{};
    lastSuspensionForces.assign(allWheelColliders.size(), 0.0f);
    indicatorLightsArray.clear();
    if (eng::SceneObject* lights = indicatorLights.Get()) {
        // The order of the children sets the order of the indicator entries in telemetry.
        for (eng::Transform* child : lights->transform().children())
            indicatorLightsArray.emplace_back(&child->object());
    }
    forwardFrictionCurve.assign(allWheelColliders.size(), eng::FrictionCurve{});
    sidewaysFrictionCurve.assign(allWheelColliders.size(), eng::FrictionCurve{});
    for (size_t i = 0; i < allWheelColliders.size(); ++i) {
        if (eng::PhysicsWheel* w = WheelOf(allWheelColliders[i])) {
            // Takes the wheels' own curves as the starting values until a preset replaces them.
            forwardFrictionCurve[i] = w->forwardFriction;
            sidewaysFrictionCurve[i] = w->sidewaysFriction;
        }
    }
    if (eng::SceneObject* heavy = heavyExhaustGas.Get()) {
        // The smoke object is the parent of the heavy exhaust, so hiding the smoke hides the heavy
        // exhaust with it.
        if (eng::Transform* parent = heavy->transform().parent()) smokeExhaustGas = &parent->object();
    }
}

void VehicleController::LoadSuspension() {
    // Maps the profile from -1..1 to 0..1. Profile 0 gives p = 0.5: frequency 10.3, damping ratio
    // 0.21 and anti-roll 10000.
    float p = eng::math::InverseLerp(-1.0f, 1.0f, eng::math::Finite(suspensionProfile));
    naturalFrequency = 7.5f + 5.6f * p;
    dampingRatio = 0.1f + 0.22f * p;
    antiRoll = 5000.0f + 10000.0f * p;
}

// Helpers ------------------------------------------------------------------------------------

eng::PhysicsWheel* VehicleController::PhysicsWheelOf(const std::vector<eng::Ref<WheelAlignment>>& list,
                                                     size_t index) const {
    return index < list.size() ? WheelOf(list[index]) : nullptr;
}

const std::vector<eng::Ref<WheelAlignment>>& VehicleController::DrivenWheels() const {
    switch (driveType) {
        case DriveType::FrontWheelDrive:
            return frontWheelColliders;
        case DriveType::RearWheelDrive:
            return rearWheelColliders;
        case DriveType::FourWheelDrive:
            // Four-wheel drive leaves the switch and shares the final return, which also serves as
            // the fallback for an unexpected value.
            break;
    }
    return allWheelColliders;
}

float VehicleController::Yaw() const {
    return transform().eulerDegrees().y;
}

float VehicleController::YawRate() const {
    const eng::RigidBody* rb = carRigidbody.Get();
    return rb ? rb->angularVelocity().y : 0.0f;
}

float VehicleController::LocalYawRate() const {
    const eng::RigidBody* rb = carRigidbody.Get();
    return rb ? transform().InverseTransformDirection(rb->angularVelocity()).y : 0.0f;
}

float VehicleController::ForwardVelocity() const {
    const eng::RigidBody* rb = carRigidbody.Get();
    return rb ? transform().InverseTransformDirection(rb->velocity()).z : 0.0f;
}

void VehicleController::PlayRandomClip(const eng::Ref<eng::AudioSource>& source,
                                       const std::vector<eng::AudioClipPtr>& clips) {
    eng::AudioSource* s = source.Get();
    if (!s || clips.empty()) return;
    int pick = engine().random.Range(0, static_cast<int>(clips.size()));
    // The clamp keeps the index valid even if the pick equals the number of clips.
    const eng::AudioClipPtr& clip =
        clips[static_cast<size_t>(Clamp(pick, 0, static_cast<int>(clips.size()) - 1))];
    if (clip) s->PlayOneShot(clip);
}

// Driver input -------------------------------------------------------------------------------

float VehicleController::SteerFollowRate() const {
    // Steering answers more slowly as the car gets faster: with rates 6 (max) and 2 (min), half of
    // top speed gives 4. A top speed of 0 counts as full speed and gives the slow rate.
    float share = maxSpeed > 0.0f ? Clamp01(carSpeed / maxSpeed) : 1.0f;
    return maxSteerSpeed + (minSteerSpeed - maxSteerSpeed) * share;
}

float VehicleController::ThrottleFrom(float axis) const {
    // During a gear change forward throttle is capped at 0, while negative input still passes.
    return Clamp(eng::math::Finite(axis), -1.0f, changingGear ? 0.0f : 1.0f);
}

void VehicleController::EaseSteering(float target, float rate, float dt) {
    // Covers a fraction of the remaining gap per call: rate 20 with a 0.02 s frame closes 40
    // percent. Limiting the fraction to 1 stops a long frame from overshooting the target.
    steerInput += (eng::math::Finite(target) - steerInput) * Clamp01(rate * dt);
    steerInput = Clamp(steerInput, -1.0f, 1.0f);
}

void VehicleController::Controls() {
    MainManager* m = mainManager.Get();
    if (!m) return;
    float dt = engine().time.frameTime;
    // The keyboard path sets its own keys and returns, so the touch flags copied at the end of
    // this method do not overwrite them.
    if (!m->mobileController) {
        KeyboardControls(dt);
        return;
    }
    switch (m->ControllerChoise) {
        case 0:
            motorInput = ThrottleFrom(m->vertical);
            EaseSteering(m->horizontal, SteerFollowRate(), dt);
            brakeKey = m->brake;
            break;
        case 1:
            motorInput = ThrottleFrom(m->vertical);
            // Without an on-screen wheel the steering keeps its last value.
            if (SteeringWheel* w = m->steeringWheel.Get()) {
                EaseSteering(w->GetNormalizedSteeringValue(), FIXED_STEER_RATE, dt);
            }
            brakeKey = m->brake;
            break;
        case 2: {
            // This scheme drives by itself: full throttle forward, or backward while reverse is
            // held. It bypasses ThrottleFrom, so the cut during a gear change is repeated here.
            float throttle = m->reverse ? -1.0f : 1.0f;
            if (spinNeutral) throttle = 0.0f;
            if (changingGear && throttle > 0.0f) throttle = 0.0f;
            motorInput = throttle;
            EaseSteering(m->horizontal, SteerFollowRate(), dt);
            // The automatic brake only engages above 5 m/s forward; once on it holds to a stop.
            if (!m->brake) {
                brakeKey = false;
            } else if (lastVelocity > 5.0f) {
                brakeKey = true;
            }
            break;
        }
        case 3: {
            motorInput = ThrottleFrom(m->vertical);
            eng::Input& input = engine().Module<eng::Input>();
            // Tripled so that a tilt reading of one third already aims at full steering.
            EaseSteering(3.0f * input.acceleration().x, FIXED_STEER_RATE, dt);
            brakeKey = m->brake;
            break;
        }
        default:
            // An unknown scheme leaves before the copies below, so the previous key states stay in
            // force.
            return;
    }
    // Copies the on-screen buttons. ChangingGear, StartEngine and ResetVehicle clear the shift,
    // ignition and reset flags on the manager after use, so that one tap acts once.
    handbrakeKey = m->handbrake;
    shiftUpKey = m->shiftUp;
    ShiftDownKey = m->shiftDown;
    burnoutKey = m->burnout;
    boostKey = m->boost;
    startEngineKey = m->ignition;
    resetKey = m->reset;
    headLightsKey = m->lights;
    leftIndicatorKey = m->leftindicator;
    rightIndicatorKey = m->rightindicator;
    middleIndicatorKey = m->middleindicator;
}

void VehicleController::KeyboardControls(float dt) {
    MainManager* m = mainManager.Get();
    eng::Input& input = engine().Module<eng::Input>();
    // On foot the throttle goes to 0 at once and the steering eases back to centre.
    bool onFoot = m && m->isHuman;
    float throttleTarget = onFoot ? 0.0f : input.GetAxis("Vertical");
    float steerTarget = onFoot ? 0.0f : input.GetAxis("Horizontal");
    motorInput = ThrottleFrom(throttleTarget);
    EaseSteering(steerTarget, SteerFollowRate(), dt);

    brakeKey = input.GetKey("left shift");
    handbrakeKey = input.GetKey("space");
    burnoutKey = input.GetKey("left alt");
    // Latched keys: set on the press, cleared on the release, kept in between so that a gear
    // change or the boost reserve may clear them meanwhile.
    auto latch = [&](const char* key, bool& flag) {
        if (input.GetKeyDown(key)) flag = true;
        if (input.GetKeyUp(key)) flag = false;
    };
    latch("f", boostKey);
    latch("p", shiftUpKey);
    latch("o", ShiftDownKey);
    startEngineKey = input.GetKeyDown("t");
    // On foot R swaps the walker; the car is not put back on its wheels behind the player's back.
    resetKey = !onFoot && input.GetKeyDown("r");
    auto toggle = [&](const char* key, bool& flag) {
        if (input.GetKeyDown(key)) flag = !flag;
    };
    toggle("l", headLightsKey);
    toggle("q", leftIndicatorKey);
    toggle("e", rightIndicatorKey);
    toggle("z", middleIndicatorKey);
}

// Gearbox and engine -------------------------------------------------------------------------

void VehicleController::ShiftGears() {
    // One change at a time, and only with every wheel on the ground; a car that lands picks up the
    // shifting again by itself.
    if (!isGround || changingGear) return;
    const int n = totalGears;
    // The upshift reads index g + 1, so the tables need one entry more than there are gears.
    if (n < 1 || static_cast<int>(gearSpeed.size()) < n + 1 || static_cast<int>(gearMinSpeed.size()) < n + 1)
        return;
    const int g = Clamp(currentGear, 0, n - 1);
    if (automaticGear) {
        eng::PhysicsWheel* front = PhysicsWheelOf(frontWheelColliders, 0);
        bool rollingForward = front && front->rpm() >= 0.0f;
        // gearSpeed[g + 1] is the top of the present gear and gearMinSpeed[g] its lower end. The
        // front wheel must not be turning backward, so a car that rolls back fast does not shift
        // up.
        if (g < n - 1 && carSpeed > gearSpeed[static_cast<size_t>(g + 1)] && rollingForward) {
            StartGearChange(g + 1);
        } else if (g >= 1 && carSpeed <= gearMinSpeed[static_cast<size_t>(g)]) {
            StartGearChange(g - 1);
        }
        return;
    }
    if (shiftUpKey) {
        if (g < n - 1) StartGearChange(g + 1);
    } else if (ShiftDownKey && g >= 1) {
        StartGearChange(g - 1);
    }
}

void VehicleController::StartGearChange(int gearChanger) {
    StartRoutine(ChangingGear(gearChanger));
}

// Raises changingGear, waits, and then sets the new gear. Until the wait is over currentGear keeps
// its old value, so torque and speed limits still come from the old gear while ThrottleFrom holds
// the forward throttle at 0.
eng::Routine VehicleController::ChangingGear(int gearChanger) {
    // The routine may outlive this car when another component owns it, so every access after
    // the wait goes through a checked link.
    eng::Ref<VehicleController> self(this);
    if (totalGears < 1) co_return;
    if (gearChanger < 0 || gearChanger > totalGears - 1) {
        eng::Log::Warning("Car '" + object().name + "': gear " + std::to_string(gearChanger) +
                          " does not exist; using the nearest gear");
        gearChanger = Clamp(gearChanger, 0, totalGears - 1);
    }
    // Uses up the request here and on the manager; a key that stayed set would start another
    // change as soon as this one ends.
    shiftUpKey = false;
    ShiftDownKey = false;
    if (MainManager* m = mainManager.Get()) {
        m->shiftUp = false;
        m->shiftDown = false;
    }
    changingGear = true;
    PlayRandomClip(gearSound, gearClips);

    // Clears the flag when the routine is stopped during the wait (its owner hidden or
    // destroyed), so the car never stays stuck without throttle.
    struct ShiftGuard {
        eng::Ref<VehicleController> car;
        bool finished = false;
        ~ShiftGuard() {
            if (finished) return;
            if (VehicleController* c = car.Get()) c->changingGear = false;
        }
    } guard{self};

    co_await eng::Wait(waitTwoSeconds);

    VehicleController* car = self.Get();
    if (!car) co_return;
    guard.finished = true;
    car->changingGear = false;
    // Clamped again because totalGears may have changed during the wait.
    car->currentGear = Clamp(gearChanger, 0, std::max(car->totalGears - 1, 0));
}

void VehicleController::StartEngine() {
    // One key does both jobs: a running engine stops at once, and a stopped one starts after a
    // delay. engineStarting_ makes further presses during that delay count for nothing.
    if (startEngineKey) {
        if (canControl) {
            if (eng::AudioSource* s = engineStartSound.Get()) s->Stop();
            canControl = false;
        } else if (!engineStarting_) {
            if (eng::AudioSource* s = engineStartSound.Get()) s->Play();
            engineStarting_ = true;
            Invoke([this] { ShouldTheEngine(); }, ENGINE_START_DELAY);
        }
    }
    // Cleared on every frame, so a tap on the ignition button is seen by Controls once and does
    // not toggle the engine again.
    if (MainManager* m = mainManager.Get()) m->ignition = false;
}

void VehicleController::ShouldTheEngine() {
    engineStarting_ = false;
    canControl = true;
}

// Measures the car's motion, decides on reverse, writes the drive torque and finally adds the
// direct push. The speed fields are refreshed even with the engine off, because braking, sound and
// the aids depend on them.
void VehicleController::Engine() {
    eng::RigidBody* rb = carRigidbody.Get();
    if (!rb) return;
    const float dt = engine().time.frameTime;
    eng::Vec3 v = rb->velocity();
    // Twice the speed in m/s: 10 m/s reads 20, and the car counts as moving from just above 2.5
    // m/s.
    carSpeed = eng::math::Finite(2.0f * eng::Magnitude(v));
    isMoving = carSpeed > MOVING_SPEED;

    float f = eng::math::Finite(transform().InverseTransformDirection(v).z);
    // Change of forward speed since the last step, in m/s per second; a zero time step gives 0
    // instead of a division by zero.
    acceleration = dt > 0.0f ? (f - lastVelocity) / dt : 0.0f;
    lastVelocity = f;

    eng::PhysicsWheel* rear0 = PhysicsWheelOf(rearWheelColliders, 0);
    float rearRpm = rear0 ? rear0->rpm() : 0.0f;
    // canGoReverse is from the previous step here.
    isReverse = (motorInput < 0.0f && rearRpm < 20.0f) ? (canGoReverse && f < 1.0f) : false;
    // Pulling back while rolling forward withdraws the permission, so the car slows down without
    // slipping into reverse. Unless autoReverse is set, it returns once the throttle is released
    // to -0.1 or more below carSpeed 5; a driver who brakes to a stop this way must let go before
    // reversing.
    if (autoReverse || (motorInput >= -0.1f && carSpeed < 5.0f)) {
        canGoReverse = true;
    } else if (f > 1.0f && motorInput < 0.0f) {
        canGoReverse = false;
    }

    UpdateEngineRPM();

    if (!canControl) {
        for (const auto& w : allWheelColliders) {
            // With the engine off the torque fades out at about 3 per second instead of breaking
            // off.
            if (eng::PhysicsWheel* pw = WheelOf(w)) pw->motorTorque = Lerp(pw->motorTorque, 0.0f, 3.0f * dt);
        }
        return;
    }

    const bool tables = static_cast<int>(gearSpeed.size()) >= totalGears + 1 && totalGears >= 1;
    // Clamped so that a gear number outside the range still gives valid indices into the tables.
    const int g = Clamp(currentGear, 0, std::max(totalGears - 1, 0));
    const float limit = tables ? gearSpeed[static_cast<size_t>(g + 1)] : 0.0f;
    const float divisor = std::max(gearTorqueCurve.Evaluate(static_cast<float>(g)), 1e-3f);
    // Rear-wheel drive uses the full figure per wheel and the other layouts two thirds of it: 1500
    // becomes 1000.
    const float torque = driveType == DriveType::RearWheelDrive ? engineTorque : engineTorque / 1.5f;
    // Without the differential nothing writes the ratio, which starts at 0: the drive is whole.
    const float share = useDifferential ? differentialRatio : 1.0f;
    for (const auto& w : DrivenWheels()) {
        eng::PhysicsWheel* pw = WheelOf(w);
        if (!pw) continue;
        float motor = 0.0f;
        if (!tables || carSpeed > maxSpeed || PastGearBand(limit)) {
            motor = 0.0f;
        } else if (isReverse) {
            // motorInput is negative here, so the torque is too: engine torque 1500 at full pull
            // gives -750. It ends at the reverse speed limit or at the top of the gear.
            motor =
                (carSpeed < maxReverseSpeed && wheelSpeed < limit) ? 0.5f * engineTorque * motorInput : 0.0f;
        } else {
            // Clamping at 0 means that pulling back without being in reverse gives no drive at
            // all. Gear 0 has divisor 1 on the default curve and passes the full torque; gear 5
            // would divide it by 3.
            motor = Clamp01(motorInput * share) * torque / divisor;
        }
        pw->motorTorque = eng::math::Finite(motor);
    }
    // Has to follow the torque loop, because the top-speed limit inside it reads and scales the
    // torques just written.
    UpdateEngineForce();
}

void VehicleController::UpdateEngineRPM() {
    const auto& driven = DrivenWheels();
    if (driven.empty()) {
        wheelSpeed = 0.0f;
        return;
    }
    float sum = 0.0f;
    for (const auto& w : driven) {
        if (eng::PhysicsWheel* pw = WheelOf(w)) sum += std::fabs(pw->rpm());
    }
    // A missing wheel adds nothing to the sum but still counts in the divisor, which lowers the
    // mean.
    float meanRpm = sum / static_cast<float>(driven.size());
    eng::PhysicsWheel* first = WheelOf(driven.front());
    float r = first ? first->radius : 0.0f;
    // Turns rpm into rim speed: 600 rpm on a 0.34 m wheel is 600 * 2 * pi * 0.34 / 60 = about 21.4
    // m/s. gearShiftRate then scales it for comparison with the gear limits.
    float rim = meanRpm * 2.0f * eng::math::PI * r / 60.0f;
    wheelSpeed = eng::math::Finite(gearShiftRate * std::fabs(rim));
}

// Pushes the body forward directly, on top of the wheel torque. It needs a running engine and all
// wheels on the ground, so a jump gets no push.
void VehicleController::UpdateEngineForce() {
    eng::RigidBody* rb = carRigidbody.Get();
    if (!rb || !canControl || !isGround) return;
    const bool tables = static_cast<int>(gearSpeed.size()) >= totalGears + 1 && totalGears >= 1;
    const int g = Clamp(currentGear, 0, std::max(totalGears - 1, 0));
    const float limit = tables ? gearSpeed[static_cast<size_t>(g + 1)] : 0.0f;
    float m = motorInput;
    if (carSpeed >= maxSpeed || PastGearBand(limit)) m = 0.0f;
    float speedShare = maxSpeed > 0.0f ? Clamp01(carSpeed / maxSpeed) : 1.0f;
    // The push fades toward top speed. Engine torque 1500 at full throttle and half of top speed
    // gives 0.5 * 1500 / 500 = 1.5 m/s²; boost adds 10 without fading.
    float a =
        eng::math::Finite(m * ((1.0f - speedShare) * engineTorque / 500.0f + (boostKey ? 10.0f : 0.0f)));
    a *= TopSpeedShare(a);
    if (a != 0.0f) rb->AddForce(transform().forward() * a, eng::ForceMode::Acceleration);
}

eng::FrictionCurve VehicleController::OnTyres(eng::FrictionCurve curve) const {
    // Grip is multiplied in on the way to the wheel, while the stored curves stay without it;
    // storing the result would multiply the grip in again at the next write. A non-finite grip
    // counts as 1 and a negative one as 0.
    curve.stiffness *= std::max(eng::math::Finite(tyreGrip, 1.0f), 0.0f);
    return curve;
}

bool VehicleController::PastGearBand(float limit) const {
    if (wheelSpeed <= limit) return false;
    // Spinning wheels run ahead of the car. Going forward the cut waits for the car itself to
    // pass the band's top, which is where the box shifts up: cut on the wheels alone, a car
    // that slips stays just under its upshift for ever.
    return isReverse || carSpeed > limit;
}

// Returns the share of the push that may be applied and also scales down the drive torque already
// on the wheels. A push or torque against the direction of travel is left alone, since it slows
// the car.
float VehicleController::TopSpeedShare(float push) {
    // The push and the drive torque of one step must not carry the car past its top speed: the
    // speed checks above only look at the speed at the start of the step.
    eng::RigidBody* rb = carRigidbody.Get();
    if (!rb || !(rb->mass() > 0.0f)) return 1.0f;
    const float dt = engine().time.frameTime;
    const float direction = lastVelocity >= 0.0f ? 1.0f : -1.0f;
    // maxSpeed is on the doubled scale, so half of it is the limit in m/s. At maxSpeed 180 and
    // 89.9 m/s the room left is 0.1 m/s.
    const float headroom = std::max(0.5f * maxSpeed - eng::Magnitude(rb->velocity()), 0.0f);
    float gain = push * direction > 0.0f ? std::fabs(push) * dt : 0.0f;
    float torqueGain = 0.0f;
    for (const auto& w : DrivenWheels()) {
        eng::PhysicsWheel* pw = WheelOf(w);
        if (pw && pw->radius > 0.0f && pw->motorTorque * direction > 0.0f)
            torqueGain += std::fabs(pw->motorTorque) / pw->radius / rb->mass() * dt;
    }
    if (gain + torqueGain <= headroom) return 1.0f;
    // With 0.1 m/s of room, a push worth 0.3 and torque worth 0.1 are both cut to a quarter. The
    // sum is above the headroom here and so not zero.
    float share = headroom / (gain + torqueGain);
    for (const auto& w : DrivenWheels()) {
        eng::PhysicsWheel* pw = WheelOf(w);
        if (pw && pw->motorTorque * direction > 0.0f) pw->motorTorque *= share;
    }
    return push * direction > 0.0f ? share : 1.0f;
}

void VehicleController::Differential() {
    if (!useDifferential || !canControl) return;
    const bool front = driveType == DriveType::FrontWheelDrive;
    // Four-wheel drive is measured on the rear pair, like rear-wheel drive.
    const auto& pair = front ? frontWheelColliders : rearWheelColliders;
    eng::PhysicsWheel* first = PhysicsWheelOf(pair, 0);
    eng::PhysicsWheel* second = PhysicsWheelOf(pair, 1);
    if (!first || !second) return;
    float a = std::fabs(first->rpm());
    float b = std::fabs(second->rpm());
    float s = a + b;
    // The difference is limited to 50 rpm, so that at high wheel speeds even a large gap changes
    // the ratios little.
    float d = Clamp(b - a, -50.0f, 50.0f);
    // At 100 and 140 rpm, s = 240 and d = 40: the first ratio is 205 / 240 = 0.85 and the second
    // is capped at 1. The extra 5 rpm ignores small differences, and standing wheels get 1.
    float firstRatio = s > 0.0f ? Clamp01((s + 5.0f - d) / s) : 1.0f;
    float secondRatio = s > 0.0f ? Clamp01((s + 5.0f + d) / s) : 1.0f;
    // In the standard layout the first wheel of each pair is on the same side (index 0 and 2).
    const auto& driven = DrivenWheels();
    for (size_t i = 0; i < driven.size(); ++i) {
        WheelAlignment* w = driven[i].Get();
        bool isFirst = false, isSecond = false;
        if (driveType == DriveType::FourWheelDrive) {
            isFirst = (i == 0 || i == 2);
            isSecond = (i == 1 || i == 3);
        } else {
            isFirst = i == 0;
            isSecond = i == 1;
        }
        if (!w) continue;
        differentialRatio = isFirst ? firstRatio : (isSecond ? secondRatio : 1.0f);
    }
}

// Handling presets ---------------------------------------------------------------------------

void VehicleController::Controller() {
    // A change of type clears the flag so that its preset is applied once; after that just the
    // ongoing adjustments run. Clearing setControllerType elsewhere forces the preset to load
    // again.
    if (controllerType != prevControllerType) {
        prevControllerType = controllerType;
        setControllerType = false;
    } else if (setControllerType) {
        LoadControllerData();
        return;
    }
    if (const HandlingPreset* preset = FindHandlingPreset(static_cast<int>(controllerType)))
        ApplyPreset(*preset);
    LoadControllerData();
}

void VehicleController::ApplyPreset(const HandlingPreset& p) {
    const size_t n = allWheelColliders.size();
    if (forwardFrictionCurve.size() < n) forwardFrictionCurve.resize(n);
    if (sidewaysFrictionCurve.size() < n) sidewaysFrictionCurve.resize(n);
    // Car-wide settings are written inside the wheel loop too, so a car without wheels takes
    // nothing from the preset. The flag is set on the last wheel, and until then Controller tries
    // again on the next frame.
    for (size_t w = 0; w < n; ++w) {
        MainManager* m = mainManager.Get();
        driftCamera = p.driftCamera;
        if (m) m->kamera = p.driftCamera;
        steeringAngleStart = p.steeringAngleStart;
        steeringLock = p.steeringLock;
        steeringSensitivity = p.steeringSensitivity;
        minSteerSpeed = p.minSteerSpeed;
        maxSteerSpeed = p.maxSteerSpeed;
        if (eng::RigidBody* rb = carRigidbody.Get()) {
            rb->drag = 0.0f;
            rb->angularDrag = p.angularDrag;
        }
        driftAngle = 0.0f;
        wheelStiffness = p.wheelStiffness;
        setDriftHelper = p.setDriftHelper;
        driftHelper = p.driftHelper;
        setAntiLockBrake = p.setAntiLockBrake;
        antiLockBrake = p.antiLockBrake;
        setElectronicStability = p.setElectronicStability;
        electronicStability = p.electronicStability;
        setSteerHelper = p.setSteerHelper;
        steerHelper = p.steerHelper;
        setTractionHelper = p.setTractionHelper;
        tractionHelper = p.tractionHelper;
        setTurnHelper = p.setTurnHelper;
        turnHelper = p.turnHelper;

        forwardFrictionCurve[w] = {p.forwardExtremumSlip, 1.0f, 0.8f, p.forwardAsymptoteValue,
                                   p.forwardStiffness};
        // Uses wheelStiffness, which was set from the preset just above; moving this line before
        // that would use the old handling type's value.
        sidewaysFrictionCurve[w] = {p.sidewaysExtremumSlip, 1.0f, 0.5f, 0.75f, wheelStiffness};
        if (eng::PhysicsWheel* pw = WheelOf(allWheelColliders[w])) {
            pw->forwardFriction = OnTyres(forwardFrictionCurve[w]);
            pw->sidewaysFriction = OnTyres(sidewaysFrictionCurve[w]);
        }
        if (m) m->WheelSystem("callingData");
        if (w + 1 == n) setControllerType = true;
    }
}

void VehicleController::SetAxleStiffness(const std::vector<eng::Ref<WheelAlignment>>& axle, float stiffness) {
    for (size_t i = 0; i < axle.size() && i < sidewaysFrictionCurve.size(); ++i) {
        // The plain stiffness goes into the stored curve and the wheel receives it with the tyre
        // grip applied.
        sidewaysFrictionCurve[i].stiffness = stiffness;
        if (eng::PhysicsWheel* pw = WheelOf(axle[i]))
            pw->sidewaysFriction = OnTyres(sidewaysFrictionCurve[i]);
    }
}

void VehicleController::LoadControllerData() {
    // Runs on every frame, but tyre settings stay as they are while a wheel is off the ground.
    if (!isGround) return;
    const float dt = engine().time.frameTime;
    switch (controllerType) {
        case ControllerType::Simulator:
        case ControllerType::Arcade:
        case ControllerType::Driver: {
            SetAxleStiffness(frontWheelColliders, wheelStiffness);
            // The rear normally grips 0.25 more than the front, which keeps the car stable. The
            // handbrake takes that bonus away so the tail can slide.
            SetAxleStiffness(rearWheelColliders, handbrakeKey ? wheelStiffness : wheelStiffness + 0.25f);
            // With the drift helper on, Stabilizer writes the drag, so this branch keeps out of
            // its way. Otherwise an acceleration of 9 at maxSpeed 180 gives drag 0.05.
            if (controllerType == ControllerType::Simulator && !setDriftHelper) {
                if (eng::RigidBody* rb = carRigidbody.Get())
                    rb->drag = maxSpeed > 0.0f ? Clamp01(acceleration / maxSpeed) : 0.0f;
            }
            break;
        }
        case ControllerType::Classic: {
            float s = SidewaysSlipOf(PhysicsWheelOf(rearWheelColliders, 0));
            // carSpeed 30 is 15 m/s; slower slides do not loosen the car.
            bool sliding = std::fabs(s) > 0.1f && carSpeed > 30.0f;
            float targetStiffness = sliding ? 1.0f : 1.75f;
            float targetStability = sliding ? 0.0f : 0.5f;
            bool rearBonus = !sliding;
            // Moves 0.2 per second, so going from 1.75 to 1 takes 3.75 seconds. Grip therefore
            // fades into a slide and comes back gradually.
            wheelStiffness = MoveTowards(wheelStiffness, targetStiffness, dt / 5.0f);
            electronicStability = MoveTowards(electronicStability, targetStability, dt / 5.0f);
            SetAxleStiffness(frontWheelColliders, wheelStiffness);
            SetAxleStiffness(rearWheelColliders,
                             (rearBonus && !handbrakeKey) ? wheelStiffness + 0.25f : wheelStiffness);
            break;
        }
        case ControllerType::DriftVaro: {
            const eng::RigidBody* rb = carRigidbody.Get();
            float v = rb ? transform().InverseTransformDirection(rb->velocity()).x : 0.0f;
            // Grip falls with the square of the sideways speed: 10 m/s gives k = 0.5, which lowers
            // a peak of 1 to 0.5. A non-finite result becomes a huge k, and the clamps below then
            // hold the values at their floors.
            float k = eng::math::Finite(v * v / 200.0f, 1e6f);
            for (const auto& w : frontWheelColliders) {
                eng::PhysicsWheel* pw = WheelOf(w);
                if (!pw) continue;
                eng::FrictionCurve fwd = pw->forwardFriction, side = pw->sidewaysFriction;
                // The front's forward grip may drop to 0.1, whereas the rear keeps at least 0.5
                // and so goes on driving the car through the slide.
                fwd.extremumValue = Clamp(1.0f - k, 0.1f, 1.0f);
                fwd.asymptoteValue = Clamp(0.75f - 0.5f * k, 0.1f, 0.75f);
                side.extremumValue = Clamp(1.0f - k, 0.5f, 1.0f);
                side.asymptoteValue = Clamp(0.75f - 0.5f * k, 0.5f, 0.75f);
                pw->forwardFriction = fwd;
                pw->sidewaysFriction = side;
            }
            for (const auto& w : rearWheelColliders) {
                eng::PhysicsWheel* pw = WheelOf(w);
                if (!pw) continue;
                eng::FrictionCurve fwd = pw->forwardFriction, side = pw->sidewaysFriction;
                fwd.extremumValue = Clamp(1.0f - k, 0.5f, 1.0f);
                fwd.asymptoteValue = 0.8f;
                side.extremumValue = Clamp(1.0f - k, 0.5f, 1.0f);
                side.asymptoteValue = Clamp(0.75f - 0.5f * k, 0.5f, 0.75f);
                pw->forwardFriction = fwd;
                pw->sidewaysFriction = side;
            }
            break;
        }
        // Nothing to adjust per frame; Drift and Fun get their tyre changes from Stabilizer in the
        // physics step.
        case ControllerType::Drift:
        case ControllerType::Fun:
        case ControllerType::Default:
            break;
    }
}

// Ground test and recovery -------------------------------------------------------------------

void VehicleController::WheelGround() {
    int contacts = 0, untagged = 0, grass = 0;
    for (const auto& w : allWheelColliders) {
        eng::WheelHit hit;
        if (!GroundHit(WheelOf(w), hit)) continue;
        ++contacts;
        if (!hit.collider) continue;
        const std::string& tag = hit.collider->tag();
        if (tag == "Untagged") ++untagged;
        if (tag == "Grass") ++grass;
    }
    // True only when every listed wheel touches, so one lifted wheel already counts as airborne
    // for the gearbox, the push and the aids. An empty wheel list counts as grounded.
    isGround = contacts == static_cast<int>(allWheelColliders.size());
    // Grass needs more wheels than untagged ground: two of each gives Untagged. With neither under
    // the wheels the result is None.
    wheelTag = untagged < grass ? "Grass" : (untagged == 0 ? "None" : "Untagged");
}

void VehicleController::PlaceUprightAt(const eng::Vec3& position) {
    transform().SetPositionAndRotation(position, HeadingOnly(transform().rotation()));
}

void VehicleController::RightTheCar() {
    if (eng::RigidBody* rb = carRigidbody.Get()) {
        eng::Vec3 v = rb->velocity();
        // Vertical speed is dropped so the car does not continue a fall after being lifted; its
        // speed along the ground is kept.
        rb->SetVelocity(eng::Vec3(v.x, 0.0f, v.z));
    }
    PlaceUprightAt(transform().position() + eng::Vec3(0.0f, RIGHTING_LIFT, 0.0f));
}

void VehicleController::ResetVehicle() {
    const float dt = engine().time.frameTime;
    eng::RigidBody* rb = carRigidbody.Get();
    // The key works in any position, even on a car standing upright.
    if (resetKey) {
        RightTheCar();
        resetTimer = 0.0f;
        // Cleared on the manager, since Controls would otherwise copy it again and lift the car on
        // the next frame.
        if (MainManager* m = mainManager.Get()) m->reset = false;
        return;
    }
    if (transform().localPosition().y < FALL_OUT_HEIGHT) {
        // Put back at rest: no drift and no spin carried over from the fall.
        if (rb) {
            rb->SetVelocity(eng::Vec3(0.0f));
            rb->SetAngularVelocity(eng::Vec3(0.0f));
        }
        // Returns to the position noted at creation, raised so that the wheels do not start inside
        // the ground.
        PlaceUprightAt(thisTransform + eng::Vec3(0.0f, RIGHTING_LIFT, 0.0f));
        resetTimer = 0.0f;
        return;
    }
    // Only a nearly standing car is timed, so one that is still rolling over is left to finish.
    // Kinematic bodies are skipped.
    if (isMoving || (rb && rb->isKinematic())) return;
    eng::Vec3 e = transform().eulerDegrees();
    // Angles run from 0 to 360, so this means more than 60 degrees to either side: 350 is a lean
    // of 10 and does not count.
    auto tilted = [](float a) { return a > 60.0f && a < 300.0f; };
    if (!(tilted(e.z) || tilted(e.x))) return;
    // The timer is at most 4 s before this line, so only a frame longer than half a second can
    // jump past the wrap and start the count again.
    resetTimer = resetTimer + dt > OVERTURNED_WRAP ? 0.0f : resetTimer + dt;
    if (resetTimer > OVERTURNED_DELAY) {
        RightTheCar();
        resetTimer = 0.0f;
    }
}

// Steering, braking, burnout -----------------------------------------------------------------

void VehicleController::Steer() {
    const eng::RigidBody* rb = carRigidbody.Get();
    float speed = rb ? eng::Magnitude(rb->velocity()) : 0.0f;
    // Moves the steering range from its low-speed to its high-speed value. Sensitivity 90 at 15
    // m/s gives 0.5, so a start of 40 and a lock of 10 allow 25 degrees. Sensitivity 0 uses the
    // lock as soon as the car moves.
    float share = steeringSensitivity > 0.0f ? Clamp01(speed * 3.0f / steeringSensitivity)
                                             : (speed > 0.0f ? 1.0f : 0.0f);
    steeringAngle = steeringAngleStart + (steeringLock - steeringAngleStart) * eng::math::Finite(share);
    // The drift angle from DriftAngleDetector is added to the driver's steering. The clamp below
    // keeps the sum within the current range, so a strong drift cannot turn the wheels further
    // than the driver could.
    float angle = steeringAngle * (steerInput + driftAngle * driftIntensity);
    float limit = std::fabs(steeringAngle);
    for (size_t i = 0; i < 2; ++i) {
        if (eng::PhysicsWheel* pw = PhysicsWheelOf(frontWheelColliders, i))
            pw->steerAngle = Clamp(eng::math::Finite(angle), -limit, limit);
    }
    if (eng::SceneObject* wheel = steeringWheel.Get()) {
        eng::Quat q = wheel->transform().localRotation();
        wheel->transform().SetLocalRotation(eng::QuatFromEuler(eng::Vec3(q.x, q.y, -50.0f * steerInput)));
    }
}

void VehicleController::Brake() {
    float torque = 0.0f;
    // The first matching case wins, so the handbrake's third applies even with the brake key held.
    // At brake torque 3500, coasting with centred steering gives 100 when standing, 50 at half
    // speed and never less than 10.
    if (handbrakeKey) {
        torque = brakeTorque / 3.0f;
    } else if (brakeKey && !(isReverse && reverseGear)) {
        torque = brakeTorque;
    } else if (std::fabs(motorInput) < 0.01f && std::fabs(steerInput) < 0.01f) {
        float share = maxSpeed > 0.0f ? Clamp01(carSpeed / maxSpeed) : 1.0f;
        torque = brakeTorque / 35.0f * std::max(1.0f - share, 0.1f);
    }
    for (const auto& w : allWheelColliders) {
        // Written to every wheel at each step, which is why the cuts made later by the aids last
        // for one step and do not add up.
        if (eng::PhysicsWheel* pw = WheelOf(w)) pw->brakeTorque = eng::math::Finite(torque);
    }
}

void VehicleController::SpinBrake() {
    const float dt = engine().time.frameTime;
    MainManager* m = mainManager.Get();
    bool automatic = m && m->ControllerChoise == 2;
    // Needs a running engine and a car that is not moving. The throttle and handbrake combination
    // is left out in the automatic scheme, where forward throttle is the normal state; the burnout
    // key still works there.
    spinNeutral =
        canControl && !isMoving && ((handbrakeKey && motorInput > 0.0f && !automatic) || burnoutKey);
    if (!spinNeutral) {
        // Spin speed dies away instead of being cleared, so a following burnout starts from what
        // is left.
        currentSpinSpeed = Lerp(currentSpinSpeed, 0.0f, 3.0f * dt);
        return;
    }
    eng::Transform& t = transform();
    // The turning point lies 2 m ahead of the car and moves further out with spin speed, so the
    // tail swings around the nose.
    eng::Vec3 pivot = t.position() + t.forward() * (2.0f + 0.02f * std::fabs(currentSpinSpeed));
    eng::Vec3 axis = t.up();
    float s = std::fabs(steerInput) < 0.1f ? 0.0f : steerInput;
    // Swings slowly between -5 and 5 degrees per second, so the car keeps moving a little even
    // with the steering centred.
    float wobble = eng::math::PingPong(1.5f * static_cast<float>(engine().time.time), 10.0f) - 5.0f;
    currentSpinSpeed = Lerp(currentSpinSpeed, 60.0f * s + wobble, 3.0f * dt);
    if (eng::RigidBody* rb = carRigidbody.Get()) rb->AddForce(t.right() * (s * currentSpinSpeed * 0.05f));
    // Turns the transform directly, so the spin does not depend on tyre grip.
    t.RotateAround(pivot, axis, dt * currentSpinSpeed);
}

// Driver aids --------------------------------------------------------------------------------

void VehicleController::Stabilizer() {
    // The aids need all wheels down; in the air Suspension steadies the car instead.
    if (!isGround) return;
    const float dt = engine().time.frameTime;
    eng::RigidBody* rb = carRigidbody.Get();

    if (setDriftHelper) {
        eng::PhysicsWheel* rear0 = PhysicsWheelOf(rearWheelColliders, 0);
        float f = std::fabs(ForwardSlipOf(rear0));
        float s = std::fabs(SidewaysSlipOf(rear0));
        float k = maxSpeed != 0.0f ? Clamp01(carSpeed / maxSpeed) : 0.0f;
        bool isDefault = controllerType == ControllerType::Default;
        float a = isDefault ? f / 3.0f : f * 0.5f;
        float b = isDefault ? s : s * 0.5f;
        // Combines both slips and scales them by speed. Outside the Default type, forward slip 0.4
        // and sideways slip 0.8 give a = 0.2 and b = 0.4, a mean of 0.3, and 0.15 at half of top
        // speed.
        float x = Clamp01(std::min((a + b) * 0.5f, 1.0f) * k);
        bool driftPresets = controllerType == ControllerType::Drift ||
                            controllerType == ControllerType::DriftVaro ||
                            controllerType == ControllerType::Fun;
        float drag = Clamp(driftHelper * x, 0.0f, 0.75f);
        // Braking in a slide replaces the helper's drag with one set by speed alone, three times
        // as strong for the drift types.
        if ((brakeKey || handbrakeKey) && b > 0.25f) drag = k * (driftPresets ? 0.75f : 0.25f);
        if (rb) rb->drag = eng::math::Finite(drag);

        switch (controllerType) {
            case ControllerType::Drift: {
                // Zero unless the tyre slips both ways: a = 0.2, b = 0.4 at half speed with
                // driftHelper 1 gives q = 0.2. That sets forward stiffness to 1.70 and sideways
                // stiffness to 1.10.
                float q = Clamp01(std::min(a * b * 5.0f, 1.0f) * k * driftHelper);
                const size_t n = allWheelColliders.size();
                if (forwardFrictionCurve.size() < n) forwardFrictionCurve.resize(n);
                if (sidewaysFrictionCurve.size() < n) sidewaysFrictionCurve.resize(n);
                for (size_t i = 0; i < n; ++i) {
                    eng::PhysicsWheel* pw = WheelOf(allWheelColliders[i]);
                    if (!pw) continue;
                    // Starts from the wheel's present curve to keep its other values. The
                    // stiffness is replaced before the grip goes in, so grip already on the wheel
                    // does not build up.
                    eng::FrictionCurve fwd = pw->forwardFriction;
                    fwd.stiffness = 1.75f - 0.25f * q;
                    forwardFrictionCurve[i] = fwd;
                    pw->forwardFriction = OnTyres(fwd);
                    eng::FrictionCurve side = pw->sidewaysFriction;
                    side.stiffness = 1.0f + 0.5f * q;
                    sidewaysFrictionCurve[i] = side;
                    pw->sidewaysFriction = OnTyres(side);
                }
                DriftAngleDetector(dt);
                break;
            }
            case ControllerType::DriftVaro:
                DriftAngleDetector(dt);
                break;
            case ControllerType::Fun:
                // Lifting off the throttle gives the rear an extra 0.25 of grip, which helps to
                // end the slide.
                SetAxleStiffness(frontWheelColliders, wheelStiffness);
                SetAxleStiffness(rearWheelColliders,
                                 std::fabs(motorInput) < 0.1f ? wheelStiffness + 0.25f : wheelStiffness);
                break;
            default:
                break;
        }
    }

    if (setAntiLockBrake) {
        for (const auto& w : allWheelColliders) {
            eng::PhysicsWheel* pw = WheelOf(w);
            if (!pw) continue;
            eng::WheelHit hit;
            if (!pw->GetGroundHit(hit)) continue;
            // 0.5 rad/s is about 4.8 rpm; below that the wheel counts as stopped and keeps its
            // full brake.
            bool turning = std::fabs(pw->rpm() * 2.0f * eng::math::PI / 60.0f) > 0.5f;
            // Compares with the full brake torque, so the weaker handbrake and coasting drag are
            // never cut.
            bool fullBrake = pw->brakeTorque >= brakeTorque;
            bool slipping = std::fabs(hit.forwardSlip) > 0.25f || std::fabs(hit.sidewaysSlip) > 0.25f;
            if (turning && fullBrake && slipping) pw->brakeTorque = pw->brakeTorque * antiLockBrake;
        }
    }

    if (setElectronicStability) {
        float front = SidewaysSlipOf(PhysicsWheelOf(frontWheelColliders, 0)) +
                      SidewaysSlipOf(PhysicsWheelOf(frontWheelColliders, 1));
        float rear = SidewaysSlipOf(PhysicsWheelOf(rearWheelColliders, 0)) +
                     SidewaysSlipOf(PhysicsWheelOf(rearWheelColliders, 1));
        float e = electronicStability * brakeTorque;
        auto setBrake = [&](size_t i, float torque) {
            if (eng::PhysicsWheel* pw = PhysicsWheelOf(allWheelColliders, i)) pw->brakeTorque = torque;
        };
        // Slip at the front is handled first, and the rear only if the front holds. With e = 1500
        // and a rear sum of -0.4, wheel 0 gets 600 and wheel 1 gets 0. These values replace what
        // Brake and the anti-lock aid wrote, and they rely on front wheels at 0 and 1 and rear
        // wheels at 2 and 3.
        if (std::fabs(front) >= 0.25f) {
            setBrake(0, e * std::max(-rear, 0.0f));
            setBrake(1, e * std::max(rear, 0.0f));
        } else if (std::fabs(rear) >= 0.25f) {
            setBrake(2, e * std::max(front, 0.0f));
            setBrake(3, e * std::max(-front, 0.0f));
        }
    }

    // SteerAid and TurnAid both compare the heading with vehicleRotation and then store it, so the
    // first to run in a step uses up the heading change.
    if (setSteerHelper && controllerType != ControllerType::Drift) SteerAid(dt);
    if (setTractionHelper) TractionAid();
    if (setTurnHelper) TurnAid();
}

// Follows the rear wheel's sideways slip for Steer to add to the steering. Slip up to 0.25, or a
// nearly standing car, aims at 0, and easing at 10 per second keeps the front wheels from
// twitching.
void VehicleController::DriftAngleDetector(float dt) {
    float target = 0.0f;
    if (carSpeed > 1.0f) {
        float slip = SidewaysSlipOf(PhysicsWheelOf(rearWheelColliders, 0));
        driftingNow = std::fabs(slip) > 0.25f;
        target = driftingNow ? slip : 0.0f;
    } else {
        driftingNow = false;
    }
    driftAngle = Lerp(driftAngle, target, 10.0f * dt);
}

// Works in two parts: a small turning impulse toward where the front wheel points, then a rotation
// of the velocity to follow the heading. The second part runs without the markers too.
void VehicleController::SteerAid(float dt) {
    eng::RigidBody* rb = carRigidbody.Get();
    if (!rb) return;
    // The markers are made on first use and then kept; they hold the two directions that are
    // compared below.
    if (!steeringDirection.Get() && !velocityDirection.Get()) {
        auto marker = [&](const char* name, const eng::Vec3& localPos) {
            eng::SceneObject* o = engine().CreateObject(name, &object());
            o->transform().SetLocalPosition(localPos);
            o->transform().SetLocalScale(eng::Vec3(0.1f, 0.1f, 3.0f));
            return o;
        };
        steeringDirection = marker("Steering Direction", eng::Vec3(1.0f, 2.0f, 0.0f));
        velocityDirection = marker("Velocity Direction", eng::Vec3(-1.0f, 2.0f, 0.0f));
    }
    eng::SceneObject* steering = steeringDirection.Get();
    eng::SceneObject* velocity = velocityDirection.Get();
    const float forward = ForwardVelocity();
    const float yaw = Yaw();
    if (steering && velocity) {
        // Yaw rate in degrees per second, faded to 0 at a standstill and in reverse. One third of
        // it, at most 45 degrees, becomes the direction of the velocity marker.
        velocityAngle = YawRate() * Clamp01(forward) * RAD2DEG;
        eng::Quat velTarget = eng::AngleAxis(Clamp(velocityAngle / 3.0f, -45.0f, 45.0f), eng::kUp);
        velocity->transform().SetLocalRotation(
            eng::Slerp(velocity->transform().localRotation(), velTarget, 20.0f * dt));
        eng::PhysicsWheel* front0 = PhysicsWheelOf(frontWheelColliders, 0);
        float steer = front0 ? front0->steerAngle : 0.0f;
        steering->transform().SetLocalRotation(eng::AngleAxis(steer, eng::kUp));

        eng::Quat qs = steering->transform().localRotation();
        eng::Quat qv = velocity->transform().localRotation();
        float dot = std::fabs(glm::dot(qs, qv));
        // The angle between two unit quaternions is twice the arc cosine of their dot product.
        // Almost equal ones count as 0, because rounding makes the arc cosine unreliable near 1.
        float theta = dot > 0.999999f ? 0.0f : 2.0f * std::acos(std::min(dot, 1.0f)) * RAD2DEG;
        float sign = (qs.y - qv.y) >= 0.0f ? 1.0f : -1.0f;
        // An angle of 20 degrees at 10 m/s or more gives 20 * 10 / 600 * 0.1 = 0.033 rad/s per
        // step. The sign of the forward speed reverses the push when the car rolls backward.
        float change = sign * theta * Clamp(forward, -10.0f, 10.0f) / 600.0f * 0.1f;
        rb->AddRelativeTorque(eng::Vec3(0.0f, eng::math::Finite(change), 0.0f),
                              eng::ForceMode::VelocityChange);
    }
    // Ignores jumps of 10 degrees or more, such as the step from 359 to 0 or a car that has just
    // been put back. A turn of 2 degrees with steerHelper 0.5 rotates the velocity by 0.5 degrees.
    if (std::fabs(vehicleRotation - yaw) < 10.0f) {
        float turn = (yaw - vehicleRotation) * steerHelper * 0.5f;
        rb->SetVelocity(RotateAboutUp(rb->velocity(), turn));
    }
    vehicleRotation = yaw;
}

void VehicleController::TractionAid() {
    eng::RigidBody* rb = carRigidbody.Get();
    if (!rb) return;
    eng::Transform& t = transform();
    eng::Vec3 up = t.up();
    eng::Vec3 flat = rb->velocity() - up * glm::dot(rb->velocity(), up);
    // A car at rest has no direction of travel; the zero vector then gives an angle of 0 instead
    // of a division by zero.
    eng::Vec3 u = eng::Magnitude(flat) > 1e-5f ? flat / eng::Magnitude(flat) : eng::Vec3(0.0f);
    // Signed angle from the nose to the direction of travel, seen in the car's ground plane. The
    // clamp keeps rounding from pushing the arc sine out of its range.
    float alpha = std::asin(Clamp(glm::dot(glm::cross(t.forward(), u), up), -1.0f, 1.0f));
    const float yawRate = std::fabs(YawRate());
    if (sidewaysFrictionCurve.size() < 2) sidewaysFrictionCurve.resize(2);
    for (size_t k = 0; k < 2; ++k) {
        float stiffness = wheelStiffness;
        if (!(brakeKey || handbrakeKey)) {
            eng::PhysicsWheel* front = PhysicsWheelOf(frontWheelColliders, k);
            float delta = front ? front->steerAngle : 0.0f;
            // Grip is reduced when the wheel steers to the opposite side from the direction of
            // travel, or when either angle is 0. A yaw rate of 1 rad/s with tractionHelper 0.2
            // leaves 80 percent. Braking skips this and restores the full stiffness.
            if (delta * (-alpha) >= 0.0f)
                stiffness = wheelStiffness * Clamp01(1.0f - yawRate * tractionHelper);
        }
        sidewaysFrictionCurve[k].stiffness = stiffness;
        if (eng::PhysicsWheel* pw = PhysicsWheelOf(allWheelColliders, k))
            pw->sidewaysFriction = OnTyres(sidewaysFrictionCurve[k]);
    }
}

void VehicleController::TurnAid() {
    eng::RigidBody* rb = carRigidbody.Get();
    if (!rb) return;
    const float yaw = Yaw();
    // The handbrake switches this off so that the tail can come round without the velocity
    // following the nose.
    if (std::fabs(vehicleRotation - yaw) < 10.0f && !handbrakeKey) {
        rb->SetVelocity(RotateAboutUp(rb->velocity(), (yaw - vehicleRotation) * turnHelper * 0.75f));
    }
    // Stored even when no correction was made, so releasing the handbrake does not apply the whole
    // turn at once.
    vehicleRotation = yaw;
}

// Suspension and body ------------------------------------------------------------------------

void VehicleController::Suspension() {
    // Handles the visible lean of the body, then downforce or righting in the air, then the
    // springs of each wheel. The lean turns the chassis object and leaves the rigid body alone.
    eng::RigidBody* rb = carRigidbody.Get();
    const float dt = engine().time.frameTime;
    eng::Transform& t = transform();

    if (eng::SceneObject* body = chassis.Get(); body && rb) {
        float pitchTarget, rollTarget, limit, rate;
        if (spinNeutral) {
            // A burnout shakes the body by half a degree and leans it with the spin speed.
            pitchTarget = 0.5f * std::sin(15.0f * static_cast<float>(engine().time.time));
            rollTarget = 0.1f * currentSpinSpeed;
            limit = 5.0f;
            rate = 5.0f * dt;
        } else {
            float s = Clamp(SidewaysSlipOf(PhysicsWheelOf(rearWheelColliders, 0)), -1.0f, 1.0f);
            float y = LocalYawRate();
            pitchTarget = rb->angularVelocity().x * chassisVerticalLean;
            // The yaw rate sets how far the body leans and the rear wheel's slip decides to which
            // side.
            rollTarget = std::fabs(y) * (s > 0.0f ? -1.0f : 1.0f) * chassisHorizontalLean;
            limit = 3.0f;
            rate = 3.0f * dt;
        }
        // Rises toward 1 during a burnout and speeds up the final blend to as much as twice its
        // rate.
        spinLerp = Lerp(spinLerp, spinNeutral ? 1.0f : 0.0f, 5.0f * dt);
        verticalLean = Clamp(Lerp(verticalLean, eng::math::Finite(pitchTarget), rate), -limit, limit);
        horizontalLean = Clamp(Lerp(horizontalLean, eng::math::Finite(rollTarget), rate), -limit, limit);
        eng::Transform& ct = body->transform();
        eng::Quat current = ct.localRotation();
        eng::Quat target = eng::QuatFromEuler(eng::Vec3(verticalLean, current.y, horizontalLean));
        ct.SetLocalRotation(eng::Slerp(current, target, rate * (1.0f + Clamp01(spinLerp))));
    }

    if (rb) {
        if (isGround) {
            float r = maxSpeed > 0.0f ? Clamp01(carSpeed / maxSpeed) : 0.0f;
            if (r > 0.0f) {
                // carSpeed times its share of top speed makes downforce grow with the square of
                // speed: 90 of 180 gives 45 * downForce.
                rb->AddForce(-t.up() * (carSpeed * downForce * r));
                rb->AddForce(-rb->velocity() * (r * speedDrag * carSpeed * 0.25f));
            }
        } else {
            eng::Vec3 w = rb->angularVelocity();
            float spin = eng::Magnitude(w);
            eng::Vec3 predictedUp = t.up();
            // Looks ahead to where the car's up axis will point if the spin goes on: 1 rad/s with
            // airStability 0.5 turns it by 28.6 degrees. Correcting that future tilt damps the
            // rotation. The check avoids dividing by a spin of zero.
            if (spin > 1e-6f)
                predictedUp = eng::AngleAxis(spin * RAD2DEG * airStability, w / spin) * predictedUp;
            // The cross product is zero when the predicted axis is upright and otherwise turns it
            // toward world up.
            rb->AddTorque(glm::cross(predictedUp, eng::kUp) * 5625.0f);
            rb->AddForce(-t.up() * (downForce * 8.0f * carSpeed));
        }
    }

    const float gravity = [&] {
        auto* world = engine().FindModule<eng::PhysicsWorld>();
        // Falls back to normal gravity when there is no physics world, so the travel computed
        // below stays usable.
        return world ? eng::Magnitude(world->gravity()) : 9.81f;
    }();
    const float comHeight = rb ? rb->centerOfMass().y : 0.0f;
    for (const auto& w : allWheelColliders) {
        WheelAlignment* a = w.Get();
        eng::PhysicsWheel* pw = a ? a->wheelCollider.Get() : nullptr;
        if (!pw) continue;
        float m = pw->sprungMass();
        eng::SuspensionSpring spring = pw->suspensionSpring;
        // Scaling by the load on the wheel keeps the same bounce for any mass. Frequency 10.3
        // rad/s and 300 kg give about 31827 N/m; damping ratio 0.21 then gives a damper of about
        // 1298.
        spring.spring = naturalFrequency * naturalFrequency * m;
        spring.damper = 2.0f * dampingRatio * std::sqrt(std::max(spring.spring * m, 0.0f));
        pw->suspensionSpring = spring;
        float wheelHeight = t.InverseTransformPoint(a->transform().position()).y;
        // The height from the bottom of the wheel up to the centre of mass, less forcePointShift.
        // Centre at 0.1, wheel at -0.2, radius 0.35 and shift 0.3 give 0.35.
        pw->forceAppPointDistance = comHeight - wheelHeight + pw->radius - forcePointShift;
        float p = spring.targetPosition;
        // Picks the travel at which the spring carries the standing load at its target position:
        // 300 * 9.81 / (0.5 * 31827) = about 0.185 m. A target position of 0 is skipped because it
        // would divide by zero, and a non-finite result keeps the old travel.
        if (p > 0.0f && setSuspDistance && spring.spring > 0.0f)
            pw->suspensionDistance =
                eng::math::Finite(m * gravity / (p * spring.spring), pw->suspensionDistance);
    }
}

void VehicleController::AntiRollBars() {
    eng::RigidBody* rb = carRigidbody.Get();
    if (!rb) return;
    const size_t n = allWheelColliders.size();
    // A wheel without contact counts as fully extended, so the bar sees the greatest difference
    // when one side lifts.
    std::vector<float> travel(n, 1.0f);
    std::vector<bool> grounded(n, false);
    for (size_t i = 0; i < n; ++i) {
        WheelAlignment* a = allWheelColliders[i].Get();
        eng::PhysicsWheel* pw = a ? a->wheelCollider.Get() : nullptr;
        eng::WheelHit hit;
        if (!pw || !pw->GetGroundHit(hit)) continue;
        grounded[i] = true;
        float h = a->transform().InverseTransformPoint(hit.point).y;
        travel[i] = pw->suspensionDistance > 0.0f ? (-h - pw->radius) / pw->suspensionDistance : 1.0f;
    }
    for (size_t i = 0; i + 1 < n; i += 2) {
        // Left travel 0.4 and right 0.6 at antiRoll 10000 give -2000: the left side is pushed up
        // and the right side pulled down by 2000 N. A wheel in the air gets no force, so the other
        // one then acts alone.
        float force = eng::math::Finite((travel[i] - travel[i + 1]) * antiRoll);
        WheelAlignment* left = allWheelColliders[i].Get();
        WheelAlignment* right = allWheelColliders[i + 1].Get();
        if (grounded[i] && left)
            rb->AddForceAtPosition(left->transform().up() * -force, left->transform().position());
        if (grounded[i + 1] && right)
            rb->AddForceAtPosition(right->transform().up() * force, right->transform().position());
    }
    // The yaw push turns a car that rolls; it fades out below YAW_PUSH_FULL_SPEED so that a
    // parked car with the steering held stays where it is.
    if (n >= 2 && grounded[0] && grounded[1]) {
        // At 1.5 m/s the push has half its strength.
        float share = Clamp01(eng::Magnitude(rb->velocity()) / YAW_PUSH_FULL_SPEED);
        rb->AddRelativeTorque(eng::Vec3(0.0f, steerInput * 5000.0f * share, 0.0f));
    }
}

void VehicleController::SetEngineSounds(const eng::AudioClipPtr& lowClip, const eng::AudioClipPtr& highClip) {
    eng::AudioSource* low = engineSoundLow.Get();
    eng::AudioSource* high = engineSoundHigh.Get();
    // Both layers are needed; with one missing, neither clip is changed.
    if (!low || !high) return;
    // Both layers stop before the clips are swapped and then start together, so the new sounds
    // begin at the same point.
    low->Stop();
    high->Stop();
    low->clip = lowClip;
    high->clip = highClip;
    low->Play();
    high->Play();
}

}  // namespace game
