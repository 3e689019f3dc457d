#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "game/driving/MainManager.h"
#include "tests/render/RenderFixture.h"

using render_test::Box;
using render_test::Picture;
namespace fs = std::filesystem;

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
const Box DASHBOARD = FromCanvas(750, 94, 420, 140);
const Box DRIFT_PANEL = FromCanvas(610, 1080 - 222 - 100, 700, 100);
const Box TOP_ROW = FromCanvas(0, 1080 - 230, 1920, 230);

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
        // The render scale of a store that holds no choice: the lowest.
        StartGame(W, H, {{"Resolutions", 0}});
        ASSERT_TRUE(EnterScene("Main", 130));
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
        // The roadside camera waits up to 72 m ahead zoomed in to 20 degrees: the car comes
        // toward it small.
        const double least = k == static_cast<int>(game::MainManager::CameraType::Show) ? 0.003 : 0.01;
        EXPECT_GT(car.share, least) << "the car is in view";
        EXPECT_LT(car.shareUnderHud, 0.25) << "and mostly clear of the HUD plates";
        EXPECT_FALSE(Inside(DASHBOARD, static_cast<int>(car.centreX), static_cast<int>(car.centreY)));
        EXPECT_FALSE(Inside(DRIFT_PANEL, static_cast<int>(car.centreX), static_cast<int>(car.centreY)));
    }
}

TEST_F(CameraRingRender, ThePhotoControlSavesTheViewWithoutTheHud) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    const fs::path pictures =
        fs::temp_directory_path() / ("sideslip-render-photos-" + std::to_string(::getpid()));
    fs::remove_all(pictures);
    const char* old = std::getenv("XDG_PICTURES_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    OpenDriving();
    if (HasFatalFailure()) return;
    // Six presses from the chase camera reach the photo camera, whose control then shows.
    std::string steps;
    for (int i = 0; i < 6; ++i) steps += "click Camera\nwait 0.2\n";
    ASSERT_TRUE(RunScript(steps + "wait 1.2\n"));
    ASSERT_EQ(manager->whichCamera, static_cast<int>(game::MainManager::CameraType::Photo));
    ASSERT_TRUE(manager->photoButton.Get() && manager->photoButton.Get()->IsActiveInTree());

    // The world held still: the same frame with the HUD, then the photo of it.
    manager->canvas = eng::Ref<eng::SceneObject>();
    engine->time.timeScale = 0.0f;
    RunFrames(2);
    Picture withHud = Shot("photo_mode_with_hud");
    ASSERT_TRUE(RunScript("click Photo\nwait 0.1\n"));
    std::vector<fs::path> written;
    if (fs::is_directory(pictures / "Sideslip"))
        for (const auto& e : fs::directory_iterator(pictures / "Sideslip")) written.push_back(e.path());
    saved.empty() ? unsetenv("XDG_PICTURES_DIR") : setenv("XDG_PICTURES_DIR", saved.c_str(), 1);
    ASSERT_EQ(written.size(), 1u) << "one photo in the pictures folder's Sideslip folder";
    Picture photo;
    ASSERT_TRUE(eng::ReadPng(written[0].string(), photo.rgba, photo.width, photo.height));
    fs::copy_file(written[0], ShotPath("photo_mode_photo"), fs::copy_options::overwrite_existing);
    fs::remove_all(pictures);
    ASSERT_EQ(photo.width, W);
    ASSERT_EQ(photo.height, H);

    // Mean colour difference per pixel of a box, 0..3.
    auto difference = [&](const Box& b) {
        double sum = 0.0;
        long n = 0;
        for (int y = b.y0; y < b.y1; ++y) {
            for (int x = b.x0; x < b.x1; ++x) {
                const eng::Color a = withHud.At(x, y), c = photo.At(x, y);
                sum += std::fabs(a.r - c.r) + std::fabs(a.g - c.g) + std::fabs(a.b - c.b);
                ++n;
            }
        }
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    // Where the HUD draws its plates and buttons the two pictures part; between them, where
    // only the world shows, they agree.
    const Box moneyPanel = FromCanvas(30, 1080 - 94 - 120, 390, 120);
    const Box photoControl = FromCanvas(1920 - 30 - 8 * 130 - 26 - 120, 1080 - 94 - 120, 120, 120);
    // (The drift panel shows only while a drift is scored.)
    for (const Box& b : {DASHBOARD, moneyPanel, photoControl})
        EXPECT_GT(difference(b), 0.15) << "a HUD plate at " << b.x0 << "," << b.y0;
    const Box world = FromCanvas(620, 400, 300, 300);  // left of the middle, below the drift panel
    EXPECT_LT(difference(world), 0.02) << "the photo is the same view";
    EXPECT_GT(photo.DistinctColors(), 40) << "a picture of the world, not a blank";
}
