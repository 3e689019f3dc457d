/*
 * Builds the computer-driven cars: meshes and materials are made once per template, and each
 * spawned copy gets its own body, collider, wheels, lights and controller around them.
 * Registration stores the shared parts in the template's callback, which picks one of two builders
 * by kind. Path cars have their origin on the ground and stand on physics wheels, while ambient
 * cars have it at ride height and use a kinematic body. Meshes and the objects placed around them
 * must assume the same origin height, or body, wheels and collider come apart.
 */
#include "content/TrafficCars.h"

#include <memory>
#include <string>
#include <vector>

#include "content/cars/CarShadow.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "game/traffic/AmbientCars.h"
#include "game/traffic/ArtificialVehicleController.h"

namespace content {

namespace {

using eng::Color;
using eng::Vec3;

// The outline of a computer car (metres; origin on the ground under its centre, z forward).
struct Outline {
    // cabinShift moves the cabin along z, so a negative value sets it towards the rear. wheelbase
    // is the distance between the two axles.
    float length, width, bodyHeight, cabinHeight, cabinLength, cabinShift, wheelRadius, wheelbase;
};
// Overall height follows from the fields: the saloon's underside is at 0.34 * 0.6 = 0.204, and
// 0.75 + 0.55 on top gives about 1.5 m. The van comes to about 2.17 m.
constexpr Outline SALOON{4.3f, 1.8f, 0.75f, 0.55f, 2.1f, -0.2f, 0.34f, 2.6f};
constexpr Outline VAN{4.8f, 1.95f, 1.0f, 0.95f, 3.2f, -0.6f, 0.36f, 2.9f};

struct Look {
    Outline outline;
    Color paint;
    Color cabin;
    bool lightBar;  // police
};

// The parts every copy of one template shares, built once so the copies share draw calls.
struct SharedParts {
    // The lenses are meshes apart from the body so that head and brake lights can sit on objects
    // of their own and be switched separately.
    eng::MeshPtr body, wheel, headLenses, brakeLenses;
    eng::MaterialPtr paint, wheelMaterial, headGlow, brakeGlow;
};

eng::MaterialPtr Matte(const std::string& name, const Color& c, float gloss) {
    auto m = std::make_shared<eng::Material>("Standard");
    m->name = name;
    m->SetColor(c);
    // Set only if the shader has the property, so the helper also works with a shader that has no
    // gloss.
    if (m->HasProperty("_Glossiness")) m->SetFloat("_Glossiness", gloss);
    return m;
}

// Starts from a matte material and gives the emission the same colour as the surface, so the lens
// looks lit without a light being added.
eng::MaterialPtr Glow(const std::string& name, const Color& c) {
    auto m = Matte(name, c, 0.6f);
    if (m->HasProperty("_EmissionColor")) m->SetColor("_EmissionColor", c);
    return m;
}

SharedParts MakeParts(const Look& look, float originHeight) {
    const Outline& o = look.outline;
    SharedParts p;
    eng::MeshBuilder b;
    // Height of the underside relative to the object's origin, which the other heights build on.
    // For the saloon it is 0.204 with the origin on the ground, and 0.204 - 0.75 = -0.546 for an
    // ambient car. Being below the axle, it lets the body hide the upper part of the wheels.
    const float floor = o.wheelRadius * 0.6f - originHeight;
    // Lower body, cabin and a darker bumper line; the paint comes from the vertex colours.
    b.color = look.paint;
    // Boxes are given by centre and full size, hence half the height on top of the floor: 0.204 +
    // 0.375 = 0.579 for a saloon on the ground.
    b.AddRoundedBox({0.0f, floor + o.bodyHeight * 0.5f, 0.0f}, {o.width, o.bodyHeight, o.length}, 0.12f, 2);
    b.color = look.cabin;
    b.AddRoundedBox({0.0f, floor + o.bodyHeight + o.cabinHeight * 0.5f, o.cabinShift},
                    {o.width * 0.86f, o.cabinHeight, o.cabinLength}, 0.1f, 2);
    b.color = Color(0.12f, 0.12f, 0.14f, 1.0f);
    // The bumpers are 2% wider than the body, so on the saloon they stand out 1.8 cm on each side
    // instead of sharing its side faces.
    b.AddBox({0.0f, floor + 0.15f, o.length * 0.5f}, {o.width * 1.02f, 0.22f, 0.16f});
    b.AddBox({0.0f, floor + 0.15f, -o.length * 0.5f}, {o.width * 1.02f, 0.22f, 0.16f});
    if (look.lightBar) {
        b.color = Color(0.15f, 0.3f, 1.0f, 1.0f);
        // The two lamps are 0.55 wide and centred 0.3 off the middle, which leaves a 5 cm gap
        // between them. Their undersides are 1 cm above the roof.
        b.AddBox({-0.3f, floor + o.bodyHeight + o.cabinHeight + 0.08f, o.cabinShift}, {0.55f, 0.14f, 0.3f});
        b.color = Color(1.0f, 0.12f, 0.1f, 1.0f);
        b.AddBox({0.3f, floor + o.bodyHeight + o.cabinHeight + 0.08f, o.cabinShift}, {0.55f, 0.14f, 0.3f});
        b.color = Color(0.08f, 0.08f, 0.1f, 1.0f);
        // A dark band along the doors, 1 cm proud of the body on each side so that the faces do
        // not coincide and flicker.
        b.AddBox({0.0f, floor + o.bodyHeight * 0.55f, 0.0f}, {o.width + 0.02f, 0.2f, o.length * 0.5f});
    }
    p.body = b.Build();
    // White leaves the vertex colours unchanged, so one material can draw the paint, cabin and
    // bumpers together.
    p.paint = Matte("Traffic Paint", Color::White(), 0.55f);
    p.wheel = eng::MeshBuilder::Wheel(o.wheelRadius, 0.24f, eng::RimDesign::Dish, 16);
    p.wheelMaterial = Matte("Traffic Wheel", Color(0.2f, 0.2f, 0.22f, 1.0f), 0.3f);
    eng::MeshBuilder head, brake;
    for (float x : {-o.width * 0.33f, o.width * 0.33f}) {
        // The lens is 4 cm deep and centred 1 cm beyond the body's end: 1 cm is sunk in and 3 cm
        // shows.
        head.AddBox({x, floor + o.bodyHeight * 0.7f, o.length * 0.5f + 0.01f}, {0.36f, 0.14f, 0.04f});
        brake.AddBox({x, floor + o.bodyHeight * 0.7f, -o.length * 0.5f - 0.01f}, {0.36f, 0.14f, 0.04f});
    }
    p.headLenses = head.Build();
    p.brakeLenses = brake.Build();
    p.headGlow = Glow("Traffic Head Lights", Color(1.0f, 0.95f, 0.8f, 1.0f));
    p.brakeGlow = Glow("Traffic Brake Lights", Color(1.0f, 0.08f, 0.05f, 1.0f));
    return p;
}

eng::SceneObject* Child(eng::SceneObject& parent, const std::string& name, const Vec3& at = Vec3(0.0f)) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    o->transform().SetLocalPosition(at);
    return o;
}

void Draw(eng::SceneObject& o, const eng::MeshPtr& mesh, const eng::MaterialPtr& material, bool shadows) {
    auto* r = o.AddComponent<eng::MeshRenderer>(mesh, material);
    r->castShadows = shadows;
}

eng::AudioSource* EngineSound(eng::SceneObject& at, const char* clip) {
    auto* s = at.AddComponent<eng::AudioSource>();
    s->clip = at.engine().Module<eng::SoundBank>().Get(clip);
    s->loop = true;
    s->playOnAwake = true;
    s->volume = 0.35f;
    // Fully positional, so the engine is heard from where the car is.
    s->spatialBlend = 1.0f;
    s->minDistance = 4.0f;
    return s;
}

// The wheel positions in the game's order: front pair then rear pair, left first.
Vec3 Corner(const Outline& o, int i, float y) {
    // Odd indexes are on the right and indexes below 2 are at the front: wheel 1 of the saloon is
    // at x = 0.5 * (1.8 - 0.26) = 0.77 and z = 1.3. The 0.26 inset keeps the outer face of the
    // 0.24 m wide wheel 1 cm inside the body's side.
    return {(i % 2 == 0 ? -0.5f : 0.5f) * (o.width - 0.26f), y, (i < 2 ? 0.5f : -0.5f) * o.wheelbase};
}

// Heights here are measured from the ground, so the parts must have been made with an origin
// height of 0.
void BuildPathCar(eng::SceneObject& root, const Look& look, const SharedParts& parts, bool police) {
    const Outline& o = look.outline;
    auto* body = root.AddComponent<eng::RigidBody>();
    body->SetMass(1200.0f);
    // Smooths the drawn motion between physics steps, which would otherwise show as jitter when
    // frames and steps do not line up.
    body->interpolation = eng::Interpolation::Interpolate;
    eng::SceneObject* centre = Child(root, "Centre Of Mass", {0.0f, 0.45f, 0.05f});
    eng::SceneObject* shell = Child(root, "Body");
    Draw(*shell, parts.body, parts.paint, true);
    auto* box = shell->AddComponent<eng::BoxCollider>();
    const float floor = o.wheelRadius * 0.6f;
    // One box covers body and cabin, from 0.204 to about 1.5 m on the saloon. The space below it
    // is left to the wheels, which have to carry the car.
    box->SetCenter({0.0f, floor + (o.bodyHeight + o.cabinHeight) * 0.5f, 0.0f});
    box->SetSize({o.width, o.bodyHeight + o.cabinHeight, o.length});
    eng::SceneObject* head = Child(root, "Night Lights");
    Draw(*head, parts.headLenses, parts.headGlow, false);
    eng::SceneObject* brake = Child(root, "Brake Lights");
    Draw(*brake, parts.brakeLenses, parts.brakeGlow, false);

    auto* car = root.AddComponent<game::ArtificialVehicleController>();
    // At rest the spring sits at half its travel, so the wheel hangs 0.2 * 0.5 = 0.1 m below its
    // anchor. For the saloon the anchor goes to 0.44 m, which puts the wheel centre at 0.34 m, its
    // radius.
    constexpr float TRAVEL = 0.2f, TARGET = 0.5f;
    eng::SceneObject* wheels = Child(root, "Wheels");
    const char* names[4] = {"Front Left", "Front Right", "Rear Left", "Rear Right"};
    for (int i = 0; i < 4; ++i) {
        // Anchored so the wheel centre rests one radius above the ground.
        eng::SceneObject* anchor =
            Child(*wheels, names[i], Corner(o, i, o.wheelRadius + TRAVEL * (1.0f - TARGET)));
        auto* w = anchor->AddComponent<eng::PhysicsWheel>();
        w->radius = o.wheelRadius;
        w->suspensionDistance = TRAVEL;
        w->suspensionSpring.targetPosition = TARGET;
        // The visible wheel is a child of the car, not of the anchor, and starts at the resting
        // height.
        eng::SceneObject* model = Child(root, std::string(names[i]) + " Wheel", Corner(o, i, o.wheelRadius));
        Draw(*model, parts.wheel, parts.wheelMaterial, false);
        // Both lists are filled in the same pass, so index i means the same corner in each.
        car->wheelColliders.emplace_back(w);
        car->wheelTransforms.emplace_back(model);
    }
    car->nightLights = head;
    car->brakeLights = brake;
    car->centerOfMass = centre;
    car->carRigidbody = body;
    // This flag is separate from the look's light bar; the template table has to set the two in
    // agreement.
    car->isPolice = police;
    car->engineSound = EngineSound(*Child(root, "Engine Sound", {0.0f, 0.6f, 1.2f}), "engine low 1");
    // Only the head lights are switched off here; the brake lights are left as created.
    head->SetActive(false);
    AddCarShadow(root, o.length, o.width, 0.0f, floor);
}

// The parts must have been made with AMBIENT_RIDE_HEIGHT, because each height here is relative to
// an origin that far above the road.
void BuildAmbientCar(eng::SceneObject& root, const Look& look, const SharedParts& parts, bool trigger) {
    const Outline& o = look.outline;
    auto* body = root.AddComponent<eng::RigidBody>();
    body->SetMass(1000.0f);
    // There are no physics wheels to hold this car up, so under gravity it would drop onto its
    // collider. A kinematic body stays at the height it is given.
    body->SetKinematic(true);
    body->SetUseGravity(false);
    eng::SceneObject* shell = Child(root, "Body");
    Draw(*shell, parts.body, parts.paint, true);
    auto* box = shell->AddComponent<eng::BoxCollider>();
    // Has to match the floor used for the meshes: -0.546 for a saloon, so the collider lies over
    // the drawn body.
    const float floor = o.wheelRadius * 0.6f - AMBIENT_RIDE_HEIGHT;
    box->SetCenter({0.0f, floor + (o.bodyHeight + o.cabinHeight) * 0.5f, 0.0f});
    box->SetSize({o.width, o.bodyHeight + o.cabinHeight, o.length});
    // The road is 0.75 m below this origin, where a path car passes 0.
    AddCarShadow(root, o.length, o.width, -AMBIENT_RIDE_HEIGHT, floor);
    eng::SceneObject* brake = Child(root, "Brake Lights");
    Draw(*brake, parts.brakeLenses, parts.brakeGlow, false);
    eng::SceneObject* head = Child(root, "Night Lights");
    Draw(*head, parts.headLenses, parts.headGlow, false);
    // Collected first because the controller that receives the wheels is chosen further down.
    std::vector<eng::Ref<eng::SceneObject>> wheels;
    for (int i = 0; i < 4; ++i) {
        eng::SceneObject* model =
            Child(root, "Wheel " + std::to_string(i), Corner(o, i, o.wheelRadius - AMBIENT_RIDE_HEIGHT));
        Draw(*model, parts.wheel, parts.wheelMaterial, false);
        wheels.emplace_back(model);
    }
    eng::SceneObject* sound = Child(root, "Engine Sound", {0.0f, 0.0f, 1.2f});
    eng::AudioSource* source = EngineSound(*sound, "engine idle 2");
    // The ray version is finished inside this branch and returns, so it never gets the trigger box
    // below.
    if (!trigger) {
        auto* car = root.AddComponent<game::IntelligenceCarController>();
        car->WheelTransforms = wheels;
        car->BrakeLights = brake;
        car->EngineSound = sound;
        // Ahead of the bumper by a few car lengths at town speed.
        car->RayLength = o.length * 0.5f + 6.0f;
        car->WheelSpeed = 3.0f;
        // This controller is not handed the head lights, so they are switched off here. The
        // trigger version receives them as nightLights and leaves their state alone.
        head->SetActive(false);
        return;
    }
    // The stopping zone: a box ahead of the bumper, as wide as the car.
    auto* zone = root.AddComponent<eng::BoxCollider>();
    zone->SetTrigger(true);
    // For the 4.8 m van the centre is at 2.4 + 3.6 = 6 m and the zone runs from 3 to 9 m, so it
    // starts 0.6 m clear of the bumper. In height it reaches from just below the road to 1.95 m
    // above it.
    zone->SetCenter({0.0f, 0.2f, o.length * 0.5f + 3.6f});
    zone->SetSize({o.width + 0.4f, 2.0f, 6.0f});
    auto* car = root.AddComponent<game::IntelligenceVehicleController>();
    car->wheelTransforms = wheels;
    car->brakeLights = brake;
    car->nightLights = head;
    car->engineSound = source;
    // 0.3 m below the origin is 0.45 m above the road, the same height as on the path cars.
    car->centerOfMass = Child(root, "Centre Of Mass", {0.0f, -0.3f, 0.0f});
    car->steeringSpeed = 3.0f;
}

}  // namespace

