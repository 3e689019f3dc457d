#include "content/cars/TrailerTemplate.h"

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicle/TrailerTruck.h"
#include "game/vehicle/WheelAlignment.h"

namespace content {

namespace {

using eng::Color;
using eng::MeshBuilder;
using eng::Vec2;
using eng::Vec3;

constexpr float SPRING_TARGET = 0.5f;
constexpr float SUSPENSION_TRAVEL = 0.18f;  // m, a stiff leaf-sprung axle
constexpr float WHEEL_MASS = 18.0f;         // kg
// The hitch lets the trailer swing this far off the truck's line before the ball stops it, in
// degrees: well past the jack-knife a driver could still recover from, short of the trailer's
// nose hitting the cab.
constexpr float HITCH_SWING_LIMIT = 75.0f;

struct Axle {
    const char* colliderName;
    const char* meshName;
    bool left;
    bool front;
};
constexpr Axle WHEELS[4] = {
    {"Trailer Front Left", "Trailer Wheel FL", true, true},
    {"Trailer Front Right", "Trailer Wheel FR", false, true},
    {"Trailer Rear Left", "Trailer Wheel RL", true, false},
    {"Trailer Rear Right", "Trailer Wheel RR", false, false},
};

eng::SceneObject* Child(eng::SceneObject& parent, const std::string& name, const Vec3& local = Vec3(0.0f)) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    o->transform().SetLocalPosition(local);
    return o;
}

eng::MaterialPtr Standard(const Color& c, float metallic, float glossiness, const std::string& name) {
    auto m = std::make_shared<eng::Material>("Standard");
    m->name = name;
    m->SetColor(c);
    m->SetFloat("_Metallic", metallic);
    m->SetFloat("_Glossiness", glossiness);
    return m;
}

eng::MaterialPtr Glow(const Color& c, const std::string& name) {
    auto m = std::make_shared<eng::Material>("Unlit");
    m->name = name;
    m->SetColor(c);
    return m;
}

// The box with its ribbed sides (paint), the chassis rails, drawbar, mudguards and rear doors'
// frame (trim). Low-poly and flat-shaded like the world; the ribs keep the long sides from
// reading as one flat slab at a distance.
eng::MeshPtr BoxMesh(const TrailerShape& s) {
    const float hw = 0.5f * s.width, zf = 0.5f * s.boxLength, zr = -0.5f * s.boxLength;
    const float floor = s.deckHeight, roof = s.deckHeight + s.boxHeight;
    MeshBuilder b;
    b.BeginSubMesh();  // paint
    b.AddRoundedBox(Vec3(0.0f, 0.5f * (floor + roof), 0.0f), Vec3(s.width, s.boxHeight, s.boxLength), 0.05f,
                    2);
    for (float side : {-1.0f, 1.0f}) {
        for (int i = 1; i < 8; ++i) {
            const float z = zr + s.boxLength * static_cast<float>(i) / 8.0f;
            b.AddBox(Vec3(side * (hw + 0.012f), 0.5f * (floor + roof), z),
                     Vec3(0.025f, s.boxHeight * 0.9f, 0.06f));
        }
    }
    b.BeginSubMesh();  // trim
    // Chassis rails and the A-frame drawbar to the eye.
    for (float side : {-1.0f, 1.0f})
        b.AddBox(Vec3(side * 0.32f * s.width, floor - 0.08f, 0.0f), Vec3(0.1f, 0.14f, s.boxLength * 0.98f));
    const float eyeZ = s.hitchZ();
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 from(side * 0.32f * s.width, floor - 0.08f, zf - 0.1f);
        const Vec3 to(0.0f, s.hitchHeight, eyeZ - 0.12f);
        const Vec3 mid = 0.5f * (from + to);
        const Vec3 d = to - from;
        const float yaw = std::atan2(d.x, d.z) * eng::math::RAD2DEG;
        const float pitch = -std::atan2(d.y, std::hypot(d.x, d.z)) * eng::math::RAD2DEG;
        b.placement =
            glm::translate(eng::Mat4(1.0f), mid) * glm::mat4_cast(eng::QuatFromEuler(Vec3(pitch, yaw, 0.0f)));
        b.AddBox(Vec3(0.0f), Vec3(0.08f, 0.08f, glm::length(d)));
    }
    b.placement = eng::Mat4(1.0f);
    b.AddCylinderY(Vec3(0.0f, s.hitchHeight, eyeZ), 0.07f, 0.1f, 10);
    // Mudguards over the tandem axle and the rear door frame.
    const float axleMid = 0.5f * (s.frontAxleZ + s.rearAxleZ);
    const float guardLength = s.frontAxleZ - s.rearAxleZ + 2.0f * s.wheelRadius + 0.2f;
    for (float side : {-1.0f, 1.0f})
        b.AddBox(Vec3(side * (0.5f * s.track), 2.0f * s.wheelRadius + 0.06f, axleMid),
                 Vec3(s.wheelWidth + 0.1f, 0.03f, guardLength));
    b.AddBox(Vec3(0.0f, 0.5f * (floor + roof), zr - 0.02f), Vec3(0.05f, s.boxHeight * 0.96f, 0.02f));
    b.AddBox(Vec3(0.0f, floor + 0.06f, zr - 0.03f), Vec3(s.width * 0.98f, 0.1f, 0.04f));
    return b.Build();
}

void Render(eng::SceneObject* at, eng::MeshPtr mesh, std::vector<eng::MaterialPtr> materials) {
    auto* r = at->AddComponent<eng::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->sharedMaterials = std::move(materials);
}

}  // namespace

