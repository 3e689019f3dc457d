// The garage's controls and money panels stay clear of the two banners it shows, of each other
// and of the car's figures and the feature list, at a 16:9 screen and at a wide phone's (where
// the canvas is shorter), while browsing and while customising.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/garage/GarageManager.h"
#include "tests/support/GameFixture.h"
#include "tests/support/UiLayout.h"

namespace {

struct Box {
    std::string path;
    eng::Rect rect;  // screen pixels
};

using testing_support::Overlap;
using testing_support::PathOf;

Box BoxOf(eng::SceneObject& o) {
    return {PathOf(o), o.GetComponent<eng::RectTransform>()->ScreenBounds()};
}

class GarageLayout : public testing_support::GameFixture {
  protected:
    // The garage at a screen size, reached from the menu so that the ad manager shows its banners.
    game::GarageManager* Open(int width, int height) {
        Launch(":memory:", "Start");
        engine->screen.width = width;
        engine->screen.height = height;
        EXPECT_TRUE(
            RunScript("wait 5.5\nclick English\nclick Continue\nwait 3.5\nclick Garage\nwait 7\n"
                      "expect-scene Garage\n"));
        RunFrames(2);
        return engine->FindComponent<game::GarageManager>();
    }
    std::vector<Box> Banners() {
        std::vector<Box> out;
        for (const auto& b : testing_support::ShownBanners(*engine)) out.push_back({b.name, b.rect});
        return out;
    }
    // What the player presses or reads the money from, on every garage canvas that is shown.
    std::vector<Box> Controls() {
        std::vector<Box> out;
        for (eng::RectTransform* rt : engine->FindComponents<eng::RectTransform>()) {
            eng::SceneObject& o = rt->object();
            if (!o.IsActiveInTree() || PathOf(o).rfind("House Ads", 0) == 0) continue;
            const bool panel = o.name == "Money" || o.name == "Best Drift Panel";
            if (panel || o.GetComponent<eng::Selectable>()) out.push_back(BoxOf(o));
        }
        return out;
    }
    // The panels the buttons around them must not cover (their own buttons sit inside them):
    // the car's figures or the feature list, and the open feature's panel.
    std::vector<Box> Panels(const game::GarageManager& m) {
        std::vector<Box> out;
        for (const char* name : {"Car Info", "Feature List"}) {
            for (eng::RectTransform* rt : engine->FindComponents<eng::RectTransform>()) {
                if (rt->object().name == name && rt->object().IsActiveInTree())
                    out.push_back(BoxOf(rt->object()));
            }
        }
        for (const auto& panel : m.modificationPanels) {
            if (panel && panel->IsActiveInTree()) out.push_back(BoxOf(*panel.Get()));
        }
        return out;
    }
    void ExpectClear(const game::GarageManager& m, const std::string& where, size_t panelCount = 1) {
        const std::vector<Box> banners = Banners();
        ASSERT_EQ(banners.size(), 2u) << where << ": both banners are shown in the garage";
        const std::vector<Box> controls = Controls();
        const std::vector<Box> panels = Panels(m);
        EXPECT_GE(controls.size(), 8u) << where;
        EXPECT_EQ(panels.size(), panelCount) << where;
        for (const Box& p : panels) {
            for (const Box& b : banners)
                EXPECT_FALSE(Overlap(p.rect, b.rect))
                    << where << ": the " << p.path << " is under the " << b.path;
            const eng::Vec2 screen(static_cast<float>(engine->screen.width),
                                   static_cast<float>(engine->screen.height));
            EXPECT_TRUE(p.rect.x >= -0.5f && p.rect.y >= -0.5f &&
                        p.rect.x + p.rect.width <= screen.x + 0.5f &&
                        p.rect.y + p.rect.height <= screen.y + 0.5f)
                << where << ": the " << p.path << " is cut by the screen edge";
        }
        for (size_t i = 0; i < controls.size(); ++i) {
            const Box& c = controls[i];
            for (const Box& b : banners)
                EXPECT_FALSE(Overlap(c.rect, b.rect))
                    << where << ": " << c.path << " is under the " << b.path;
            for (const Box& p : panels) {
                if (c.path.rfind(p.path + "/", 0) == 0) continue;
                EXPECT_FALSE(Overlap(c.rect, p.rect)) << where << ": " << c.path << " covers the " << p.path;
            }
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const Box& d = controls[j];
                const bool nested = d.path.rfind(c.path + "/", 0) == 0 || c.path.rfind(d.path + "/", 0) == 0;
                if (nested) continue;
                EXPECT_FALSE(Overlap(c.rect, d.rect)) << where << ": " << c.path << " overlaps " << d.path;
            }
        }
    }
};

}  // namespace

// At 16:9, 4:3 and a wide phone's screen, browsing, customising and with each feature's panel
// open: no control, money panel or feature panel is under a banner or cut by the screen edge,
// and none covers another (the "+7500$" button and the top-right row included).
TEST_F(GarageLayout, NoControlOrPanelIsUnderABannerOrAnotherWhileBrowsingOrCustomising) {
    for (auto [width, height] : {std::pair{1920, 1080}, std::pair{1024, 768}, std::pair{2400, 1080}}) {
        const std::string where = std::to_string(width) + "x" + std::to_string(height);
        game::GarageManager* m = Open(width, height);
        ASSERT_NE(m, nullptr) << where;
        ExpectClear(*m, where + " browsing");
        ASSERT_TRUE(RunScript("click CUSTOMISE\nwait 1\n")) << where;
        ExpectClear(*m, where + " customising");
        ASSERT_EQ(m->modificationPanels.size(), 11u);
        for (const auto& panel : m->modificationPanels) {
            const std::string feature = panel->name;
            m->ToggleFeature(feature);
            RunFrames(2);
            ExpectClear(*m, where + " " + feature + " panel", 2);
        }
    }
}
