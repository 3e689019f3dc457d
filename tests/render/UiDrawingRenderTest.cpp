#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/UiShapes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "tests/render/RenderFixture.h"

using render_test::Picture;
using namespace eng;

namespace {

// The box around the ink (bright pixels) inside a rectangle of the picture (top-left origin).
struct Ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long count = 0;
    int width() const { return x1 >= x0 ? x1 - x0 + 1 : 0; }
    int height() const { return y1 >= y0 ? y1 - y0 + 1 : 0; }
};

Ink InkIn(const Picture& p, const Rect& screen) {
    Ink ink;
    int x0 = std::max(0, static_cast<int>(screen.x)),
        x1 = std::min(p.width, static_cast<int>(screen.x + screen.width));
    int y0 = std::max(0, static_cast<int>(p.height - (screen.y + screen.height))),
        y1 = std::min(p.height, static_cast<int>(p.height - screen.y));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Color c = p.At(x, y);
            if (c.r + c.g + c.b < 1.5f) continue;
            ++ink.count;
            ink.x0 = std::min(ink.x0, x);
            ink.x1 = std::max(ink.x1, x);
            ink.y0 = std::min(ink.y0, y);
            ink.y1 = std::max(ink.y1, y);
        }
    return ink;
}

class UiDrawingRender : public render_test::RenderFixture {
  protected:
    Canvas* canvas = nullptr;
    void SetUpCanvas() {
        canvas = UiFactory::CreateCanvas(*engine, "Canvas");
        UiFactory::CreatePanel(canvas->object(), "Background", Vec4(0.05f, 0.05f, 0.08f, 1.0f));
    }
    Text* Letter(const std::string& s, float x) {
        Text* t = UiFactory::CreateText(canvas->object(), "Letter " + s, s, {x, 200}, {160, 200}, 120);
        t->color = Vec4(1.0f);
        return t;
    }
};

}  // namespace

TEST_F(UiDrawingRender, TurkishLettersHaveTheirOwnGlyphs) {
    if (!Open(1280, 720)) GTEST_SKIP() << "no display";
    SetUpCanvas();
    // Dotted capital I, dotless small i, G with breve, S with cedilla, against their plain
    // letters and the fallback glyph a missing letter would get.
    const char* letters[] = {"I", "İ", "ı", "i", "G", "Ğ", "S", "Ş", "?"};
    std::vector<Text*> texts;
    for (int i = 0; i < 9; ++i) texts.push_back(Letter(letters[i], -800.0f + i * 200.0f));
    RunFrames(2);
    Picture p = Shot("ui-turkish-letters");
    std::vector<Ink> ink;
    for (Text* t : texts) ink.push_back(InkIn(p, t->rectTransform()->ScreenBounds()));
    for (size_t i = 0; i < ink.size(); ++i) EXPECT_GT(ink[i].count, 20) << letters[i] << " drew nothing";
    // İ is an I with a dot: as narrow, taller, a little more ink; not the wide question mark.
    EXPECT_NEAR(ink[1].width(), ink[0].width(), 3);
    EXPECT_GT(ink[1].height(), ink[0].height() + 4);
    EXPECT_GT(ink[1].count, ink[0].count);
    EXPECT_LT(ink[1].width(), ink[8].width());
    // ı is an i without its dot: shorter.
    EXPECT_LT(ink[2].height(), ink[3].height() - 4);
    // Ğ and Ş carry marks above and below.
    EXPECT_GT(ink[5].height(), ink[4].height() + 4);
    EXPECT_GT(ink[7].height(), ink[6].height() + 4);
}

TEST_F(UiDrawingRender, ShapesFillAmountsRotationAndEveryIcon) {
    if (!Open(1280, 720)) GTEST_SKIP() << "no display";
    SetUpCanvas();
    // A bar half filled from the left: ink in the left half only.
    Image* bar = UiFactory::CreateImage(canvas->object(), "Bar", {0, 380}, {1200, 60}, Vec4(1.0f));
    bar->fillAmount = 0.5f;
    bar->cornerRadius = 30.0f;
    // A needle rotated 90 degrees counter-clockwise points left.
    Image* needle = UiFactory::CreateImage(canvas->object(), "Needle", {-500, 0}, {300, 300}, Vec4(1.0f));
    needle->shape = "needle";
    needle->transform().SetLocalEulerDegrees({0, 0, 90});
    // A quarter of a radial fill.
    Image* pie = UiFactory::CreateImage(canvas->object(), "Pie", {0, 0}, {300, 300}, Vec4(1.0f));
    pie->shape = "circle";
    pie->fillMethod = FillMethod::Radial360;
    pie->fillAmount = 0.25f;
    pie->fillOrigin = 2;  // top, clockwise: the top-right quarter
    // Every icon on a grid below.
    std::vector<Image*> icons;
    const auto& names = UiShapeNames();
    for (size_t i = 0; i < names.size(); ++i) {
        Image* icon = UiFactory::CreateImage(
            canvas->object(), "Icon " + names[i],
            {-900.0f + static_cast<float>(i % 20) * 95.0f, -230.0f - static_cast<float>(i / 20) * 95.0f},
            {80, 80}, Vec4(1.0f));
        icon->shape = names[i];
        icons.push_back(icon);
    }
    RunFrames(2);
    Picture p = Shot("ui-shapes");
    Rect b = bar->rectTransform()->ScreenBounds();
    Ink left = InkIn(p, {b.x, b.y, b.width * 0.5f, b.height});
    Ink right = InkIn(p, {b.x + b.width * 0.52f, b.y, b.width * 0.48f, b.height});
    EXPECT_GT(left.count, static_cast<long>(b.width * 0.5f * b.height * 0.7f));
    EXPECT_EQ(right.count, 0);

    Rect n = needle->rectTransform()->ScreenBounds();
    Ink nl = InkIn(p, {n.x, n.y, n.width * 0.4f, n.height});
    Ink nr = InkIn(p, {n.x + n.width * 0.6f, n.y, n.width * 0.4f, n.height});
    EXPECT_GT(nl.count, 50);
    EXPECT_EQ(nr.count, 0);

    Rect q = pie->rectTransform()->ScreenBounds();
    long topRight = InkIn(p, {q.x + q.width * 0.5f + 2, q.y + q.height * 0.5f + 2, q.width * 0.5f - 4,
                              q.height * 0.5f - 4})
                        .count;
    long topLeft =
        InkIn(p, {q.x + 2, q.y + q.height * 0.5f + 2, q.width * 0.5f - 4, q.height * 0.5f - 4}).count;
    long bottom = InkIn(p, {q.x, q.y, q.width, q.height * 0.5f - 2}).count;
    EXPECT_GT(topRight, 1000);
    EXPECT_EQ(topLeft, 0);
    EXPECT_EQ(bottom, 0);

    for (size_t i = 0; i < icons.size(); ++i) {
        if (names[i].empty()) continue;
        Ink ink = InkIn(p, icons[i]->rectTransform()->ScreenBounds());
        EXPECT_GT(ink.count, 30) << "icon '" << names[i] << "' drew nothing";
    }
}
