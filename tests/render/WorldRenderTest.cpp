/*
 * Puts the player's car at chosen spots in the driving scene and judges the view by the share of
 * grass-coloured and asphalt-coloured pixels. OpenDriving starts the game and returns its manager,
 * PlaceCar moves the manager's spawned car there and lets it settle, and only then is the picture
 * taken. The manager has to be checked for null first, because PlaceCar takes it by reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/Assets.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/driving/MainManager.h"
#include "tests/render/RenderFixture.h"

using render_test::Box;
using render_test::Picture;
using render_test::ShareInBox;

namespace {

constexpr int W = 1280, H = 720;

bool Grassy(const eng::Color& c) {
    // Green must lead both other channels: (0.3, 0.45, 0.2) passes, the near-grey (0.4, 0.42, 0.4)
    // does not.
    return c.g > c.r + 0.08f && c.g > c.b + 0.08f;
}
bool Asphalt(const eng::Color& c) {
    // A dark to middling grey that is not warm: (0.3, 0.32, 0.35) passes, while (0.4, 0.38, 0.3)
    // fails because red exceeds blue.
    return c.b >= c.r && c.r < 0.5f && c.r > 0.12f && std::abs(c.r - c.g) < 0.06f;
}

class WorldRender : public render_test::RenderFixture {
  protected:
    game::MainManager* OpenDriving() {
        StartGame(W, H, {}, {{"mobileController", "false"}});
        EnterScene("Main", 130);  // the 2-second opening
        return engine->FindComponent<game::MainManager>();
    }

    // Puts the player's car on the ground at x, z facing the heading (degrees) and lets it settle.
    void PlaceCar(game::MainManager& m, float x, float z, float heading) {
        eng::SceneObject* car = m.spawnedVehicle.Get();
        // A failure here leaves only this helper; the calling test carries on.
        ASSERT_NE(car, nullptr);
        eng::RaycastHit hit;
        auto& physics = engine->Module<eng::PhysicsWorld>();
        eng::QueryOptions q;
        // Without this the downward ray could hit the car itself if it already stands at x, z, and
        // its roof would be taken for the ground.
        q.ignoreBody = car->GetComponent<eng::RigidBody>();
        const float y = physics.Raycast({x, 300.0f, z}, {0, -1, 0}, hit, 400.0f, q) ? hit.point.y : 0.0f;
        car->transform().SetPositionAndRotation({x, y + 0.6f, z}, eng::QuatFromEuler({0.0f, heading, 0.0f}));
        if (auto* body = car->GetComponent<eng::RigidBody>()) {
            // Moving the car does not by itself stop it; leftover speed or spin would carry it
            // away from the spot during the 90 frames.
            body->SetVelocity(eng::Vec3(0.0f));
            body->SetAngularVelocity(eng::Vec3(0.0f));
        }
        RunFrames(90);
    }
};

// Needs a point at i + 1. With dx as the first argument, 0 degrees is +z and 90 is +x, so a step
// of (10, 10) gives 45.
float HeadingAlong(const nlohmann::json& points, size_t i) {
    const float dx = points[i + 1][0].get<float>() - points[i][0].get<float>();
    const float dz = points[i + 1][1].get<float>() - points[i][1].get<float>();
    return std::atan2(dx, dz) * eng::math::RAD2DEG;
}

}  // namespace

TEST_F(WorldRender, HillRoadClimbsBetweenGrassSlopes) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    game::MainManager* m = OpenDriving();
    ASSERT_NE(m, nullptr);
    const nlohmann::json road = content::LoadJson("world.json")["hill"]["road"];
    // The heading is taken from points 11 and 12, so at least 13 are needed.
    ASSERT_GT(road.size(), 12u);
    // On the second leg, looking up the road toward the next hairpin.
    PlaceCar(*m, road[11][0].get<float>(), road[11][1].get<float>(), HeadingAlong(road, 11));
    eng::SceneObject* car = m->spawnedVehicle.Get();
    ASSERT_NE(car, nullptr);
    EXPECT_GT(car->transform().position().y, 8.0f) << "the car stands on the hill, above the plain";
    Picture p = Shot("world_hill_road");
    EXPECT_GT(ShareInBox(p, Box{0, 0, W, H}, Grassy), 0.04) << "grass slopes round the road";
    EXPECT_GT(ShareInBox(p, Box{0, H / 2, W, H}, Asphalt), 0.3) << "the road under the car";
}

TEST_F(WorldRender, HighwayRunsWideToTheHorizon) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    game::MainManager* m = OpenDriving();
    ASSERT_NE(m, nullptr);
    // The southern straight, driving west (the loop runs clockwise seen from above).
    PlaceCar(*m, 0.0f, -765.0f, 270.0f);
    Picture p = Shot("world_highway");
    // Four lanes fill most of the view ahead; grass only at the edges.
    EXPECT_GT(ShareInBox(p, Box{0, H / 8, W, H * 3 / 4}, Asphalt), 0.45) << "wide asphalt ahead";
    // Counted over the whole picture, 3% is about 27,600 pixels.
    EXPECT_GT(ShareInBox(p, Box{0, 0, W, H}, Grassy), 0.03) << "the verges";
}