void BuildTrailerTemplate(eng::SceneObject& root, const TrailerShape& s) {
    root.SetTag("Trailer");
    auto* body = root.AddComponent<eng::RigidBody>();
    body->SetMass(s.mass);
    body->interpolation = eng::Interpolation::Interpolate;
    body->SetCollisionDetection(eng::CollisionDetection::Continuous);
    // A little ahead of the axles, so the drawbar presses down on the ball (tongue weight) and
    // the trailer trails straight instead of pushing its nose around.
    eng::SceneObject* centre = Child(root, "CenterofMass", Vec3(0.0f, s.centerOfMassHeight, 0.0f));

    eng::SceneObject* collider = Child(root, "Collider");
    {
        auto* box = collider->AddComponent<eng::BoxCollider>();
        box->SetCenter(Vec3(0.0f, s.deckHeight + 0.5f * s.boxHeight, 0.0f));
        box->SetSize(Vec3(s.width, s.boxHeight, s.boxLength));
        // The drawbar sits below the truck's bumper line; a thin bar keeps it out of the truck.
        auto* bar = collider->AddComponent<eng::BoxCollider>();
        bar->SetCenter(Vec3(0.0f, s.deckHeight - 0.12f, 0.5f * s.boxLength + 0.25f));
        bar->SetSize(Vec3(0.6f * s.width, 0.12f, 0.5f));
    }

    const Color paint = Color::FromHex(0xE8E4DA), trim = Color::FromHex(0x23262B);
    eng::SceneObject* boxMesh = Child(root, "Body");
    Render(boxMesh, BoxMesh(s),
           {Standard(paint, 0.3f, 0.55f, "Trailer Paint"), Standard(trim, 0.4f, 0.4f, "Trailer Trim")});

    // Brake lamps: lenses and a glow, lit while the truck's are.
    eng::SceneObject* lights = Child(root, "Brake Lights");
    {
        const float zr = -0.5f * s.boxLength - 0.04f, y = s.deckHeight + 0.14f, hw = 0.5f * s.width;
        MeshBuilder b;
        b.BeginSubMesh();
        for (float side : {-1.0f, 1.0f}) b.AddBox(Vec3(side * 0.78f * hw, y, zr), Vec3(0.26f, 0.1f, 0.03f));
        Render(lights, b.Build(), {Glow(Color(0.9f, 0.05f, 0.05f), "Trailer Brake Light")});
        eng::SceneObject* glow = Child(*lights, "Trailer Brake Glow", Vec3(0.0f, y, zr - 0.4f));
        auto* l = glow->AddComponent<eng::Light>();
        l->type = eng::LightType::Point;
        l->color = Color(1.0f, 0.05f, 0.02f);
        l->intensity = 1.5f;
        l->range = 4.0f;
        lights->SetActive(false);
    }

    eng::SceneObject* wheelMeshes = Child(root, "Wheels Mesh");
    eng::SceneObject* wheelColliders = Child(root, "Wheel Colliders");
    auto tyre = Standard(Color(0.05f, 0.05f, 0.055f), 0.0f, 0.2f, "Tyre");
    auto rim = Standard(Color(0.75f, 0.76f, 0.78f), 0.9f, 0.7f, "Trailer Rim");
    auto* trailer = root.AddComponent<game::TrailerTruck>();
    for (const Axle& a : WHEELS) {
        const float x = (a.left ? -0.5f : 0.5f) * s.track;
        const float z = a.front ? s.frontAxleZ : s.rearAxleZ;
        const float anchorY = s.wheelRadius + SUSPENSION_TRAVEL * (1.0f - SPRING_TARGET);
        eng::SceneObject* w = Child(*wheelColliders, a.colliderName, Vec3(x, anchorY, z));
        auto* pw = w->AddComponent<eng::PhysicsWheel>();
        pw->radius = s.wheelRadius;
        pw->mass = WHEEL_MASS;
        pw->suspensionDistance = SUSPENSION_TRAVEL;
        pw->suspensionSpring.spring = 60000.0f;
        pw->suspensionSpring.damper = 6000.0f;
        pw->suspensionSpring.targetPosition = SPRING_TARGET;
        // Forces act near the axle's height, so hard cornering leans the box less.
        pw->forceAppPointDistance = 0.5f * s.wheelRadius;
        eng::SceneObject* visible = Child(*wheelMeshes, a.meshName, Vec3(x, s.wheelRadius, z));
        Render(visible, MeshBuilder::Wheel(s.wheelRadius, s.wheelWidth, eng::RimDesign::Dish), {tyre, rim});
        auto* alignment = w->AddComponent<game::WheelAlignment>();
        alignment->isLeftWheel = a.left;
        alignment->wheelCollider = pw;
        alignment->wheelTransform = visible;
        alignment->wheelCamber = 0.0f;
        alignment->shouldRPMRotation = true;
        trailer->wheelColliders.emplace_back(alignment);
    }
    trailer->centerOfMass = centre;
    trailer->carRigidbody = body;
    trailer->brakeLights = lights;

    // The coupling waits for its truck: the TrailerHitch on the truck links the body and enables
    // it once the trailer stands behind the ball.
    auto* hitch = root.AddComponent<eng::HitchJoint>();
    hitch->anchor = Vec3(0.0f, s.hitchHeight, s.hitchZ());
    hitch->swingLimit = HITCH_SWING_LIMIT;
    hitch->SetEnabled(false);
}

void RegisterTrailerTemplates(eng::Engine& engine) {
    engine.RegisterTemplate(BOX_TRAILER_TEMPLATE, [](eng::SceneObject& root) { BuildTrailerTemplate(root); });
}

bool IsTrailerName(const std::string& name) {
    return name == BOX_TRAILER_TEMPLATE;
}

}  // namespace content
