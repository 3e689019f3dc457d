#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/garage/GarageManager.h"
#include "tests/render/RenderFixture.h"

using render_test::Picture;

namespace {

constexpr int W = 1280, H = 720;

using render_test::Box;
using render_test::ShareInBox;
// A rectangle of the 1920 x 1080 canvas in the pixels of this test's pictures.
Box FromCanvas(float left, float bottom, float width, float height) {
    return render_test::FromCanvas(left, bottom, width, height, H);
}

bool Amber(const eng::Color& c) {
    return c.r > 0.7f && c.g > 0.45f && c.g < 0.85f && c.b < 0.3f;
}
bool DarkPanel(const eng::Color& c) {
    return c.r < 0.2f && c.g < 0.2f && c.b < 0.25f;
}

class GarageRender : public render_test::RenderFixture {
  protected:
    // The garage in the given language with car 1 (locked, so with its price) on show: one shot
    // while browsing (the car, its figures and price) and one in the customising menu with the
    // paint panel open.
    void OpenGarage(int language) {
        StartGame(W, H,
                  {{"Language", language},
                   {"CashMoney", 571},
                   {"Lock Vehicle 0", 1},
                   {"Vehicle", 1},
                   {"AntiAliasing", 2},
                   {"ColorCorrection", 1}});
        EnterScene("Garage", 150);
        manager = engine->FindComponent<game::GarageManager>();
        ASSERT_NE(manager, nullptr);
    }
    void Customise() {
        manager->menuPanels[0]->SetActive(false);
        manager->menuPanels[1]->SetActive(true);
        manager->ToggleFeature("Paint");
        RunFrames(3);
    }
    bool CarOnScreen() {
        eng::SceneObject* car = manager ? manager->spawnedVehicle.Get() : nullptr;
        eng::SceneObject* body = car ? car->Find("ConfigurableJoints/Chassis/Vehicle/Car/Body") : nullptr;
        auto* renderer = body ? body->GetComponent<eng::MeshRenderer>() : nullptr;
        return renderer && renderer->isVisible();
    }

    game::GarageManager* manager = nullptr;
};

void ExpectPicture(const Picture& p, const std::string& which) {
    ASSERT_EQ(p.width, W) << which;
    ASSERT_EQ(p.height, H) << which;
    EXPECT_GT(p.DistinctColors(), 60) << which;
    // The showroom around the car is lit: its middle is not black.
    const Box middle = FromCanvas(700, 380, 520, 300);
    EXPECT_GT(ShareInBox(p, middle, [](const eng::Color& c) { return c.r + c.g + c.b > 0.15f; }), 0.5)
        << which;
}

void ExpectBrowsing(const Picture& p, const std::string& which) {
    ExpectPicture(p, which);
    // The buy button with the car's price, amber, and the car's figures in a dark panel.
    EXPECT_GT(ShareInBox(p, FromCanvas(40, 100, 380, 150), Amber), 0.5) << which;
    EXPECT_GT(ShareInBox(p, FromCanvas(40, 1080 - 322 - 260, 560, 260), DarkPanel), 0.5) << which;
}

void ExpectCustomising(const Picture& p, const std::string& which) {
    ExpectPicture(p, which);
    // The paint panel on the right, dark, with its chosen item in amber; the feature list left.
    const Box paint = FromCanvas(1920 - 40 - 450, 1080 - 216 - 710, 450, 710);
    EXPECT_GT(ShareInBox(p, paint, DarkPanel), 0.4) << which;
    EXPECT_GT(ShareInBox(p, paint, Amber), 0.02) << which;
    EXPECT_GT(ShareInBox(p, FromCanvas(40, 1080 - 322 - 552, 468, 552), DarkPanel), 0.3) << which;
    // The buy button belongs to browsing and is gone.
    EXPECT_LT(ShareInBox(p, FromCanvas(40, 100, 380, 150), Amber), 0.1) << which;
}

// Share of pixels that differ clearly between two pictures of the same size.
double Differing(const Picture& a, const Picture& b) {
    long n = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const eng::Color p = a.At(x, y), q = b.At(x, y);
            n += (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.3f) ? 1 : 0;
        }
    }
    return static_cast<double>(n) / (static_cast<double>(W) * H);
}

}  // namespace

TEST_F(GarageRender, ShowsTheCarItsFiguresPriceAndAPanelInEnglishAndTurkish) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    OpenGarage(0);
    ASSERT_NE(manager, nullptr);
    const Picture englishBrowse = Shot("garage-browse-english");
    ExpectBrowsing(englishBrowse, "English browsing");
    EXPECT_TRUE(CarOnScreen());
    EXPECT_EQ(manager->unlockPriceText->text, "$2,300");
    Customise();
    const Picture englishPaint = Shot("garage-paint-english");
    ExpectCustomising(englishPaint, "English customising");
    EXPECT_TRUE(CarOnScreen());

    // The same garage again in Turkish: a fresh game in a fresh window.
    host.reset();
    engine = std::make_unique<eng::Engine>();
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    OpenGarage(1);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->language, "Turkish");
    const Picture turkishBrowse = Shot("garage-browse-turkish");
    ExpectBrowsing(turkishBrowse, "Turkish browsing");
    Customise();
    const Picture turkishPaint = Shot("garage-paint-turkish");
    ExpectCustomising(turkishPaint, "Turkish customising");

    // Same layout, other words: the pictures differ, but only in a small part (the texts).
    for (const auto& [english, turkish] :
         {std::pair<const Picture*, const Picture*>{&englishBrowse, &turkishBrowse},
          {&englishPaint, &turkishPaint}}) {
        ASSERT_EQ(english->rgba.size(), turkish->rgba.size());
        const double share = Differing(*english, *turkish);
        EXPECT_GT(share, 0.001);
        EXPECT_LT(share, 0.2);
    }
}
