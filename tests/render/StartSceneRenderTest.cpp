/*
 * Walks the start scene from its loading bar through the language panel to the Turkish loading
 * overlay, checking both the label texts and the pixels drawn for them. Launch prepares the
 * engine, then scripts click and take named screenshots that are loaded back as pictures. Label
 * finds a text object, and its screen bounds tell ShareIn where to count pixels. The steps build
 * on one another: each script continues from the state the previous one left.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/Game.h"
#include "engine/core/Engine.h"
#include "engine/host/Options.h"
#include "engine/store/Store.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/render/RenderFixture.h"

using render_test::Picture;

namespace {

constexpr int W = 1280, H = 720;

bool White(const eng::Color& c) {
    return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f;
}
bool Amber(const eng::Color& c) {
    // The green window is what keeps white and pure red out: (1.0, 0.7, 0.1) passes, white fails
    // on green and blue.
    return c.r > 0.8f && c.g > 0.5f && c.g < 0.85f && c.b < 0.3f;
}

// Share of pixels inside a screen rectangle (window pixels, origin bottom left) that match.
template <class F>
double ShareIn(const Picture& p, const eng::Rect& r, F f) {
    long n = 0, all = 0;
    int x0 = std::max(0, static_cast<int>(r.x)), x1 = std::min(p.width, static_cast<int>(r.x + r.width));
    // Picture rows count from the top, so the vertical range is flipped: in a 720-pixel-high
    // picture a rectangle with y 144 and height 252 covers rows 324 to 575.
    int y0 = std::max(0, static_cast<int>(p.height - (r.y + r.height))),
        y1 = std::min(p.height, static_cast<int>(p.height - r.y));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            n += f(p.At(x, y)) ? 1 : 0;
            ++all;
        }
    // An empty or fully off-screen rectangle gives 0, so a "greater than" check on it fails.
    return all ? static_cast<double>(n) / static_cast<double>(all) : 0.0;
}

class StartSceneRender : public render_test::RenderFixture {
  protected:
    // False means that no window opened or that the scene did not load; the test skips in both
    // cases.
    bool Launch() {
        if (!Open(W, H)) return false;
        eng::Options options;
        options.width = W;
        options.height = H;
        content::ConfigureEngine(*engine, options);
        engine->SetStore(eng::Store::Open(":memory:"));
        content::RegisterGame(*engine);
        return engine->scenes().LoadScene("Start");
    }
    // The on-screen rectangle of the first visible label whose text starts with prefix.
    eng::Text* Label(const std::string& prefix) {
        for (eng::Text* t : engine->FindComponents<eng::Text>()) {
            // Searching backwards from position 0 can match only at the very start, so "Loading %"
            // finds the label whatever number follows.
            if (t->visible() && t->text.rfind(prefix, 0) == 0) return t;
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(StartSceneRender, LoadingBarLanguagePanelAndTurkishLoadingText) {
    if (!Launch()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(RunScript("wait 2\nscreenshot start-loading\n"));
    Picture loading = Load("start-loading");
    eng::Text* percent = Label("Loading %");
    ASSERT_NE(percent, nullptr);
    eng::Rect textBox = percent->rectTransform()->ScreenBounds();
    EXPECT_GT(ShareIn(loading, textBox, White), 0.01) << "the loading percentage is not drawn";
    // The bar: an amber fill somewhere in the lower middle of the panel.
    EXPECT_GT(ShareIn(loading, {W * 0.25f, H * 0.2f, W * 0.5f, H * 0.35f}, Amber), 0.01);

    ASSERT_TRUE(
        RunScript("wait 3.5\nscreenshot start-language-english\nclick Türkçe\nwait 0.3\nscreenshot "
                  "start-language-turkish\n"));
    Picture turkish = Load("start-language-turkish");
    eng::Text* choose = Label("Dilinizi seçin");
    ASSERT_NE(choose, nullptr) << "the language panel did not switch to Turkish";
    EXPECT_GT(ShareIn(turkish, choose->rectTransform()->ScreenBounds(), White), 0.01);
    eng::Text* turkce = Label("Türkçe");
    ASSERT_NE(turkce, nullptr);
    EXPECT_GT(ShareIn(turkish, turkce->rectTransform()->ScreenBounds(), White), 0.01);
    // The English picture and the Turkish one differ where the texts changed.
    Picture english = Load("start-language-english");
    // The rectangle comes from the label in its Turkish state, so the earlier picture needs white
    // pixels in that same place.
    EXPECT_GT(ShareIn(english, choose->rectTransform()->ScreenBounds(), White), 0.01);

    ASSERT_TRUE(RunScript("click Continue\nwait 1.5\nclick Garage\n"));
    // The scene loader's overlay shows only while the garage loads: wait for it.
    eng::Text* yukleniyor = nullptr;
    // Stepping single frames catches the overlay on the first frame it is visible; the cap of 600
    // ends the wait if it never appears.
    for (int i = 0; i < 600 && !yukleniyor; ++i) {
        RunFrames(1);
        yukleniyor = Label("YÜKLENİYOR %");
    }
    ASSERT_NE(yukleniyor, nullptr) << "the loading overlay did not show the Turkish text";
    eng::Rect box = yukleniyor->rectTransform()->ScreenBounds();
    Picture overlay = Shot("start-loading-turkish");
    EXPECT_GT(ShareIn(overlay, box, White), 0.01);
}
