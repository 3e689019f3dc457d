/*
 * Turns catalogue specs into object templates, so that instantiating a car's name assembles its
 * whole hierarchy. Registration prepares the shared effects, trailers and art, then stores a
 * builder with its own copy of the spec for each valid entry. The builder checks the spec, lays
 * out the object tree and wheels, hands those objects to the VehicleController, and only then runs
 * the mesh, interior and lamp builders. Damage, modifications and the optional hitch follow
 * because they work on what is already there. Object names double as lookup paths, so names, child
 * order and build order all matter.
 */
#include "content/cars/CarTemplates.h"

#include <algorithm>
#include <cmath>

#include "content/cars/CarCatalogue.h"
#include "content/cars/CarInterior.h"
#include "content/cars/CarLamps.h"
#include "content/cars/CarModel.h"
#include "content/cars/CarModifications.h"
#include "content/cars/TrailerTemplate.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "game/vehicle/DamageSystem.h"
#include "game/vehicle/TrailerHitch.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"

namespace content {

namespace {

using game::VehicleController;
using game::WheelAlignment;

constexpr float SPRING_TARGET = 0.5f;  // suspension rests half compressed
constexpr float WHEEL_MASS = 20.0f;    // kg

// One row per wheel: names for the physics object, mesh group and visible wheel, plus two flags
// that pick the signs of x (left is negative) and z (front is positive) in the wheel loop.
struct Corner {
    const char* colliderName;
    const char* meshGroup;
    const char* meshName;
    bool left;
    bool front;
};
// The game's wheel order: front pair then rear pair, the left wheel first in each.
constexpr Corner CORNERS[4] = {
    {"Front Left", "WheelMeshFL", "WheelFrontLeft", true, true},
    {"Front Right", "WheelMeshFR", "WheelFrontRight", false, true},
    {"Rear Left", "WheelMeshRL", "WheelRearLeft", true, false},
    {"Rear Right", "WheelMeshRR", "WheelRearRight", false, false},
};

// Position is relative to the parent, so nested groups left at the default zero share the car's
// origin. A null tag leaves the new object's tag untouched.
eng::SceneObject* Child(eng::SceneObject& parent, const std::string& name,
                        const eng::Vec3& localPosition = eng::Vec3(0.0f), const char* tag = nullptr) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    o->transform().SetLocalPosition(localPosition);
    if (tag) o->SetTag(tag);
    return o;
}

// Looping sources start with the car and are kept silent by the car's sound step until it
// raises their volume; the others play when something happens.
eng::Ref<eng::AudioSource> AddSource(eng::SceneObject& at, const eng::AudioClipPtr& clip, bool loop,
                                     float volume) {
    auto* s = at.AddComponent<eng::AudioSource>();
    s->clip = clip;
    s->loop = loop;
    // A looping source given no clip does not start by itself, and neither does a one-shot.
    s->playOnAwake = loop && clip != nullptr;
    s->volume = volume;
    // Fully positional: the sound pans and fades with the listener's place relative to the car.
    s->spatialBlend = 1.0f;
    s->minDistance = 3.0f;
    return s;
}

// The engine number is the suffix of the bank's clip names, so 2 fetches "engine idle 2", "engine
// low 2", "engine high 2" and "engine start 2". It has to be a character the bank knows;
// EngineSoundOf supplies 0 to 3.
void BuildAudio(eng::SceneObject& root, VehicleController& car, int engineSound) {
    eng::Engine& engine = root.engine();
    auto& bank = engine.Module<eng::SoundBank>();
    eng::SceneObject* audio = Child(root, "Audio", eng::Vec3(0.0f, 0.6f, 0.0f));
    std::string v = std::to_string(engineSound);
    car.engineSoundIdle = AddSource(*audio, bank.Get("engine idle " + v), true, 0.0f);
    car.engineSoundLow = AddSource(*audio, bank.Get("engine low " + v), true, 0.0f);
    car.engineSoundHigh = AddSource(*audio, bank.Get("engine high " + v), true, 0.0f);
    car.engineStartSound = AddSource(*audio, bank.Get("engine start " + v), false, 0.8f);
    car.gearSound = AddSource(*audio, nullptr, false, 0.7f);
    car.windSound = AddSource(*audio, bank.Get("wind"), true, 0.0f);
    car.brakeSound = AddSource(*audio, bank.Get("brake squeal"), true, 0.0f);
    car.reverseSound = AddSource(*audio, bank.Get("reverse beep"), true, 0.0f);
    car.reverseSound->playOnAwake = false;  // the beeper starts when the car reverses
    car.skidSound = AddSource(*audio, bank.Get("skid"), true, 0.0f);
    car.indicatorSound = AddSource(*audio, bank.Get("indicator tick"), true, 0.6f);
    // Unlike the other loops this one starts at an audible volume, 0.6, so the mute is what keeps
    // it quiet until the indicators are used.
    car.indicatorSound->mute = true;
    car.crashSound = AddSource(*audio, nullptr, false, 1.0f);
    car.wheelSound = AddSource(*audio, bank.Get("bump"), false, 0.6f);
    car.blowoutSound = AddSource(*audio, bank.Get("blow off"), false, 0.8f);
    car.flameSound = AddSource(*audio, nullptr, false, 0.8f);
    // Clip lists for sounds with variants. The gear, crash and flame sources above were made
    // without a clip, so these lists are where theirs come from.
    car.skidClips = {bank.Get("skid"), bank.Get("skid soft")};
    car.crashClips = {bank.Get("crash 0"), bank.Get("crash 1"), bank.Get("crash 2")};
    car.blowoutClip = {bank.Get("blow off")};
    car.gearClips = {bank.Get("gear clunk")};
    car.flameClips = {bank.Get("exhaust pop 0"), bank.Get("exhaust pop 1"), bank.Get("exhaust pop 2")};
}

// The ball just behind the rear bumper at the trailer's drawbar height; the chase camera
// stands back far enough to see the truck over the trailer's roof.
void AddTrailerHitch(eng::SceneObject& root, const CarSpec& spec, VehicleController& car) {
    // Covers a truck built on its own, before RegisterCarTemplates has run.
    if (!root.engine().HasTemplate(spec.trailer)) RegisterTrailerTemplates(root.engine());
    const TrailerShape trailer;
    auto* hitch = root.AddComponent<game::TrailerHitch>();
    hitch->trailerTemplate = spec.trailer;
    // 0.15 m behind the rear end: a 5 m truck has its ball at z = -2.65.
    hitch->hitchPoint = eng::Vec3(0.0f, trailer.hitchHeight, -0.5f * spec.length - 0.15f);
    // Adds half the truck, the trailer's hitch-to-centre distance, half its box and 6 m of clear
    // view. It only ever raises the distance, so the controller's own baseDistance must be set
    // before this runs.
    car.baseDistance =
        std::max(car.baseDistance, 0.5f * spec.length + trailer.hitchZ() + 0.5f * trailer.boxLength + 6.0f);
}

}  // namespace

