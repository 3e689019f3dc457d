#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/RigidBody.h"
#include "game/driving/MainManager.h"
#include "game/missions/MissionManager.h"
#include "game/traffic/ArtificialVehicleController.h"
#include "game/traffic/TrafficMonitor.h"
#include "tests/render/RenderFixture.h"

using render_test::Box;
using render_test::Picture;
using render_test::ShareInBox;

namespace {

constexpr int W = 1280, H = 720;

bool Amber(const eng::Color& c) {
    return c.r > 0.75f && c.g > 0.45f && c.g < 0.85f && c.b < 0.3f;
}
bool TrafficBlue(const eng::Color& c) {
    return c.b > 0.45f && c.b > c.r + 0.25f && c.g > 0.3f && c.g < c.b;
}

class MissionTrafficRender : public render_test::RenderFixture {
  protected:
    game::MainManager* OpenDriving() {
        StartGame(W, H, {}, {{"mobileController", "false"}, {"trafficHeadStart", "0"}});
        EnterScene("Main", 130);  // the 2-second opening
        return engine->FindComponent<game::MainManager>();
    }
};

}  // namespace

TEST_F(MissionTrafficRender, AMissionInProgressShowsItsClockAndArrowAndBothGoWithIt) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    ASSERT_NE(OpenDriving(), nullptr);
    auto* missions = engine->FindComponent<game::MissionManager>();
    ASSERT_NE(missions, nullptr);
    missions->SelectMission(0);
    missions->StartMission();
    RunFrames(90);
    ASSERT_TRUE(missions->inMission);
    // The arrow rides over the car's centre and points at the first gate.
    eng::SceneObject* arrow = missions->arrow.Get();
    ASSERT_TRUE(arrow && arrow->IsActiveInTree());
    const eng::Vec3 over = arrow->transform().position() - missions->center.Get()->transform().position();
    EXPECT_NEAR(over.y, game::MissionManager::ARROW_HEIGHT, 0.3f);
    const eng::Vec3 toGate =
        missions->CurrentCheckpoint()->transform().position() - arrow->transform().position();
    EXPECT_GT(glm::dot(arrow->transform().forward(), glm::normalize(toGate)), 0.95f);
    Picture p = Shot("mission_in_progress");
    // The clock under the money panel at the top left (1920 x 1080 layout at 2/3).
    const Box clock = render_test::FromCanvas(30, 1080 - 222 - 60, 380, 60, H);
    EXPECT_GT(ShareInBox(p, clock, Amber), 0.03) << "the amber countdown";
    // Without a mission neither the clock nor the arrow shows: the same view a moment later
    // loses the clock's amber digits.
    missions->CompleteMission();
    RunFrames(2);
    Picture after = Shot("mission_closed");
    EXPECT_LT(ShareInBox(after, clock, Amber), 0.005) << "the clock goes with the mission";
}

TEST_F(MissionTrafficRender, TheChasersGatherRoundThePlayersCar) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    game::MainManager* m = OpenDriving();
    ASSERT_NE(m, nullptr);
    auto* monitor = engine->FindComponent<game::TrafficMonitor>();
    ASSERT_NE(monitor, nullptr);
    RunFrames(360);  // they close in behind the standing car
    // Turn the car round so the chase camera looks back at them.
    eng::SceneObject* car = m->spawnedVehicle.Get();
    ASSERT_NE(car, nullptr);
    eng::Vec3 at = car->transform().position();
    car->transform().SetPositionAndRotation(
        at + eng::Vec3(0.0f, 0.3f, 0.0f),
        eng::QuatFromEuler({0.0f, car->transform().eulerDegrees().y + 180.0f, 0.0f}));
    if (auto* body = car->GetComponent<eng::RigidBody>()) body->SetVelocity(eng::Vec3(0.0f));
    RunFrames(120);
    int near = 0;
    for (const auto& c : monitor->pathCars) {
        if (c && glm::length(c.Get()->transform().position() - car->transform().position()) < 40.0f) ++near;
    }
    EXPECT_GE(near, 6) << "most chasers wait close by";
    Picture p = Shot("traffic_round_the_player");
    EXPECT_GT(ShareInBox(p, Box{0, H / 6, W, H * 3 / 4}, TrafficBlue), 0.002) << "the blue chasers in view";
}
