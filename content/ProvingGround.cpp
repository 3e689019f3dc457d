/*
 * Registers a scene builder that sets up the test ground, a sun, a skid-mark object, a start point
 * and the manager that receives the car's name. Text settings from the application choose the car,
 * control scheme and handling preset. They are read each time the builder runs, and the last two
 * pass through a range check before reaching the setup component.
 */
#include "content/ProvingGround.h"

#include <string>

#include "content/ProvingGroundSetup.h"
#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/TestGround.h"
#include "engine/render/Light.h"
#include "engine/render/SkidMarks.h"
#include "game/driving/MainManager.h"

namespace content {

namespace {

constexpr const char* DEFAULT_CAR = "Korsvik V8";

// A setting as a whole number in [lo, hi]; -1 when absent or unusable (logged).
int IntSetting(eng::Engine& engine, const std::string& key, int lo, int hi) {
    // An absent key returns -1 silently, while a present but unusable value also logs. The -1
    // stays distinct from real values only while lo is 0 or more.
    auto it = engine.application.settings.find(key);
    if (it == engine.application.settings.end()) return -1;
    try {
        size_t used = 0;
        int v = std::stoi(it->second, &used);
        // The length check rejects trailing text: "3x" parses as 3 but uses one of two characters.
        // Text with no number, or one too big for int, throws and ends at the same warning.
        if (used == it->second.size() && v >= lo && v <= hi) return v;
    } catch (const std::exception&) {
    }
    eng::Log::Warning("Setting " + key + "=" + it->second + " is not a number from " + std::to_string(lo) +
                      " to " + std::to_string(hi) + "; ignored");
    return -1;
}

void BuildProvingGround(eng::Engine& engine) {
    eng::TestGround::Build(engine);

    eng::SceneObject* sun = engine.CreateObject("Sun");
    sun->transform().SetRotation(eng::QuatFromEuler(eng::Vec3(40.0f, 120.0f, 0.0f)));
    auto* light = sun->AddComponent<eng::Light>();
    light->type = eng::LightType::Directional;
    light->intensity = 1.1f;
    light->shadows = eng::LightShadows::Soft;

    engine.CreateObject("Skid Marks")->AddComponent<eng::SkidMarks>();

    std::string carName = DEFAULT_CAR;
    if (auto it = engine.application.settings.find("provingGroundCar");
        it != engine.application.settings.end())
        carName = it->second;
    // Car templates are registered only if the chosen name is missing, so a name already known
    // skips that step. A name still unknown afterwards is logged and building goes on.
    if (!engine.HasTemplate(carName)) RegisterCarTemplates(engine);
    if (!engine.HasTemplate(carName))
        eng::Log::Error("Proving ground: no car template named '" + carName + "'");

    // The manager spawns the car at the start point, as the driving scene does.
    eng::SceneObject* start = engine.CreateObject("Start");
    start->transform().SetPosition(eng::Vec3(PROVING_GROUND_START_X, 0.0f, PROVING_GROUND_START_Z));
    eng::SceneObject* managerObject = engine.CreateObject("Main Manager");
    managerObject->SetTag("Manager");
    auto* manager = managerObject->AddComponent<game::MainManager>();
    manager->vehicles = {carName};
    manager->characterSpawnPosition = start;
    manager->mobileController = false;

    auto* setup = engine.CreateObject("Proving Ground Setup")->AddComponent<ProvingGroundSetup>();
    // With a range of 0 to 3, a setting of "4" arrives as -1, just like an absent one.
    setup->controlScheme = IntSetting(engine, "provingGroundScheme", 0, 3);
    setup->handlingPreset = IntSetting(engine, "provingGroundPreset", 0, 7);
}

}  // namespace

void RegisterProvingGround(eng::Engine& engine) {
    engine.scenes().Register(PROVING_GROUND_SCENE, BuildProvingGround);
}

}  // namespace content
