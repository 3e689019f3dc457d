#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkidMarks.h"
#include "game/controls/SteeringWheel.h"
#include "game/driving/MainManager.h"
#include "tests/render/RenderFixture.h"

using render_test::Luma;
using render_test::Picture;

namespace {

constexpr int W = 1280, H = 720;

using render_test::Box;
using render_test::ShareInBox;
// A rectangle of the 1920 x 1080 canvas in the pixels of this test's pictures.
Box FromCanvas(float left, float bottom, float width, float height) {
    return render_test::FromCanvas(left, bottom, width, height, H);
}

bool DarkPanel(const eng::Color& c) {
    return c.r < 0.22f && c.g < 0.22f && c.b < 0.27f;
}
bool Whiteish(const eng::Color& c) {
    return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f;
}
bool Amber(const eng::Color& c) {
    return c.r > 0.8f && c.g > 0.5f && c.g < 0.85f && c.b < 0.3f;
}
bool Green(const eng::Color& c) {
    return c.g > 0.45f && c.r < 0.4f && c.b < 0.45f;
}
bool LightGrey(const eng::Color& c) {
    return c.r > 0.65f && c.g > 0.65f && c.b > 0.7f;
}

// HUD areas at the reference size (see the scene's layout).
const Box DRIFT_PANEL = FromCanvas(610, 1080 - 222 - 100, 700, 100);
const Box DASHBOARD = FromCanvas(750, 94, 420, 140);
const Box GAS_PEDAL = FromCanvas(1920 - 240, 40, 210, 300);
const Box WHEEL = FromCanvas(125, 125, 410, 410);
const Box WHEEL_RIM_TOP = FromCanvas(175, 462, 310, 70);  // above the arrows of the button scheme

class DrivingRender : public render_test::RenderFixture {
  protected:
    // Opens the driving scene with car 0 in the control scheme, drives off and throws the car
    // into a slide to the right, and takes the picture while it slides.
    Picture DriftShot(int scheme, const std::string& name) {
        StartGame(W, H,
                  {{"AntiAliasing", 2},
                   {"ColorCorrection", 1},
                   {"ManuelBoost", 1},
                   {"Interactions", 1},
                   {"Controls", scheme}});
        EnterScene("Main", 130);  // the 2-second opening
        manager = engine->FindComponent<game::MainManager>();
        EXPECT_NE(manager, nullptr);
        if (!manager) return {};
        manager->GetAxis("Gas Active");
        RunFrames(300);
        if (scheme == 1) {
            game::SteeringWheel* wheel = manager->steeringWheel.Get();
            EXPECT_NE(wheel, nullptr);
            if (wheel) {
                wheel->wheelBeingHeld = true;  // a finger holds it at full lock
                wheel->wheelAngle = wheel->maxSteeringAngle;
            }
        } else {
            manager->GetAxis("Right Active");
        }
        manager->GetKey("Handbrake Active");
        RunFrames(60);
        manager->GetKey("Handbrake Inactive");
        for (int i = 0; i < 240 && manager->driftScore < 250.0f; ++i) RunFrames(1);
        manager->canvas = eng::Ref<eng::SceneObject>();  // hold the world still for the pair of shots
        engine->time.timeScale = 0.0f;
        RunFrames(1);
        Picture p = Shot(name);
        manager->canvas = engine->Find("Manager/Canvas");
        return p;
    }

    // The same frame again without the skid marks: the world is held still (time scale 0, which
    // the manager leaves alone while it has no HUD canvas to watch) and the marks are hidden.
    Picture WithoutMarks(const std::string& name) {
        eng::Ref<eng::SceneObject> hud = manager->canvas;
        manager->canvas = eng::Ref<eng::SceneObject>();
        engine->time.timeScale = 0.0f;
        auto* marks = engine->FindComponent<eng::SkidMarks>();
        if (marks) marks->object().SetActive(false);
        Picture p = Shot(name);
        if (marks) marks->object().SetActive(true);
        manager->canvas = hud;
        return p;
    }

