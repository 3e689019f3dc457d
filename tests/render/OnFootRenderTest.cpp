#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "game/characters/CharacterManager.h"
#include "game/driving/MainManager.h"
#include "tests/render/RenderFixture.h"

using render_test::Box;
using render_test::Picture;
using render_test::ShareInBox;

namespace {

constexpr int W = 1280, H = 720;

// The walker's orange shirt and the figures' skin, as lit by the evening sun.
bool Shirt(const eng::Color& c) {
    return c.r > 0.45f && c.r > c.g * 1.35f && c.g > c.b * 1.3f && c.b < 0.35f;
}
bool Skin(const eng::Color& c) {
    return c.r > 0.35f && c.r > c.g * 1.1f && c.g > c.b * 1.1f && c.r < c.g * 1.7f;
}

class OnFootRender : public render_test::RenderFixture {
  protected:
    game::MainManager* OpenScene() {
        StartGame(W, H, {{"Interactions", 1}, {"Controls", 0}});
        EnterScene("Main", 130);
        return engine->FindComponent<game::MainManager>();
    }
};

TEST_F(OnFootRender, WalkerBesideTheCarFirstPersonViewAndTheDriverAtTheWheel) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    game::MainManager* m = OpenScene();
    ASSERT_NE(m, nullptr);

    // The driver in the seat, seen from the passenger's side of the dashboard.
    eng::SceneObject* driver = m->interactionCharacter.Get();
    ASSERT_NE(driver, nullptr);
    eng::SceneObject* viewpoint = engine->CreateObject("Seat View", driver);
    viewpoint->transform().SetLocalPosition({0.6f, 0.6f, 0.42f});
    viewpoint->transform().LookAt(driver->transform().TransformPoint({0.0f, 0.4f, 0.1f}));
    auto* seatCamera = viewpoint->AddComponent<eng::Camera>();
    seatCamera->fieldOfView = 90.0f;
    seatCamera->nearClipPlane = 0.02f;
    seatCamera->depth = 10.0f;
    eng::SceneObject* hud = m->canvas.Get();
    ASSERT_NE(hud, nullptr);
    hud->SetActive(false);  // the figure, not the buttons over it
    RunFrames(2);
    Picture inside = Shot("onfoot_driver_seat");
    hud->SetActive(true);
    const Box middle{W / 4, H / 6, W * 3 / 4, H * 5 / 6};
    EXPECT_GT(ShareInBox(inside, middle, Skin), 0.01) << "hands and face of the driver";
    engine->Destroy(viewpoint);
    RunFrames(1);

    // Out of the car: the third-person walker stands beside it, the orbit camera behind it.
    m->EnterExitVehicle("Exit Vehicle");
    RunFrames(150);
    ASSERT_TRUE(m->isHuman);
    Picture outside = Shot("onfoot_third_person");
    EXPECT_GT(ShareInBox(outside, middle, Shirt), 0.004) << "the walker's shirt in the middle of the view";
    EXPECT_GT(outside.DistinctColors(), 40);

    // First person: the orbit camera goes, the head camera looks out over the car.
    m->characterManager->SwitchCharacter();
    RunFrames(10);
    Picture eyes = Shot("onfoot_first_person");
    // Where the walker's back was in the third-person view: now only the street ahead.
    const Box torso{W * 2 / 5, H * 2 / 5, W * 3 / 5, H * 3 / 5};
    EXPECT_GT(ShareInBox(outside, torso, Shirt), 0.05);
    EXPECT_LT(ShareInBox(eyes, torso, Shirt), 0.005) << "no walker in front of its own eyes";
    EXPECT_GT(eyes.DistinctColors(), 30);
}

}  // namespace
