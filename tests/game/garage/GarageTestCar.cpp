/*
 * Builds a small car out of boxes, with the object tree, components and lists that the garage code
 * works on. FillTestCar does the work on a given root, adding body parts first, then wheels, then
 * textures and default tuning. BuildTestCar uses it to create a car at once, while
 * RegisterTestCars wraps it in templates that the garage can spawn by name. Object names and paths
 * are part of the contract, since tests find parts through them.
 */
#include "tests/game/garage/GarageTestCar.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"
#include "game/garage/ModificationController.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"

namespace garage_test {

namespace {

// Creates a new child without looking for one of the same name; Path is the one that reuses.
eng::SceneObject* Child(eng::Engine& engine, eng::SceneObject& parent, const std::string& name) {
    return engine.CreateObject(name, &parent);
}

// A path of children under parent, created as needed; returns the last one.
eng::SceneObject* Path(eng::Engine& engine, eng::SceneObject& parent,
                       std::initializer_list<const char*> names) {
    eng::SceneObject* at = &parent;
    for (const char* name : names) {
        // Reusing a node that exists lets paths share their beginning: the "Follow" path below
        // goes under the same "Chassis" that the "Vehicle" path made.
        eng::SceneObject* next = at->Find(name);
        at = next ? next : Child(engine, *at, name);
    }
    return at;
}

void Renderer(eng::SceneObject& object, const std::string& shader = "Standard") {
    // Each object gets its own material, so painting the body leaves the other boxes unchanged.
    auto material = std::make_shared<eng::Material>(shader);
    material->name = object.name;
    object.AddComponent<eng::MeshRenderer>(eng::MeshBuilder::Box({0.5f, 0.5f, 0.5f}), material);
}

// Expects a root without these parts. Components are added to the root first, because the later
// steps fill their lists through the vehicle and mods pointers.
void FillTestCar(eng::Engine& engine, eng::SceneObject& root) {
    root.AddComponent<eng::RigidBody>()->SetMass(1200.0f);
    auto* vehicle = root.AddComponent<game::VehicleController>();
    auto* mods = root.AddComponent<game::ModificationController>();

    eng::SceneObject* vehicleNode = Path(engine, root, {"ConfigurableJoints", "Chassis", "Vehicle"});
    Path(engine, root, {"ConfigurableJoints", "Chassis", "Follow"});
    eng::SceneObject* body = Path(engine, *vehicleNode, {"Car", "Body"});
    Renderer(*body);
    for (const char* glass : {"Glass 0", "Glass 1"}) Renderer(*Child(engine, *body, glass));
    eng::SceneObject* modifications = Child(engine, *vehicleNode, "Modifications");
    // The item text ends in a space and numbering starts at 0, giving names such as "Spoiler 3".
    struct Kind {
        const char* folder;
        const char* item;
        int count;
    };
    for (const Kind& kind : {Kind{"Hoods", "Hood ", TEST_HOODS}, Kind{"Roofs", "Roof ", TEST_ROOFS},
                             Kind{"Spoilers", "Spoiler ", TEST_SPOILERS}}) {
        eng::SceneObject* folder = Child(engine, *modifications, kind.folder);
        for (int i = 0; i < kind.count; ++i) Renderer(*Child(engine, *folder, kind.item + std::to_string(i)));
    }

    eng::SceneObject* substrate = Path(engine, root, {"Substrate", "Mesh"});
    substrate->AddComponent<eng::Projector>()->material = std::make_shared<eng::Material>("Projector/Light");
    Child(engine, root, "Collider");

    // Describes one wheel: the names of its two visible nodes, its side and axle, and where the
    // visible wheel sits.
    struct Corner {
        const char* mesh;
        const char* wheel;
        bool left, front;
        eng::Vec3 at;
    };
    // Left is negative x and front is positive z. This order is also the order of the wheel lists.
    const Corner corners[] = {
        {"WheelMeshFL", "WheelFrontLeft", true, true, {-0.8f, 0.3f, 1.3f}},
        {"WheelMeshFR", "WheelFrontRight", false, true, {0.8f, 0.3f, 1.3f}},
        {"WheelMeshRL", "WheelRearLeft", true, false, {-0.8f, 0.3f, -1.3f}},
        {"WheelMeshRR", "WheelRearRight", false, false, {0.8f, 0.3f, -1.3f}},
    };
    eng::SceneObject* wheelColliders = Child(engine, root, "Wheel Colliders");
    for (const Corner& c : corners) {
        eng::SceneObject* visible = Path(engine, root, {"Wheels Mesh", c.mesh, c.wheel});
        Renderer(*visible);
        visible->transform().SetLocalPosition(c.at);
        // Has the same name as the visible wheel but sits under another parent, 0.2 higher: front
        // left is at y 0.3, its collider at 0.5.
        eng::SceneObject* colliderObject = Child(engine, *wheelColliders, c.wheel);
        colliderObject->transform().SetLocalPosition(c.at + eng::Vec3(0.0f, 0.2f, 0.0f));
        auto* physics = colliderObject->AddComponent<eng::PhysicsWheel>();
        physics->radius = 0.3f;
        // Ties the physics wheel to the visible one, and is the object that the lists hold.
        auto* alignment = colliderObject->AddComponent<game::WheelAlignment>();
        alignment->isLeftWheel = c.left;
        alignment->wheelCollider = physics;
        alignment->wheelTransform = visible;
        // Each wheel goes into the full list and into one axle list, giving four, two and two
        // entries.
        vehicle->allWheelColliders.emplace_back(alignment);
        (c.front ? vehicle->frontWheelColliders : vehicle->rearWheelColliders).emplace_back(alignment);
    }
    // Copied after the loop, since copies made earlier would be empty.
    mods->allWheelColliders = vehicle->allWheelColliders;
    mods->frontWheelColliders = vehicle->frontWheelColliders;
    mods->rearWheelColliders = vehicle->rearWheelColliders;

    // Red rises by 0.1 per paint, so paint 2 has red 0.2 and the textures differ in content as
    // well as in name.
    for (int i = 0; i < TEST_PAINTS; ++i) {
        auto texture =
            std::make_shared<eng::Texture>(4, 4, eng::Color(0.1f * static_cast<float>(i), 0.5f, 0.5f, 1.0f));
        texture->name = "Paint " + std::to_string(i);
        mods->paintTextures.push_back(texture);
    }
    mods->bodyTexture = std::make_shared<eng::Texture>(4, 4, eng::Color::White());
    mods->bodyTexture->name = "Livery";
    mods->bodyMaterial = body->GetComponent<eng::MeshRenderer>();
    // The parent is inactive, so the spare wheel models stay hidden on the car while wheelModels
    // can still refer to them.
    eng::SceneObject* library = Child(engine, root, "Wheel Models");
    library->SetActive(false);
    for (int i = 0; i < TEST_WHEEL_MODELS; ++i) {
        eng::SceneObject* model = Child(engine, *library, "Wheel Model " + std::to_string(i));
        Renderer(*model);
        mods->wheelModels.emplace_back(model);
    }
    auto on = std::make_shared<eng::Material>("Projector/Light");
    on->name = "Underglow On";
    auto off = std::make_shared<eng::Material>("Projector/Light");
    off->name = "Underglow Off";
    // The order counts: index 0 is on and index 1 is off.
    mods->neonMaterials = {on, off};
    mods->modificationData = game::ModificationController::DefaultModificationData();
    mods->loadDefaultDatabase = "Test Defaults ";
    // GarageManagerTest expects these numbers in the store and on the sliders, for example 0.05 as
    // height and 1.2 as size, so a change here needs the same change there.
    mods->suspDistance = 0.05f;
    mods->suspAngle = 1.0f;
    mods->suspDamper = 0.5f;
    mods->wheelOffset = 1.1f;
    mods->wheelScale = 1.2f;
    mods->wheelCaster = 2.0f;
    mods->interaction = Child(engine, root, "Interaction");
}

}  // namespace

eng::SceneObject* BuildTestCar(eng::Engine& engine, const std::string& name) {
    // The batch covers the root and its parts, and is closed before the finished car is returned.
    engine.BeginBatch();
    eng::SceneObject* root = engine.CreateObject(name);
    FillTestCar(engine, *root);
    engine.EndBatch();
    return root;
}

void RegisterTestCars(eng::Engine& engine, int count) {
    for (int i = 0; i < count; ++i) {
        // The names must match the garage's vehiclePrefabs entries, "Test Car 0" upwards. The
        // function captures nothing and takes the engine from the root it is given, so the cars
        // differ in name alone.
        engine.RegisterTemplate("Test Car " + std::to_string(i),
                                [](eng::SceneObject& root) { FillTestCar(root.engine(), root); });
    }
}

}  // namespace garage_test