void RegisterTrafficTemplates(eng::Engine& engine) {
    struct Entry {
        const char* name;
        Look look;
        int kind;  // 0 path car, 1 police, 2 ambient ray, 3 ambient trigger
    };
    // kind selects builder and controller, while the look only affects appearance and size. The
    // police entry therefore sets both its light bar and kind 1.
    const Entry entries[] = {
        {TRAFFIC_CAR_TEMPLATE, {SALOON, {0.1f, 0.55f, 0.85f, 1.0f}, {0.16f, 0.2f, 0.26f, 1.0f}, false}, 0},
        {POLICE_CAR_TEMPLATE, {SALOON, {0.95f, 0.95f, 0.95f, 1.0f}, {0.1f, 0.1f, 0.12f, 1.0f}, true}, 1},
        {AMBIENT_CAR_TEMPLATE, {SALOON, {0.9f, 0.72f, 0.12f, 1.0f}, {0.2f, 0.22f, 0.28f, 1.0f}, false}, 2},
        {AMBIENT_VAN_TEMPLATE, {VAN, {0.85f, 0.3f, 0.2f, 1.0f}, {0.86f, 0.86f, 0.84f, 1.0f}, false}, 3},
    };
    for (const Entry& e : entries) {
        const bool ambient = e.kind >= 2;
        // Built once per entry at registration. The callback holds the shared pointer, so the
        // meshes and materials live as long as the template does.
        auto parts = std::make_shared<SharedParts>(MakeParts(e.look, ambient ? AMBIENT_RIDE_HEIGHT : 0.0f));
        // Copied because the entry table is local to this function, while the callback can run
        // long after it has returned.
        const Look look = e.look;
        const int kind = e.kind;
        engine.RegisterTemplate(e.name, [parts, look, kind](eng::SceneObject& root) {
            // Must split the kinds as the ambient test above does, or a car would be built around
            // parts made for the other origin height.
            if (kind >= 2) {
                BuildAmbientCar(root, look, *parts, kind == 3);
            } else {
                BuildPathCar(root, look, *parts, kind == 1);
            }
        });
    }
}

}  // namespace content
