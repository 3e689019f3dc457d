/*
 * Checks the car catalogue on its way from JSON text to objects in a scene. The plain tests put
 * entries through ParseCarSpec and ValidateCarSpec, or a whole document through LoadCarCatalogue,
 * and compare the specs, validity flags and error text that come out. The fixture tests add an
 * engine: one registers the templates and instantiates each by name to look for its paths, tags
 * and components, the other builds straight from a spec that must be refused. GoodEntry is the
 * valid baseline that the refusal cases patch, and ErrorLog shows whether a returned error was
 * also logged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "content/cars/CarCatalogue.h"
#include "content/cars/CarModel.h"
#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"

using content::CarSpec;
using game::VehicleController;

namespace {

// Collects error lines while a test runs.
class ErrorLog {
  public:
    // The listener captures this, so it has to be removed before the object goes away; the id kept
    // here is what the destructor needs for that.
    ErrorLog() {
        id_ = eng::Log::AddListener(
            [this](eng::LogLevel level, const std::string& message, const std::string&) {
                // Lower levels are dropped, so a test can expect an exact number of lines even
                // when other messages are logged meanwhile.
                if (level != eng::LogLevel::Error) return;
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back(message);
            });
    }
    // A destructor's body runs before its members are destroyed, so the listener is removed while
    // the mutex and the lines still exist.
    ~ErrorLog() { eng::Log::RemoveListener(id_); }
    // Returns a copy made under the lock. Each call is a snapshot, and a message logged later does
    // not change one already taken.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

  private:
    int id_ = 0;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// It leaves out maxReverseSpeed and a wheels list, which lets a test see a default kept and the
// one wheelRadius used for every wheel. The name is what the refusal cases search for in their
// errors.
nlohmann::json GoodEntry() {
    return nlohmann::json::parse(R"({
        "name": "Probe", "driveType": "FourWheelDrive", "controllerType": "DriftVaro", "rim": "Star",
        "maxSpeed": 150, "engineTorque": 3000, "totalGears": 5, "mass": 1700,
        "dimensions": {"length": 4.6, "wheelRadius": 0.36},
        "colors": {"body": "#FF8000"},
        "tuning": {"size": 1.1}
    })");
}

TEST(CarCatalogueTest, AnEntryFillsTheSpecAndKeepsDefaultsForWhatItOmits) {
    CarSpec spec;
    std::string error;
    ASSERT_TRUE(content::ParseCarSpec(GoodEntry(), spec, error)) << error;
    EXPECT_EQ(spec.name, "Probe");
    // Names in the entry become numbers in the spec: FourWheelDrive is 2, DriftVaro is 2 and the
    // rim Star is 4.
    EXPECT_EQ(spec.driveType, 2);
    EXPECT_EQ(spec.controllerType, 2);
    EXPECT_EQ(spec.rimDesign, 4);
    EXPECT_EQ(spec.totalGears, 5);
    EXPECT_FLOAT_EQ(spec.maxSpeed, 150.0f);
    EXPECT_FLOAT_EQ(spec.length, 4.6f);
    EXPECT_FLOAT_EQ(spec.maxReverseSpeed, 40.0f);  // default kept
    EXPECT_FLOAT_EQ(spec.tuningSize, 1.1f);
    EXPECT_NEAR(spec.bodyColor.r, 1.0f, 1e-6f);
    // The green byte 80 is hexadecimal for 128, so the channel is 128 / 255, about 0.502.
    EXPECT_NEAR(spec.bodyColor.g, 128.0f / 255.0f, 1e-3f);
    ASSERT_EQ(spec.wheelRadii.size(), 4u);
    for (float r : spec.wheelRadii) EXPECT_FLOAT_EQ(r, 0.36f);
    // The baseline has to pass both steps; otherwise the patched entries below could be refused
    // for a reason other than their patch.
    EXPECT_TRUE(content::ValidateCarSpec(spec, error)) << error;
}

TEST(CarCatalogueTest, BadEntriesAreRefusedNamingTheCarAndTheField) {
    struct Case {
        const char* patch;  // merged into the good entry
        const char* field;
    };
    // Nested fields are named with dots and wheels by an index from zero. A bad
    // dimensions.wheelRadius is reported as wheels[0].radius, because the single radius has by
    // then been spread over the wheels. A controllerType given as the number 3 is refused too: the
    // entry must use the preset's name.
    const Case cases[] = {
        {R"({"totalGears": 0})", "totalGears"},
        {R"({"totalGears": -2})", "totalGears"},
        {R"({"totalGears": 2.5})", "totalGears"},
        {R"({"maxSpeed": 0})", "maxSpeed"},
        {R"({"maxSpeed": -10})", "maxSpeed"},
        {R"({"maxSpeed": "fast"})", "maxSpeed"},
        {R"({"maxSpeed": 1e39})", "maxSpeed"},  // beyond a float
        {R"({"steeringSensitivity": 0})", "steeringSensitivity"},
        {R"({"wheels": [{"radius": 0.3}, {"radius": 0.3}, {"radius": 0.3}]})", "wheels"},
        {R"({"wheels": [{"radius": 0.3}, {"radius": 0.3}, {"radius": 0.3}, {"radius": 0}]})",
         "wheels[3].radius"},
        {R"({"wheels": [{"radius": -0.3}, {"radius": 0.3}, {"radius": 0.3}, {"radius": 0.3}]})",
         "wheels[0].radius"},
        {R"({"dimensions": {"wheelRadius": 0}})", "wheels[0].radius"},
        {R"({"driveType": "SixWheelDrive"})", "driveType"},
        {R"({"controllerType": 3})", "controllerType"},
        {R"({"colors": {"body": "red"}})", "colors.body"},
        {R"({"mass": 0})", "mass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch);
        nlohmann::json entry = GoodEntry();
        // A merge patch replaces single values and whole arrays but merges objects key by key, so
        // setting wheelRadius to 0 keeps the length of 4.6. The entry is made afresh for each
        // case, so patches do not add up.
        entry.merge_patch(nlohmann::json::parse(c.patch));
        CarSpec spec;
        std::string error;
        // Validation runs only if parsing succeeded, so the error comes from the step that refused
        // the entry. The test accepts a refusal from either.
        bool ok = content::ParseCarSpec(entry, spec, error) && content::ValidateCarSpec(spec, error);
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find("'Probe'"), std::string::npos) << error;
        // The quotes are part of the search, so 'mass' cannot match inside a longer field name.
        EXPECT_NE(error.find(std::string("'") + c.field + "'"), std::string::npos) << error;
    }
}

TEST(CarCatalogueTest, TheCatalogueHoldsThirtyThreeDistinctDrivableCars) {
    std::vector<content::CarCatalogueEntry> cars = content::LoadCarCatalogue();
    ASSERT_EQ(static_cast<int>(cars.size()), content::CAR_CATALOGUE_SIZE);
    std::set<std::string> names;
    for (const auto& c : cars) {
        EXPECT_TRUE(c.valid) << c.error;
        names.insert(c.spec.name);
    }
    EXPECT_EQ(names.size(), cars.size()) << "names must be unique";
    EXPECT_TRUE(names.count("Korsvik V8"));
    EXPECT_EQ(content::CarTemplateNames().size(), cars.size());

    // They differ in how they drive, not only in looks.
    auto any = [&](auto pred) {
        return std::any_of(cars.begin(), cars.end(), [&](const auto& c) { return pred(c.spec); });
    };
    // Each of these checks needs one car that meets all its conditions together; a light car and a
    // separate hatch would not do.
    EXPECT_TRUE(
        any([](const CarSpec& s) { return s.driveType == 0 && s.mass < 1200.0f && s.style == "hatch"; }));
    EXPECT_TRUE(any(
        [](const CarSpec& s) { return s.driveType == 1 && s.controllerType == 1 && s.style == "coupe"; }));
    EXPECT_TRUE(
        any([](const CarSpec& s) { return s.driveType == 2 && s.mass > 2000.0f && s.style == "truck"; }));
    std::set<int> presets;
    // The sets compare floats exactly, so any difference in mass or length counts as another
    // value. At least 21 distinct values of each are required.
    std::set<float> masses, lengths;
    for (const auto& c : cars) {
        presets.insert(c.spec.controllerType);
        masses.insert(c.spec.mass);
        lengths.insert(c.spec.length);
    }
    EXPECT_EQ(presets.size(), 8u) << "every handling preset is used by some car";
    EXPECT_GT(masses.size(), 20u);
    EXPECT_GT(lengths.size(), 20u);
}

TEST(CarCatalogueTest, AnEntryThatFailsKeepsItsPlaceInTheCatalogue) {
    nlohmann::json doc = nlohmann::json::parse(R"({"cars": [
        {"name": "First"}, {"name": "Broken", "totalGears": 0}, {"name": "Third"}]})");
    // Echo is back on before the first assertion, because a failed ASSERT leaves the test at once
    // and would skip a later reset.
    eng::Log::SetEcho(false);
    ErrorLog log;
    std::vector<content::CarCatalogueEntry> cars = content::LoadCarCatalogue(doc);
    eng::Log::SetEcho(true);
    ASSERT_EQ(cars.size(), 3u);
    EXPECT_TRUE(cars[0].valid);
    EXPECT_FALSE(cars[1].valid);
    // The refused entry still carries its name and sits at index 1, so the entries after it keep
    // their positions.
    EXPECT_EQ(cars[1].spec.name, "Broken");
    EXPECT_TRUE(cars[2].valid);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("'totalGears'"), std::string::npos);
}

// Each test gets a new fixture object and with it a fresh engine. TearDown runs even after a
// failed ASSERT, so the echo is restored for the tests that follow.
class CarTemplateTest : public ::testing::Test {
  protected:
    void SetUp() override { eng::Log::SetEcho(false); }
    void TearDown() override { eng::Log::SetEcho(true); }
    eng::Engine engine;
};

TEST_F(CarTemplateTest, EveryCatalogueCarBuildsTheObjectsAndTagsTheGameLooksUp) {
    content::RegisterCarTemplates(engine);
    const char* paths[] = {
        "ConfigurableJoints/Chassis/Vehicle/Car/Body",
        "ConfigurableJoints/Chassis/Vehicle/Car/Body/Glass 0",
        "ConfigurableJoints/Chassis/Vehicle/Car/Body/Glass 1",
        "Wheels Mesh/WheelMeshFL/WheelFrontLeft",
        "Wheels Mesh/WheelMeshFR/WheelFrontRight",
        "Wheels Mesh/WheelMeshRL/WheelRearLeft",
        "Wheels Mesh/WheelMeshRR/WheelRearRight",
        "Substrate/Mesh",
        "ConfigurableJoints/Chassis/Follow",
        "ConfigurableJoints/Chassis/Vehicle",
        "Collider",
    };
    for (const std::string& name : content::CarTemplateNames()) {
        SCOPED_TRACE(name);
        eng::SceneObject* car = engine.Instantiate(name);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->tag(), "Player");
        for (const char* p : paths) EXPECT_NE(car->Find(p), nullptr) << p;
        for (const char* group : {"Hoods", "Roofs", "Spoilers"}) {
            eng::SceneObject* g =
                car->Find(std::string("ConfigurableJoints/Chassis/Vehicle/Modifications/") + group);
            ASSERT_NE(g, nullptr) << group;
            EXPECT_GE(g->transform().childCount(), content::CAR_PART_VARIANTS) << group;
            for (eng::Transform* v : g->transform().children()) {
                auto* r = v->object().GetComponent<eng::MeshRenderer>();
                ASSERT_NE(r, nullptr);
                EXPECT_GT(r->mesh->vertexCount(), 0);
            }
        }
        // The walk covers the engine's objects, so only those below this car are counted. Exactly
        // one match keeps a lookup by tag within the car unambiguous.
        for (const char* tag : {"CenterofMass", "Chassis", "Follow", "Interior", "Character"}) {
            int found = 0;
            engine.ForEachObject([&](eng::SceneObject& o) {
                if (o.tag() == tag && o.transform().IsChildOf(car->transform())) ++found;
            });
            EXPECT_EQ(found, 1) << tag;
        }
        for (const char* meshPath :
             {"ConfigurableJoints/Chassis/Vehicle/Car/Body", "Wheels Mesh/WheelMeshFL/WheelFrontLeft"}) {
            auto* r = car->Find(meshPath)->GetComponent<eng::MeshRenderer>();
            ASSERT_NE(r, nullptr) << meshPath;
            EXPECT_GT(r->mesh->vertexCount(), 0) << meshPath;
        }

        auto* controller = car->GetComponent<VehicleController>();
        ASSERT_NE(controller, nullptr);
        EXPECT_NE(car->GetComponent<eng::RigidBody>(), nullptr);
        ASSERT_EQ(controller->allWheelColliders.size(), 4u);
        ASSERT_EQ(controller->frontWheelColliders.size(), 2u);
        ASSERT_EQ(controller->rearWheelColliders.size(), 2u);
        // Front pair then rear pair, the same (left) side first in each.
        for (size_t i = 0; i < 4; ++i) {
            game::WheelAlignment* w = controller->allWheelColliders[i].Get();
            ASSERT_NE(w, nullptr);
            ASSERT_NE(w->wheelCollider.Get(), nullptr);
            // In the car's own space left is negative x and front is positive z, wherever the car
            // stands. Index 2 is the rear left wheel: 2 % 2 is 0, so x must be negative, and 2 < 2
            // is false, so z must not be positive.
            eng::Vec3 p = car->transform().InverseTransformPoint(w->transform().position());
            EXPECT_EQ(p.x < 0.0f, i % 2 == 0) << "wheel " << i;
            EXPECT_EQ(p.z > 0.0f, i < 2) << "wheel " << i;
            EXPECT_EQ(w->isLeftWheel, i % 2 == 0);
            EXPECT_GT(w->wheelCollider->radius, 0.0f);
        }
        // The axle lists must point at the same wheel objects as the full list. One wheel of each
        // axle is compared: front left at index 0 and rear right at index 3.
        EXPECT_EQ(controller->frontWheelColliders[0].Get(), controller->allWheelColliders[0].Get());
        EXPECT_EQ(controller->rearWheelColliders[1].Get(), controller->allWheelColliders[3].Get());
        EXPECT_NE(controller->centerOfMass.Get(), nullptr);
        EXPECT_NE(controller->chassis.Get(), nullptr);
        ASSERT_NE(controller->indicatorLights.Get(), nullptr);
        EXPECT_EQ(controller->indicatorLights->transform().childCount(), 4);
        engine.Destroy(car);
        engine.Frame(0.0f);
    }
}

TEST_F(CarTemplateTest, ABadSpecBuildsNoCarAndSaysWhy) {
    // This spec is filled by hand and skips ParseCarSpec, so the four radii are set here; without
    // them the wheels could be refused instead of the gears.
    CarSpec spec;
    spec.name = "Gearless";
    spec.totalGears = 0;
    spec.wheelRadii.assign(4, 0.3f);
    ErrorLog log;
    engine.BeginBatch();
    eng::SceneObject* root = engine.CreateObject("Gearless");
    std::string error;
    EXPECT_FALSE(content::BuildCarTemplate(*root, spec, error));
    engine.EndBatch();
    EXPECT_EQ(root->GetComponent<VehicleController>(), nullptr);
    // A refusal must leave the root empty, with neither a controller nor children from a
    // half-finished build.
    EXPECT_EQ(root->transform().childCount(), 0);
    EXPECT_NE(error.find("'Gearless'"), std::string::npos);
    EXPECT_NE(error.find("'totalGears'"), std::string::npos);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back(), error);
}

}  // namespace