    void ExpectHudAndDrift(const Picture& p, const std::string& shotName) {
        ASSERT_EQ(p.width, W);
        ASSERT_EQ(p.height, H);
        EXPECT_GT(manager->driftScore, 0.0f) << "the picture is taken while the car slides";
        ASSERT_TRUE(manager->driftPanel.Get() && manager->driftPanel.Get()->IsActiveSelf());
        EXPECT_GT(p.DistinctColors(), 60) << "a world, a car and a HUD, not a flat fill";
        // The drift panel: a dark plate with the white score and the amber rating on it.
        EXPECT_GT(ShareInBox(p, DRIFT_PANEL, DarkPanel), 0.5);
        EXPECT_GT(ShareInBox(p, DRIFT_PANEL, Whiteish), 0.01);
        EXPECT_GT(ShareInBox(p, DRIFT_PANEL, Amber), 0.003);
        // The dashboard: a dark plate, white speed digits, amber gear and needles.
        EXPECT_GT(ShareInBox(p, DASHBOARD, DarkPanel), 0.4);
        EXPECT_GT(ShareInBox(p, DASHBOARD, Whiteish), 0.01);
        EXPECT_GT(ShareInBox(p, DASHBOARD, Amber), 0.002);
        // Above the HUD the world shows: sky, buildings, road and the car.
        const Box world = FromCanvas(600, 380, 700, 300);
        EXPECT_LT(ShareInBox(p, world, DarkPanel), 0.95);
        auto* marks = engine->FindComponent<eng::SkidMarks>();
        ASSERT_NE(marks, nullptr);
        EXPECT_GT(marks->sectionCount(), 10) << "the slide laid skid marks";
        // The marks: against the same frame without them, a part of the ground is clearly darker.
        Picture bare = WithoutMarks(shotName + "_without_marks");
        ASSERT_EQ(bare.width, p.width);
        long darker = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x)
                darker += Luma(p.At(x, y)) + 0.06f < Luma(bare.At(x, y)) ? 1 : 0;
        }
        const double share = static_cast<double>(darker) / (static_cast<double>(p.width) * p.height);
        EXPECT_GT(share, 0.004) << "the skid marks show on the ground";
        long changedHud = 0, hudPixels = 0;
        for (const Box& b : {DRIFT_PANEL, DASHBOARD}) {
            for (int y = b.y0; y < b.y1; ++y) {
                for (int x = b.x0; x < b.x1; ++x)
                    changedHud += std::abs(Luma(p.At(x, y)) - Luma(bare.At(x, y))) > 0.1f;
            }
            hudPixels += static_cast<long>(b.x1 - b.x0) * (b.y1 - b.y0);
        }
        // A mark under a panel edge may show through its soft rim; a world that moved changes a
        // large part of both panels.
        EXPECT_LT(changedHud, hudPixels / 500) << "the world stood still between the two pictures";
    }

    game::MainManager* manager = nullptr;
};

}  // namespace

TEST_F(DrivingRender, ButtonSchemeWhileDrifting) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    Picture p = DriftShot(0, "driving_buttons_drift");
    ExpectHudAndDrift(p, "driving_buttons_drift");
    EXPECT_GT(ShareInBox(p, GAS_PEDAL, Green), 0.4) << "the gas pedal of the button scheme";
    EXPECT_LT(ShareInBox(p, WHEEL_RIM_TOP, LightGrey), 0.02) << "no steering wheel in this scheme";
}

TEST_F(DrivingRender, SteeringWheelSchemeWhileDrifting) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    Picture p = DriftShot(1, "driving_wheel_drift");
    ExpectHudAndDrift(p, "driving_wheel_drift");
    EXPECT_GT(ShareInBox(p, WHEEL_RIM_TOP, LightGrey), 0.1) << "the steering wheel";
    EXPECT_GT(ShareInBox(p, GAS_PEDAL, Green), 0.4);
}
