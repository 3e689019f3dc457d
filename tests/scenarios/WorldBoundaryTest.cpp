#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

class WorldBoundary : public GameFixture, public ::testing::WithParamInterface<float> {};

// From the spawn, the car is turned to a heading and driven flat out for a minute without
// steering. Whatever it meets (a building, the boundary wall), it stays on the world: never
// below the ground, never past the edge of the grass, never put back by the fall-out reset.
TEST_P(WorldBoundary, AMinuteFlatOutFromTheSpawnEndsInsideTheWorld) {
    const float heading = GetParam();
    Launch(":memory:", "Start");
    SeedStore({{"Controls", 0}});
    ASSERT_TRUE(engine->scenes().LoadScene("Main"));
    RunSeconds(2.5);  // the opening
    auto* manager = engine->FindComponent<game::MainManager>();
    ASSERT_NE(manager, nullptr);
    eng::SceneObject* car = manager->spawnedVehicle.Get();
    ASSERT_NE(car, nullptr);
    const eng::Vec3 spawn = car->transform().position();
    car->transform().SetPositionAndRotation(spawn, eng::AngleAxis(heading, eng::kUp));
    if (auto* rb = car->GetComponent<eng::RigidBody>()) {
        rb->SetVelocity(eng::Vec3(0.0f));
        rb->SetAngularVelocity(eng::Vec3(0.0f));
    }
    manager->GetAxis("Gas Active");
    eng::SceneObject* grass = engine->Find("World/Grass Field");
    ASSERT_NE(grass, nullptr);
    auto* ground = grass->GetComponent<eng::MeshRenderer>();
    ASSERT_NE(ground, nullptr);
    const float edge = ground->worldBounds().extents.x;  // half the grass square
    float lowest = spawn.y, farthest = 0.0f, fastest = 0.0f;
    for (int second = 0; second < 60; ++second) {
        for (int f = 0; f < 60; ++f) {
            RunFrames(1);
            const eng::Vec3 p = car->transform().position();
            lowest = std::min(lowest, p.y);
            farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.z)});
        }
        if (auto* v = car->GetComponent<game::VehicleController>()) fastest = std::max(fastest, v->carSpeed);
    }
    EXPECT_GT(lowest, -2.0f) << "heading " << heading << ": the car fell below the ground";
    EXPECT_LT(farthest, edge) << "heading " << heading << ": the car left the grass square";
    EXPECT_GT(fastest, 40.0f) << "heading " << heading << ": the car was really driven";
}

INSTANTIATE_TEST_SUITE_P(EachDirection, WorldBoundary, ::testing::Values(0.0f, 90.0f, 180.0f, 270.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "Heading" + std::to_string(static_cast<int>(info.param));
                         });

}  // namespace
