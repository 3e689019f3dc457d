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
        for (const char* name : {"Banner Top", "Banner Bottom"}) {
            eng::SceneObject* strip = engine->Find(std::string("House Ads/") + name);
            if (strip && strip->IsActiveInTree()) out.push_back(BoxOf(*strip));
        }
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
    // The panels the buttons around them must not cover (their own buttons sit inside them).
    std::vector<Box> Panels() {
        std::vector<Box> out;
        for (const char* name : {"Car Info", "Feature List"}) {
            for (eng::RectTransform* rt : engine->FindComponents<eng::RectTransform>()) {
                if (rt->object().name == name && rt->object().IsActiveInTree())
                    out.push_back(BoxOf(rt->object()));
            }
        }
        return out;
    }
    void ExpectClear(const std::string& where) {
        const std::vector<Box> banners = Banners();
        ASSERT_EQ(banners.size(), 2u) << where << ": both banners are shown in the garage";
        const std::vector<Box> controls = Controls();
        const std::vector<Box> panels = Panels();
        EXPECT_GE(controls.size(), 8u) << where;
        EXPECT_EQ(panels.size(), 1u) << where;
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

TEST_F(GarageLayout, NoControlOrMoneyPanelIsUnderABannerWhileBrowsingOrCustomising) {
    for (auto [width, height] : {std::pair{1920, 1080}, std::pair{2400, 1080}}) {
        const std::string where = std::to_string(width) + "x" + std::to_string(height);
        game::GarageManager* m = Open(width, height);
        ASSERT_NE(m, nullptr) << where;
        ExpectClear(where + " browsing");
        ASSERT_TRUE(RunScript("click CUSTOMISE\nwait 1\n")) << where;
        ExpectClear(where + " customising");
    }
}