bool BuildCarTemplate(eng::SceneObject& root, const CarSpec& spec, std::string& error) {
    // Comes before anything is added to root, so a refused spec leaves no half-built car behind.
    // The caller gets the same text that is logged.
    if (!ValidateCarSpec(spec, error)) {
        eng::Log::Error(error);
        return false;
    }
    const CarShape shape = ShapeOf(spec);
    root.SetTag("Player");
    // The wheels raise these effects; a car built on its own still finds them.
    if (!root.engine().HasTemplate(ASPHALT_DUST_TEMPLATE) ||
        !root.engine().HasTemplate(GRASS_DUST_TEMPLATE) || !root.engine().HasTemplate(SPARKS_TEMPLATE))
        RegisterCarEffects(root.engine());

    // Body and centre of mass.
    auto* body = root.AddComponent<eng::RigidBody>();
    body->SetMass(spec.mass);
    // Smooths the drawn pose between physics steps; without it the car would appear to judder at
    // frame rates that don't match the physics rate.
    body->interpolation = eng::Interpolation::Interpolate;
    // Sweeps the motion between steps, so a fast car doesn't pass through thin walls.
    body->SetCollisionDetection(eng::CollisionDetection::Continuous);
    // The marker sits 5% of the wheelbase ahead of the middle, putting slightly more weight on the
    // front axle: 0.13 m forward for a 2.6 m wheelbase.
    eng::SceneObject* centre =
        Child(root, "CenterofMass", eng::Vec3(0.0f, spec.centerOfMassHeight, 0.05f * spec.wheelbase),
              "CenterofMass");

    // The body's boxes are on "Collision Box": the name missions and ambient cars know the
    // player's car by.
    eng::SceneObject* collider = Child(*Child(root, "Collider"), "Collision Box");
    {
        // The lower box fills the space from the underside to the belt line. With clearance 0.15
        // and belt 0.95 it is 0.8 m high, centred at 0.55. The 0.1 minimum keeps the box from
        // becoming flat or inverted on a very shallow body.
        float lowerHeight = std::max(shape.belt - shape.clearance, 0.1f);
        auto* lower = collider->AddComponent<eng::BoxCollider>();
        lower->SetCenter(eng::Vec3(0.0f, shape.clearance + lowerHeight * 0.5f, 0.0f));
        lower->SetSize(eng::Vec3(spec.width, lowerHeight, spec.length));
        // The cabin box stands on the belt line between windscreen and rear window, at 80% of the
        // body width. The minimums keep both dimensions positive when the roof is barely above the
        // belt or the windows nearly meet.
        float cabinHeight = std::max(shape.height - shape.belt, 0.05f);
        float cabinLength = std::max(shape.screenZ - shape.rearWindowZ, 0.3f);
        auto* cabin = collider->AddComponent<eng::BoxCollider>();
        cabin->SetCenter(
            eng::Vec3(0.0f, shape.belt + cabinHeight * 0.5f, 0.5f * (shape.screenZ + shape.rearWindowZ)));
        cabin->SetSize(eng::Vec3(spec.width * 0.8f, cabinHeight, cabinLength));
    }

    // The leaning body and everything that moves with it.
    eng::SceneObject* joints = Child(root, "ConfigurableJoints");
    eng::SceneObject* chassis = Child(*joints, "Chassis", eng::Vec3(0.0f), "Chassis");
    eng::SceneObject* vehicle = Child(*chassis, "Vehicle");
    eng::SceneObject* carGroup = Child(*vehicle, "Car");
    // The damage step finds this object again by its full path from root. Renaming any link of
    // that path would drop the body from the deformable parts without an error.
    eng::SceneObject* bodyMesh = Child(*carGroup, "Body");
    Child(*bodyMesh, "Glass 0");
    Child(*bodyMesh, "Glass 1");
    const DriverSeat seat = DriverSeatOf(shape);
    // The interior point is the first child of a mount of its own: the interior camera turns
    // the mount with the body's roll and hangs under the point.
    eng::SceneObject* head = Child(*carGroup, "Driver Head", seat.eyes);
    Child(*head, "Interior", eng::Vec3(0.0f), "Interior");
    Child(*carGroup, "Character", seat.hips, "Character");
    eng::SceneObject* column = Child(*carGroup, "Steering Column", seat.wheel);
    // The tilt is on the column, not the wheel, so the steering wheel can turn about its own axis
    // without disturbing the pitch.
    column->transform().SetLocalRotation(eng::QuatFromEuler(eng::Vec3(seat.wheelPitch, 0.0f, 0.0f)));
    eng::SceneObject* steeringWheel = Child(*column, "Steering Wheel");

    // The three groups start empty. Whatever children they hold when the damage step runs are
    // registered as deformable.
    eng::SceneObject* modifications = Child(*vehicle, "Modifications");
    Child(*modifications, "Hoods");
    Child(*modifications, "Roofs");
    Child(*modifications, "Spoilers");

    eng::SceneObject* lights = Child(*vehicle, "Lights");
    eng::SceneObject* headLights = Child(*lights, "Head Lights");
    eng::SceneObject* brakeLights = Child(*lights, "Brake Lights");
    eng::SceneObject* reverseLights = Child(*lights, "Reverse Lights");
    eng::SceneObject* indicators = Child(*lights, "Indicator Lights");
    // Half extents turn sizes into offsets from the car's centre. A car 1.8 m wide and 4.4 m long
    // gives 0.9 and 2.2, so its indicators sit at x = ±0.765 and z = ±2.2.
    const float halfW = spec.width * 0.5f, halfL = spec.length * 0.5f;
    // Child order is the indicator order: [0], [1] left front and rear, [2], [3] right.
    Child(*indicators, "Indicator Front Left", eng::Vec3(-halfW * 0.85f, shape.noseTop - 0.12f, halfL));
    Child(*indicators, "Indicator Rear Left", eng::Vec3(-halfW * 0.85f, shape.tailTop - 0.12f, -halfL));
    Child(*indicators, "Indicator Front Right", eng::Vec3(halfW * 0.85f, shape.noseTop - 0.12f, halfL));
    Child(*indicators, "Indicator Rear Right", eng::Vec3(halfW * 0.85f, shape.tailTop - 0.12f, -halfL));

    eng::SceneObject* exhaust =
        Child(*vehicle, "Exhaust", eng::Vec3(-0.3f * halfW, shape.clearance + 0.08f, -halfL));
    eng::SceneObject* normalExhaust = Child(*exhaust, "Normal Exhaust");
    eng::SceneObject* smoke = Child(*exhaust, "Smoke");
    // One level deeper than the other exhaust objects: it hangs under "Smoke", so switching that
    // parent off hides it too.
    eng::SceneObject* heavyExhaust = Child(*smoke, "Heavy Exhaust");
    eng::SceneObject* boostExhaust = Child(*exhaust, "Boost Exhaust");
    eng::SceneObject* fireExhaust = Child(*exhaust, "Fire Exhaust");

    // At roof height under the chassis, so it moves with the body's lean. The path points below
    // hang from root and do not.
    Child(*chassis, "Follow", eng::Vec3(0.0f, shape.height, 0.0f), "Follow");
    // Where the computer cars escorting or chasing the player aim: behind either side and
    // straight behind.
    Child(root, "Path Vehicle Left", eng::Vec3(-5.0f, 0.0f, -7.0f), "pathVehicleLeft");
    Child(root, "Path Vehicle Middle", eng::Vec3(0.0f, 0.0f, -10.0f), "pathVehicleMiddle");
    Child(root, "Path Vehicle Right", eng::Vec3(5.0f, 0.0f, -7.0f), "pathVehicleRight");

    // Wheels: the physics wheel and its wheel component on one object, the visible wheel under
    // "Wheels Mesh".
    eng::SceneObject* wheelMeshes = Child(root, "Wheels Mesh");
    eng::SceneObject* wheelColliders = Child(root, "Wheel Colliders");
    std::vector<eng::Ref<WheelAlignment>> wheels;
    // The index reads CORNERS and spec.wheelRadii together, so the radii must be in the same
    // order: front left, front right, rear left, rear right.
    for (size_t i = 0; i < 4; ++i) {
        const Corner& c = CORNERS[i];
        float r = spec.wheelRadii[i];
        float x = (c.left ? -0.5f : 0.5f) * spec.track;
        float z = (c.front ? 0.5f : -0.5f) * spec.wheelbase;
        // The anchor sits so that the wheel centre is one radius above the ground at rest.
        float anchorY = r + spec.suspensionTravel * (1.0f - SPRING_TARGET);
        // With radius 0.32 and travel 0.2 the anchor is at 0.42. A half-compressed spring lets the
        // wheel hang 0.1 below it, which puts the centre at 0.32, the height given to the visible
        // wheel.
        eng::SceneObject* wheelObject = Child(*wheelColliders, c.colliderName, eng::Vec3(x, anchorY, z));
        auto* pw = wheelObject->AddComponent<eng::PhysicsWheel>();
        pw->radius = r;
        pw->mass = WHEEL_MASS;
        pw->suspensionDistance = spec.suspensionTravel;
        // Must stay the same value the anchor height was worked out from, or the car would rest
        // above or below its intended ride height.
        pw->suspensionSpring.targetPosition = SPRING_TARGET;

        eng::SceneObject* group = Child(*wheelMeshes, c.meshGroup);
        eng::SceneObject* visible = Child(*group, c.meshName, eng::Vec3(x, r, z));
        auto* alignment = wheelObject->AddComponent<WheelAlignment>();
        alignment->isLeftWheel = c.left;
        alignment->wheelCollider = pw;
        alignment->wheelTransform = visible;
        alignment->wheelCamber = spec.tuningCamber;
        alignment->wheelSide = spec.tuningOffset;
        alignment->wheelSize = spec.tuningSize;
        alignment->shouldRPMRotation = true;
        wheels.emplace_back(alignment);
    }

    eng::SceneObject* substrate = Child(root, "Substrate");
    Child(*substrate, "Mesh", eng::Vec3(0.0f, shape.clearance, 0.0f));

    auto* car = root.AddComponent<VehicleController>();
    car->allWheelColliders = wheels;
    // Relies on the loop having filled the list in CORNERS order: 0 and 1 are the front pair, 2
    // and 3 the rear.
    car->frontWheelColliders = {wheels[0], wheels[1]};
    car->rearWheelColliders = {wheels[2], wheels[3]};
    car->steeringWheel = steeringWheel;
    car->engineTorque = spec.engineTorque;
    car->brakeTorque = spec.brakeTorque;
    car->maxSpeed = spec.maxSpeed;
    car->maxReverseSpeed = spec.maxReverseSpeed;
    car->totalGears = spec.totalGears;
    car->steeringSensitivity = spec.steeringSensitivity;
    car->tyreGrip = spec.grip;
    car->speedDrag = spec.speedDrag;
    // Plain casts: the spec's numbering for drive and controller type has to match the order of
    // the controller's enums. Reordering either side would silently change how cars drive.
    car->driveType = static_cast<VehicleController::DriveType>(spec.driveType);
    car->controllerType = static_cast<VehicleController::ControllerType>(spec.controllerType);
    car->centerOfMass = centre;
    car->carRigidbody = body;
    car->chassis = chassis;
    car->suspensionProfile = spec.tuningDamper;
    // 1.6 car lengths, but at least 8 m. The minimum applies up to 5 m: a 4.4 m car gives 7.04 and
    // gets 8, a 6 m truck gets 9.6.
    car->baseDistance = std::max(8.0f, spec.length * 1.6f);
    car->headLights = headLights;
    car->brakeLights = brakeLights;
    car->reverseLights = reverseLights;
    car->indicatorLights = indicators;
    car->normalExhaustGas = normalExhaust;
    car->heavyExhaustGas = heavyExhaust;
    car->boostExhaustGas = boostExhaust;
    car->fireExhaustGas = fireExhaust;
    // Effects are handed over as template names, not objects, which is why the start of the build
    // makes sure those names are registered.
    car->asphaltParticleFX = ASPHALT_DUST_TEMPLATE;
    car->grassParticleFX = GRASS_DUST_TEMPLATE;
    car->sparkParticleFX = SPARKS_TEMPLATE;
    BuildAudio(root, *car, EngineSoundOf(spec));

    BuildCarModel(root, spec);
    BuildCarInterior(root, spec);
    BuildCarLamps(root, spec);
    // The body and its bolt-on parts dent; each car works on copies of their meshes.
    auto* damage = root.AddComponent<game::DamageSystem>();
    if (eng::SceneObject* c = root.Find("Collider")) damage->mainCollider = c->GetComponent<eng::Collider>();
    for (const char* path : {"ConfigurableJoints/Chassis/Vehicle/Car/Body"}) {
        if (eng::SceneObject* part = root.Find(path)) damage->deformableParts.emplace_back(part);
    }
    // Takes the direct children of each group as separate parts, not the group itself. It is a
    // snapshot: children added after this loop are not in the list.
    for (const char* group : {"ConfigurableJoints/Chassis/Vehicle/Modifications/Hoods",
                              "ConfigurableJoints/Chassis/Vehicle/Modifications/Roofs",
                              "ConfigurableJoints/Chassis/Vehicle/Modifications/Spoilers"}) {
        if (eng::SceneObject* g = root.Find(group)) {
            for (eng::Transform* child : g->transform().children())
                damage->deformableParts.emplace_back(&child->object());
        }
    }
    AddCarModifications(root, spec);
    // An empty trailer name means the car tows nothing and gets no hitch.
    if (!spec.trailer.empty()) AddTrailerHitch(root, spec, *car);
    return true;
}

