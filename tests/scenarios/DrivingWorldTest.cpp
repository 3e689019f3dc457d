#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "content/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

class DrivingWorld : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        Launch(":memory:", "Start");
        SeedStore();
        ASSERT_TRUE(engine->scenes().LoadScene("Main"));
        RunFrames(2);
    }
    // The tag of the ground straight below x, z, or "" where the ray finds nothing.
    std::string GroundTag(float x, float z, float* height = nullptr) {
        eng::RaycastHit hit;
        if (!engine->Module<eng::PhysicsWorld>().Raycast({x, 400.0f, z}, {0, -1, 0}, hit, 800.0f)) return "";
        if (height) *height = hit.point.y;
        return hit.collider->tag();
    }
};

}  // namespace

TEST_F(DrivingWorld, RegionsLieWhereTheLayoutPutsThemWithTheirGroundTags) {
    const nlohmann::json layout = content::LoadJson("world.json");
    for (const char* path : {"World/Hill/Terrain", "World/Hill/Hill Road", "World/Highway", "World/Harbour",
                             "World/Landmarks", "World/Boundary"}) {
        EXPECT_NE(engine->Find(path), nullptr) << path;
    }
    // The hill road climbs: its last point stands far above its first, both on asphalt.
    const auto& road = layout["hill"]["road"];
    float foot = 0.0f, top = 0.0f;
    EXPECT_EQ(GroundTag(road[0][0].get<float>(), road[0][1].get<float>(), &foot), "Untagged");
    const auto& last = road[road.size() - 1];
    EXPECT_EQ(GroundTag(last[0].get<float>(), last[1].get<float>(), &top), "Untagged");
    EXPECT_GT(top - foot, 40.0f);
    // Off the road the hillside is grass, and it rises too.
    float side = 0.0f;
    EXPECT_EQ(GroundTag(0.0f, 1100.0f, &side), "Grass");
    EXPECT_GT(side, 10.0f);
    // The highway's southern straight and the harbour apron are hard ground; the field is grass.
    EXPECT_EQ(GroundTag(0.0f, -760.0f), "Untagged");
    EXPECT_EQ(GroundTag(1085.0f, -100.0f), "Untagged");
    EXPECT_EQ(GroundTag(-1000.0f, 300.0f), "Grass");
}

TEST_F(DrivingWorld, AWallRunsRoundTheWholeField) {
    auto& physics = engine->Module<eng::PhysicsWorld>();
    const float half = content::LoadJson("world.json")["size"].get<float>() * 0.5f;
    // Car-height rays outward from open ground beyond the city meet the wall before the
    // field's edge on every side and across the corners.
    struct Ray {
        eng::Vec3 from, dir;
    };
    const Ray rays[] = {{{half - 300.0f, 1.5f, 600.0f}, {1, 0, 0}},
                        {{-half + 300.0f, 1.5f, 0.0f}, {-1, 0, 0}},
                        {{-1000.0f, 1.5f, half - 300.0f}, {0, 0, 1}},
                        {{0.0f, 1.5f, -half + 300.0f}, {0, 0, -1}},
                        {{half - 300.0f, 1.5f, half - 300.0f}, glm::normalize(eng::Vec3(1, 0, 1))},
                        {{-half + 300.0f, 1.5f, -half + 300.0f}, glm::normalize(eng::Vec3(-1, 0, -1))}};
    for (const Ray& r : rays) {
        eng::RaycastHit hit;
        const bool any = physics.Raycast(r.from, r.dir, hit, 600.0f);
        const std::string name = any ? hit.object()->name : "nothing";
        EXPECT_EQ(name.rfind("Boundary Wall", 0), 0u)
            << "toward " << r.dir.x << ", " << r.dir.z << ": " << name;
        if (any) {
            EXPECT_LT(std::max(std::abs(hit.point.x), std::abs(hit.point.z)), half);
        }
    }
}
