#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "game/driving/MainManager.h"
#include "tests/render/RenderFixture.h"

using render_test::Box;
using render_test::Luma;
using render_test::Picture;
using render_test::ShareInBox;

namespace {

constexpr int W = 1280, H = 720;

bool Amber(const eng::Color& c) {
    return c.r > 0.8f && c.g > 0.4f && c.g < 0.8f && c.b < 0.35f;
}
// The asphalt at dusk: a blue-grey of middle brightness.
bool Road(const eng::Color& c) {
    return c.b > c.r && c.b > c.g && Luma(c) > 0.12f && Luma(c) < 0.5f;
}

class InteriorRender : public render_test::RenderFixture {
  protected:
    // The driving scene with car n (bought and selected), switched to the interior camera,
    // with the HUD hidden so only the view from the seat shows.
    Picture SeatShot(int n, const std::string& name) {
        StartGame(W, H,
                  {{"AntiAliasing", 2},
                   {"ColorCorrection", 1},
                   {"Interactions", 1},
                   {"Vehicle", n},
                   {"Lock Vehicle " + std::to_string(n), 1}});
        EnterScene("Main", 130);  // the 2-second opening
        manager = engine->FindComponent<game::MainManager>();
        EXPECT_NE(manager, nullptr);
        if (!manager) return {};
        manager->whichCamera = static_cast<int>(game::MainManager::CameraType::Drift);
        manager->kamera = true;
        RunFrames(90);
        EXPECT_EQ(manager->whichCamera, static_cast<int>(game::MainManager::CameraType::Interior));
        if (eng::SceneObject* hud = engine->Find("Manager/Canvas")) hud->SetActive(false);
        RunFrames(2);
        return Shot(name);
    }

    game::MainManager* manager = nullptr;
};

}  // namespace

// Two cars far apart in size: the low, wide super car and the tall van. From each driver's
// seat the lower part of the picture is the dark dashboard with its two lit amber dials, and
// the road shows through the windscreen above it.
TEST_F(InteriorRender, ViewFromTheSeatShowsTheDashboardUnderTheRoad) {
    for (int n : {13, 30}) {
        SCOPED_TRACE("car " + std::to_string(n));
        host.reset();
        engine = std::make_unique<eng::Engine>();
        engine->application.settings["ads.outcome"] = "no-fill";
        if (!Open(W, H)) GTEST_SKIP() << "no display";
        const Picture p = SeatShot(n, "interior_" + std::to_string(n));
        ASSERT_EQ(p.width, W);
        ASSERT_EQ(p.height, H);
        const Box lowest{0, 3 * H / 4, W, H};
        const Box lowerHalf{0, H / 2, W, H};
        const Box cluster{2 * W / 5, H / 2, 3 * W / 5, H};
        // Straight ahead, a band over the dash and under the horizon.
        const Box ahead{2 * W / 5, H / 2 + 5, 3 * W / 5, H / 2 + 45};
        const double dark = ShareInBox(p, lowest, [](const eng::Color& c) { return Luma(c) < 0.12f; });
        const double amber = ShareInBox(p, cluster, Amber);
        const double road = ShareInBox(p, ahead, Road);
        EXPECT_GT(p.DistinctColors(), 40);
        EXPECT_GT(dark, 0.6) << "the dashboard fills the foot of the view";
        EXPECT_GT(amber, 0.004) << "the dials are lit";
        EXPECT_GT(road, 0.8) << "the road shows through the windscreen";
        EXPECT_LT(ShareInBox(p, lowerHalf, Road), 0.6) << "not the road seen from outside";
    }
}
