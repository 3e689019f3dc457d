/*
 * Checks two touch controls of the driving scene in rendered pictures: the gear gate's knob and
 * the tuning page. OpenScene brings up the scene in a given language and runs it past its opening;
 * each test then works on live components, feeding pointer events to the gate or switching the
 * page on, and takes pictures. The checks count matching colours inside boxes fixed in canvas
 * units, so a change to the layout of either control means changing the boxes too.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/Game.h"
#include "engine/core/Engine.h"
#include "engine/host/Options.h"
#include "engine/store/Store.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/controls/GearShifter.h"
#include "game/driving/MainManager.h"
#include "tests/render/RenderFixture.h"

using render_test::Box;
using render_test::Picture;
using render_test::ShareInBox;

namespace {

constexpr int W = 1280, H = 720;

Box FromCanvas(float left, float bottom, float width, float height) {
    return render_test::FromCanvas(left, bottom, width, height, H);
}
// Stricter than Light in every channel, so plain light grey at 0.75 does not pass as the knob. No
// pixel can be both this and DarkPanel.
bool KnobGrey(const eng::Color& c) {
    return c.r > 0.75f && c.g > 0.75f && c.b > 0.8f;
}
bool DarkPanel(const eng::Color& c) {
    return c.r < 0.16f && c.g < 0.16f && c.b < 0.2f;
}
bool Light(const eng::Color& c) {
    return c.r > 0.7f && c.g > 0.7f && c.b > 0.7f;
}

// The gear gate at the right edge above the boost button, and the tuning page in the middle.
const Box GATE_LEFT = FromCanvas(1680, 492, 105, 240);
// The two halves meet at x 1785, so a knob resting in the middle shows in both.
const Box GATE_RIGHT = FromCanvas(1785, 492, 105, 240);
const Box TUNING_PAGE = FromCanvas(240, 110, 1440, 860);
// Six rows of 96 units, 576 in all, reaching from y 284 up to 860 and from x 900 to 1640, which
// lies inside the tuning page.
const Box AID_ROWS = FromCanvas(220 + 680, 990 - 130 - 6 * 96, 740, 6 * 96);

class DrivingControlsRender : public render_test::RenderFixture {
  protected:
    // Returns null if the scene has no manager, so callers assert on the result. The load is
    // checked with EXPECT because GoogleTest's fatal assertions need a function returning void.
    game::MainManager* OpenScene(int language) {
        eng::Options options;
        options.width = W;
        options.height = H;
        content::ConfigureEngine(*engine, options);
        engine->SetStore(eng::Store::Open(":memory:"));
        eng::Store& s = engine->store();
        // The first entry spells out the pair type, from which the loop deduces the type of the
        // whole list. The values must be stored before the scene loads.
        for (const auto& [key, value] : {std::pair<const char*, int>{"DrawDistance", 500},
                                         {"Graphics", 2},
                                         {"Controls", 0},
                                         {"Language", language},
                                         {"ScreenWidth", W},
                                         {"ScreenHeight", H}}) {
            s.SetInt(key, value);
        }
        content::RegisterGame(*engine);
        EXPECT_TRUE(engine->scenes().LoadScene("Main"));
        RunFrames(130);  // the 2-second opening
        return engine->FindComponent<game::MainManager>();
    }
};

}  // namespace

TEST_F(DrivingControlsRender, TheGearKnobFollowsAFingerFlickingItSideways) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    game::MainManager* manager = OpenScene(0);
    ASSERT_NE(manager, nullptr);
    game::HybridGearController* gate = nullptr;
    for (auto* g : engine->FindComponents<game::HybridGearController>()) {
        // Gates that are inactive in the tree are skipped; if several are active, the last one
        // found is used.
        if (g->object().IsActiveInTree()) gate = g;
    }
    ASSERT_NE(gate, nullptr);
    Picture rest = Shot("controls_gear_gate_rest");
    // A finger on the knob, pushed most of the way right and held there.
    eng::PointerEvent e;
    // The drag starts at the knob's own centre and moves in two steps, to 25 and then 60 units
    // right in the container's frame, converted to the screen points that events carry. No end of
    // drag is sent, so the knob is still held when the picture is taken.
    e.pressPosition = gate->gearKnob->ScreenCenter();
    gate->OnBeginDrag(e);
    e.position = gate->containerRect->LocalPointToScreenPoint({25, 0});
    gate->OnDrag(e);
    e.position = gate->containerRect->LocalPointToScreenPoint({60, 0});
    gate->OnDrag(e);
    Picture held = Shot("controls_gear_gate_flick");
    EXPECT_GT(ShareInBox(rest, GATE_LEFT, KnobGrey), 0.03) << "the knob rests in the middle of the gate";
    // Part of the resting knob is already in the right half, so the gain is measured against the
    // first picture: from 0.04 at rest it must rise above 0.09.
    EXPECT_GT(ShareInBox(held, GATE_RIGHT, KnobGrey), ShareInBox(rest, GATE_RIGHT, KnobGrey) + 0.05)
        << "the knob moved right with the finger";
    EXPECT_LT(ShareInBox(held, GATE_LEFT, KnobGrey), 0.01) << "and left the middle";
    EXPECT_GT(ShareInBox(held, GATE_LEFT, DarkPanel), 0.4) << "the gate is drawn behind it";
}

TEST_F(DrivingControlsRender, TheTuningPageShowsTheSixAidsInTurkish) {
    if (!Open(W, H)) GTEST_SKIP() << "no display";
    game::MainManager* manager = OpenScene(1);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->wheelContent);
    manager->wheelContent->SetActive(true);
    RunFrames(2);
    Picture p = Shot("controls_tuning_tr");
    EXPECT_GT(ShareInBox(p, TUNING_PAGE, DarkPanel), 0.6) << "the page is opaque";
    EXPECT_GT(ShareInBox(p, AID_ROWS, Light), 0.01) << "captions, switches and sliders are drawn";
    ASSERT_EQ(manager->wheelSystemValue.size(), 6u);
    eng::SceneObject* caption = engine->Find("Manager/Canvas/Tuning Panel");
    ASSERT_NE(caption, nullptr);
    bool turkish = false;
    // Needs the whole text to match, and one such label anywhere under the panel is enough.
    for (eng::Text* t : caption->GetComponentsInChildren<eng::Text>()) turkish |= t->text == "ABS FREN";
    EXPECT_TRUE(turkish) << "the anti-lock row reads in Turkish";
}
