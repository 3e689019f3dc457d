/*
 * Runs an engine with a test ground and a manager for the vehicle tests, spawns cars into it and
 * steps it frame by frame while a test watches. SetUp has to come first, since the spawning and
 * stepping helpers use the engine unchecked. Time is counted in steps of FRAME seconds, not by a
 * clock. The car and manager pointers refer to components in the engine's scene.
 */
#include "tests/game/vehicle/CarTestBed.h"

#include <cstdlib>

#include "content/cars/CarModifications.h"
#include "content/cars/CarTemplates.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/TestGround.h"
#include "engine/store/Store.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"

namespace vehicle_test {

void CarTestBed::SetUp() {
    // Only the variable's presence counts: setting it to any value, even an empty one, turns the
    // echo on.
    eng::Log::SetEcho(std::getenv("SIDESLIP_TEST_LOG") != nullptr);
    engine = std::make_unique<eng::Engine>();
    engine->SetStore(eng::Store::Open(":memory:"));
    content::AddCarModificationArt(*engine);
    engine->BeginBatch();
    eng::TestGround::Build(*engine);
    eng::SceneObject* m = engine->CreateObject("Main Manager");
    m->SetTag("Manager");
    manager = m->AddComponent<game::MainManager>();
    engine->EndBatch();
}

void CarTestBed::TearDown() {
    // The scene goes with the engine, so car and manager must not be used after this.
    engine.reset();
    eng::Log::SetEcho(true);
}

content::CarSpec CarTestBed::DefaultSpec() {
    content::CarSpec s;
    s.name = "Test Coupe";
    // ParseCarSpec is not involved here, so the one radius has to be copied to the four wheels by
    // hand.
    s.wheelRadii.assign(4, s.wheelRadius);
    return s;
}

// Points car at the new car without destroying the earlier one; a test that respawns must do that
// first. A refused spec fails the test and leaves car null.
game::VehicleController* CarTestBed::SpawnCar(const content::CarSpec& spec, const eng::Vec3& position,
                                              float heading, float roll) {
    engine->BeginBatch();
    eng::SceneObject* root = engine->CreateObject(spec.name);
    std::string error;
    bool built = content::BuildCarTemplate(*root, spec, error);
    root->transform().SetPositionAndRotation(position, eng::QuatFromEuler(eng::Vec3(0.0f, heading, roll)));
    engine->EndBatch();
    EXPECT_TRUE(built) << error;
    car = root->GetComponent<game::VehicleController>();
    return car;
}

void CarTestBed::RemoveManager() {
    if (!manager) return;
    engine->Destroy(&manager->object());
    manager = nullptr;
    engine->Frame(0.0f);
}

void CarTestBed::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) engine->Frame(FRAME);
}

void CarTestBed::RunSeconds(float seconds) {
    // Adding a half rounds to the nearest frame, so a quotient of 29.9999 gives 30 frames, not 29.
    RunFrames(static_cast<int>(seconds / FRAME + 0.5f));
}

// The condition is tested before each frame and once after the last, so one that already holds
// costs no frame and one met by the final frame still counts.
bool CarTestBed::RunUntil(const std::function<bool()>& done, float maxSeconds) {
    int frames = static_cast<int>(maxSeconds / FRAME + 0.5f);
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        engine->Frame(FRAME);
    }
    return done();
}

void CarTestBed::RunWatching(float seconds, const std::function<void()>& each) {
    int frames = static_cast<int>(seconds / FRAME + 0.5f);
    for (int i = 0; i < frames; ++i) {
        engine->Frame(FRAME);
        each();
    }
}

void CarTestBed::KeepOnStraight() {
    if (!car) return;
    const eng::Vec3 along = eng::AngleAxis(STRAIGHT_HEADING, eng::kUp) * eng::kForward;
    const eng::Vec3 p = Position();
    // Only the distance along the straight counts. A car at 441 is set back to 61, keeping its
    // height and sideways offset, so a long run does not leave the straight.
    if (glm::dot(p - STRAIGHT_START, along) < 440.0f) return;
    car->transform().SetPosition(p - along * 380.0f);
}

eng::PhysicsWheel* CarTestBed::Wheel(int index) const {
    if (!car || index < 0 || index >= static_cast<int>(car->allWheelColliders.size())) return nullptr;
    game::WheelAlignment* w = car->allWheelColliders[static_cast<size_t>(index)].Get();
    return w ? w->wheelCollider.Get() : nullptr;
}

eng::RigidBody* CarTestBed::Body() const {
    return car ? car->carRigidbody.Get() : nullptr;
}

eng::Vec3 CarTestBed::Position() const {
    return car ? car->transform().position() : eng::Vec3(0.0f);
}

float CarTestBed::Heading() const {
    return car ? car->transform().eulerDegrees().y : 0.0f;
}

}  // namespace vehicle_test