// The first match wins, so the order matters: a truck with "V8" in its name still gets 3, and a
// kei car with at least 3300 torque gets 2. For other styles without "V8", torque 2299 gives 0,
// 2300 gives 1 and 3300 gives 2.
int EngineSoundOf(const CarSpec& spec) {
    if (spec.style == "truck" || spec.style == "van") return 3;
    const bool named = spec.name.find("V8") != std::string::npos;
    if (named || spec.style == "muscle" || spec.engineTorque >= 3300.0f) return 2;
    if (spec.style == "kei" || spec.engineTorque < 2300.0f) return 0;
    return 1;
}

// The shared art has to exist before the first car is instantiated, so it is made here ahead of
// the loop. No car is built yet; the stored functions run when a template is instantiated.
void RegisterCarTemplates(eng::Engine& engine) {
    RegisterCarEffects(engine);
    RegisterTrailerTemplates(engine);
    AddCarModificationArt(engine);
    for (CarCatalogueEntry& entry : LoadCarCatalogue()) {
        if (!entry.valid) continue;  // already logged with the car and the field
        CarSpec spec = std::move(entry.spec);
        std::string name = spec.name;
        // Captures the spec by value, so the template doesn't depend on the catalogue entry that
        // was moved from. The local error text can be dropped because BuildCarTemplate logs a
        // failure itself.
        engine.RegisterTemplate(name, [spec](eng::SceneObject& root) {
            std::string error;
            BuildCarTemplate(root, spec, error);
        });
    }
}

// Refused entries are listed too, although they have no template. Skipping them would shift the
// later names and break the match between position and car number.
std::vector<std::string> CarTemplateNames() {
    std::vector<std::string> names;
    for (const CarCatalogueEntry& e : LoadCarCatalogue()) names.push_back(e.spec.name);
    return names;
}

}  // namespace content
