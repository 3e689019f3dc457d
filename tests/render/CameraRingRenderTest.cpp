#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/Game.h"
#include "engine/core/Engine.h"
#include "engine/host/Options.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "game/driving/MainManager.h"
#include "tests/render/RenderFixture.h"

using render_test::Box;
using render_test::Picture;

namespace {

constexpr int W = 1280, H = 720;

Box FromCanvas(float left, float bottom, float width, float height) {
    return render_test::FromCanvas(left, bottom, width, height, H);
}
bool Inside(const Box& b, int x, int y) {
    return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
}

// HUD plates at the reference size (the scene's layout): the dashboard, the drift panel and
// the row of buttons along the top.
const Box DASHBOARD = FromCanvas(750, 20, 420, 200);
const Box DRIFT_PANEL = FromCanvas(610, 1080 - 164 - 156, 700, 156);
const Box TOP_ROW = FromCanvas(0, 1080 - 170, 1920, 170);

// Where two pictures of the same frame differ: the pixels the car covers when it is drawn.
struct CarPixels {
    double share = 0.0;                   // of the picture
    double shareUnderHud = 0.0;           // of the car's pixels, inside a HUD plate
    double centreX = 0.0, centreY = 0.0;  // picture pixels, y down
};
CarPixels Compare(const Picture& with, const Picture& without) {
    CarPixels out;
    long n = 0, hud = 0;
    for (int y = 0; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            const eng::Color a = with.At(x, y), b = without.At(x, y);
            if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.25f) continue;
            ++n;
            out.centreX += x;
            out.centreY += y;
            if (Inside(DASHBOARD, x, y) || Inside(DRIFT_PANEL, x, y) || Inside(TOP_ROW, x, y)) ++hud;
        }
    }
    if (n == 0) return out;
    out.share = static_cast<double>(n) / (static_cast<double>(with.width) * with.height);
    out.shareUnderHud = static_cast<double>(hud) / static_cast<double>(n);
    out.centreX /= static_cast<double>(n);
    out.centreY /= static_cast<double>(n);
    return out;
}

class CameraRingRender : public render_test::RenderFixture {
  protected:
    // The driving scene with car 0, past its opening, driving slowly down the road.
    void OpenDriving() {
        eng::Options options;
        options.width = W;
        options.height = H;
        content::ConfigureEngine(*engine, options);
        engine->SetStore(eng::Store::Open(":memory:"));
        eng::Store& s = engine->store();
        for (const auto& [key, value] : {std::pair<const char*, int>{"DrawDistance", 500},
                                         {"Graphics", 2},
                                         {"Shadows", 1},
                                         {"ScreenWidth", W},
                                         {"ScreenHeight", H}}) {
            s.SetInt(key, value);
        }
        s.SetFloat("GameMusic", 0.0f);
        s.SetFloat("GameSound", 0.0f);
        content::RegisterGame(*engine);
        ASSERT_TRUE(engine->scenes().LoadScene("Main"));
        RunFrames(130);
        manager = engine->FindComponent<game::MainManager>();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(manager->target.Get(), nullptr);
    }

    // Holds the world still (the manager leaves the time scale alone without its HUD canvas to
    // watch) and takes the frame with and without the car drawn.
    CarPixels CarInView(const std::string& name) {
        eng::Ref<eng::SceneObject> hud = manager->canvas;
        manager->canvas = eng::Ref<eng::SceneObject>();
        const float scale = engine->time.timeScale;
        engine->time.timeScale = 0.0f;
        Picture with = Shot(name);
        std::vector<eng::MeshRenderer*> parts =
            manager->target.Get()->GetComponentsInChildren<eng::MeshRenderer>(false);
        for (eng::MeshRenderer* r : parts) r->SetEnabled(false);
        Picture without = Shot(name + "_without_car");
        for (eng::MeshRenderer* r : parts) r->SetEnabled(true);
        engine->time.timeScale = scale;
        manager->canvas = hud;
        EXPECT_EQ(with.width, W);
        EXPECT_EQ(without.width, W);
        if (with.width != without.width || with.height != without.height) return {};
        return Compare(with, without);
    }

    game::MainManager* manager = nullptr;
};

}  // namespace

TEST_F(CameraRingRender, EveryCameraOfTheRingShowsTheCarClearOfTheHud) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    OpenDriving();
    if (HasFatalFailure()) return;
    ASSERT_EQ(manager->whichCamera, 0) << "the opening lands on the chase camera";
    manager->GetAxis("Gas Active");
    RunFrames(90);
    manager->GetAxis("Gas Inactive");
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE("camera " + std::to_string(k));
        const std::string name = "camera_ring_" + std::to_string(k);
        // The camera button steps the ring; the title is gone after a second.
        const std::string step = k == 0 ? "" : "click Camera\n";
        ASSERT_TRUE(RunScript(step + "wait 1.6\nscreenshot " + name + "\n"));
        ASSERT_EQ(manager->whichCamera, k);
        const CarPixels car = CarInView(name + "_still");
        EXPECT_GT(car.share, 0.01) << "the car is in view";
        EXPECT_LT(car.shareUnderHud, 0.25) << "and mostly clear of the HUD plates";
        EXPECT_FALSE(Inside(DASHBOARD, static_cast<int>(car.centreX), static_cast<int>(car.centreY)));
        EXPECT_FALSE(Inside(DRIFT_PANEL, static_cast<int>(car.centreX), static_cast<int>(car.centreY)));
    }
}
