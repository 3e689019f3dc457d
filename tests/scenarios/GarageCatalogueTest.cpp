/*
 * Takes each car of the catalogue through the garage and then onto the road, within one launched
 * engine and one store. The first pass steps through the garage's cars in catalogue order, checks
 * what was seeded in the store, puts on the last item of each kind and resets. The second pass
 * writes a selection to the store, loads the driving scene and holds the gas. Both use the
 * catalogue index as the number in the store keys, so the order of the cars matters. Logged errors
 * pile up across both passes and are judged once, at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "content/cars/CarCatalogue.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Text.h"
#include "game/driving/MainManager.h"
#include "game/garage/GarageManager.h"
#include "game/garage/ModificationController.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

bool Finite(const eng::Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const eng::Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Every pose in the car's hierarchy, its body's motion and the car's and wheels' state.
std::string FirstNotFinite(eng::SceneObject& car) {
    // An explicit stack walks the tree depth first, so the name returned is that of the first bad
    // pose met. An empty string means that everything passed.
    std::vector<eng::SceneObject*> open{&car};
    while (!open.empty()) {
        eng::SceneObject* o = open.back();
        open.pop_back();
        if (!Finite(o->transform().position()) || !Finite(o->transform().rotation()) ||
            !Finite(o->transform().lossyScale())) {
            return "pose of " + o->name;
        }
        for (eng::Transform* c : o->transform().children()) open.push_back(&c->object());
    }
    if (auto* body = car.GetComponent<eng::RigidBody>()) {
        if (!Finite(body->velocity()) || !Finite(body->angularVelocity())) return "body motion";
    }
    // A component the car does not have is skipped, so a pass says nothing about whether it is
    // there.
    if (auto* v = car.GetComponent<game::VehicleController>()) {
        for (float f : {v->carSpeed, v->wheelSpeed, v->motorInput, v->steerInput, v->driftAngle,
                        v->acceleration, v->antiRoll, v->naturalFrequency, v->dampingRatio,
                        v->suspensionProfile, v->horizontalLean, v->verticalLean}) {
            if (!std::isfinite(f)) return "car state";
        }
    }
    if (auto* m = car.GetComponent<game::ModificationController>()) {
        for (const auto& w : m->allWheelColliders) {
            // Checked before the fields below are read through the pointer.
            if (!w) return "a wheel is gone";
            for (float f : {w->wheelSide, w->wheelCamber, w->wheelSize, w->rotationValue}) {
                if (!std::isfinite(f)) return "wheel state";
            }
        }
    }
    return "";
}

// Collects error messages from before the launch, since SetUp runs ahead of the test body, until
// the listener is removed.
class GarageCatalogue : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        listener_ = eng::Log::AddListener(
            [this](eng::LogLevel level, const std::string& message, const std::string&) {
                if (level != eng::LogLevel::Error) return;
                // The lock lets a message arrive from another thread while Errors() copies the
                // list.
                std::lock_guard<std::mutex> lock(mutex_);
                errors_.push_back(message);
            });
    }
    void TearDown() override {
        // The callback holds this fixture's pointer, so it has to go before the fixture does.
        eng::Log::RemoveListener(listener_);
        GameFixture::TearDown();
    }
    std::vector<std::string> Errors() {
        std::lock_guard<std::mutex> lock(mutex_);
        return errors_;
    }

  private:
    int listener_ = 0;
    std::mutex mutex_;
    std::vector<std::string> errors_;
};

}  // namespace

TEST_F(GarageCatalogue, EveryCarIsShownSeededResetAndDrivenWithoutErrorsOrNaN) {
    const auto catalogue = content::LoadCarCatalogue();
    ASSERT_EQ(catalogue.size(), static_cast<size_t>(content::CAR_CATALOGUE_SIZE));
    Launch(":memory:", "Garage");
    RunSeconds(2.2);
    game::GarageManager* m = engine->FindComponent<game::GarageManager>();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->vehiclePrefabs.size(), catalogue.size());

    for (size_t i = 0; i < catalogue.size(); ++i) {
        const content::CarSpec& spec = catalogue[i].spec;
        ASSERT_TRUE(catalogue[i].valid) << spec.name << ": " << catalogue[i].error;
        // The garage opens on car 0, so only later rounds move on; index i, the shown car and the
        // key suffix n stay in step.
        if (i > 0) m->MoveDatabaseVehicle(true);
        RunFrames(20);
        eng::SceneObject* car = m->spawnedVehicle.Get();
        ASSERT_NE(car, nullptr) << spec.name;
        EXPECT_EQ(car->name, spec.name);
        EXPECT_EQ(m->vehicleNameText->text, spec.name);
        const std::string n = std::to_string(i);
        EXPECT_EQ(store().GetInt("Tuning Defaults Vehicle " + n), 1) << spec.name;
        // With -1 as the fallback, a key that was not seeded cannot pass for a tuning value of 0.
        EXPECT_FLOAT_EQ(store().GetFloat("Size Vehicle " + n, -1.0f), spec.tuningSize) << spec.name;
        EXPECT_FLOAT_EQ(store().GetFloat("Offset Vehicle " + n, -1.0f), spec.tuningOffset) << spec.name;
        auto* mods = m->modificationController.Get();
        ASSERT_NE(mods, nullptr) << spec.name;
        // One body plus three kinds of seven parts each: 1 + 3 * 7 = 22.
        EXPECT_EQ(mods->paintParts.size(), 1u + 3u * 7u) << spec.name << ": body, hoods, roofs and spoilers";
        EXPECT_EQ(mods->wheelModels.size(), 7u) << spec.name;

        // Every kind on its last item, then back to the defaults.
        for (int p = 0; p < 8; ++p) m->selectedModifications[static_cast<size_t>(p)] = 6.0f;
        // Items count from 0, so the 6 set above is the last of seven.
        m->AdjustingTheModification("Everything");
        RunFrames(10);
        EXPECT_EQ(FirstNotFinite(*car), "") << spec.name << " dressed";
        m->ResetModificationSelections();
        EXPECT_FLOAT_EQ(store().GetFloat("Glossiness Vehicle " + n), 0.9f);
        RunFrames(20);
        EXPECT_EQ(FirstNotFinite(*car), "") << spec.name << " reset";
        // A car that fell through the floor would be far below this height after the frames run so
        // far.
        EXPECT_GT(car->transform().position().y, -0.5f) << spec.name << " stays on the display spot";
    }

    for (size_t i = 0; i < catalogue.size(); ++i) {
        const content::CarSpec& spec = catalogue[i].spec;
        const std::string n = std::to_string(i);
        // The selection and its tuning are stored before the scene loads, so that they are there
        // when it spawns the car.
        store().SetInt("Vehicle", static_cast<int>(i));
        store().SetFloat("Wheel Vehicle " + n, 3.0f);
        store().SetFloat("Height Vehicle " + n, 0.05f);
        ASSERT_TRUE(engine->scenes().LoadScene("Main")) << spec.name;
        RunSeconds(2.2);
        // Loading a scene brings new objects, so the manager and the car are looked up again for
        // each car.
        auto* manager = engine->FindComponent<game::MainManager>();
        eng::SceneObject* car = engine->FindByTag("Player");
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(car, nullptr) << spec.name;
        auto* mods = car->GetComponent<game::ModificationController>();
        ASSERT_NE(mods, nullptr) << spec.name;
        ASSERT_EQ(mods->selectedModifications.size(), 16u) << spec.name << ": the stored values were applied";
        // The stored wheel 3.0 picks index 3, so the fitted wheel must share its mesh with
        // wheelModels[3].
        EXPECT_EQ(mods->wheelParts[0]->GetComponent<eng::MeshRenderer>()->mesh,
                  mods->wheelModels[3]->GetComponent<eng::MeshRenderer>()->mesh)
            << spec.name;
        // Taken after the car has had 2.2 seconds to settle, so the distance below comes from the
        // three seconds of gas.
        const eng::Vec3 start = car->transform().position();
        manager->gas = true;
        RunSeconds(3.0);
        manager->gas = false;
        EXPECT_EQ(FirstNotFinite(*car), "") << spec.name << " driven";
        EXPECT_GT(eng::Magnitude(car->transform().position() - start), 2.0f) << spec.name << " drives off";
    }
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // messages.
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}
