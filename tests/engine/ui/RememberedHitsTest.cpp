// Pointers remember the widget under them while nothing changes; every kind of change that can
// put another widget under a point must make them search again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/UiFactory.h"
#include "tests/engine/ui/UiTestFixture.h"

using namespace eng;

namespace {

// Screen pixels of a canvas point relative to the centre of a 1920 x 1080 screen.
Vec2 At(float x, float y) {
    return {960.0f + x, 540.0f + y};
}

const Vec2 P = At(80, 0);     // over Front, which lies over Back
const Vec2 Q = At(-400, 20);  // over Aside

// A canvas over a lower one that is covered edge to edge by "Under":
//   Back 600 x 600 at the centre; Group (a bare rectangle, 300 x 300) holding Front (100 x 100
//   at x 50, so 0..100); Deco (200 x 200, drawn only); Hidden (inactive) holding Secret at x 80;
//   Aside at x -400; Bare (a rectangle with no graphic) at x 80, last of all.
struct Widgets {
    Widgets() {
        engine.screen.width = 1920;
        engine.screen.height = 1080;
        low = UiFactory::CreateCanvas(engine, "Low", -1);
        UiFactory::CreateImage(low->object(), "Under", {0, 0}, {1920, 1080});
        canvas = UiFactory::CreateCanvas(engine, "Canvas");
        SceneObject& root = canvas->object();
        back = UiFactory::CreateImage(root, "Back", {0, 0}, {600, 600});
        group = UiFactory::CreateRect(root, "Group", {0, 0}, {300, 300});
        front = UiFactory::CreateImage(group->object(), "Front", {50, 0}, {100, 100});
        deco = UiFactory::CreateImage(root, "Deco", {0, 0}, {200, 200});
        deco->raycastTarget = false;
        hidden = UiFactory::CreateRect(root, "Hidden", {0, 0}, {600, 600});
        UiFactory::CreateImage(hidden->object(), "Secret", {80, 0}, {50, 50});
        hidden->object().SetActive(false);
        aside = UiFactory::CreateImage(root, "Aside", {-400, 0}, {100, 100});
        bare = UiFactory::CreateRect(root, "Bare", {80, 0}, {40, 40});
    }
    UiEvents& ui() { return engine.Module<UiEvents>(); }
    // The answer of the full search, which gathers every graphic and remembers nothing.
    std::string FullSearch(const Vec2& p) {
        std::vector<UiHit> hits = ui().RaycastAll(p);
        return hits.empty() ? "" : hits.front().object->name;
    }
    std::string Top(const Vec2& p) {
        SceneObject* o = ui().RaycastTop(p);
        return o ? o->name : "";
    }
    void Frame() { engine.Frame(1.0f / 60.0f); }

    Engine engine;
    Canvas* low = nullptr;
    Canvas* canvas = nullptr;
    Image* back = nullptr;
    RectTransform* group = nullptr;
    Image* front = nullptr;
    Image* deco = nullptr;
    RectTransform* hidden = nullptr;
    Image* aside = nullptr;
    RectTransform* bare = nullptr;
};

class RememberedHitsTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }
};

}  // namespace

TEST_F(RememberedHitsTest, EveryKindOfChangeIsSeenByPointersHeldStill) {
    struct Case {
        const char* what;
        std::function<void(Widgets&)> change;
        const char* atP;  // the widget under P afterwards
        const char* atQ;  // and under Q
    };
    const Case cases[] = {
        {"a widget added on top",
         [](Widgets& w) {
             UiFactory::CreateImage(w.canvas->object(), "Added", {80, 0}, {20, 20});
         },
         "Added", "Aside"},
        {"the hit widget destroyed",
         [](Widgets& w) {
             w.engine.Destroy(&w.front->object());
             w.Frame();
         },
         "Back", "Aside"},
        {"its graphic disabled", [](Widgets& w) { w.front->SetEnabled(false); }, "Back", "Aside"},
        {"its graphic removed",
         [](Widgets& w) {
             w.engine.Destroy(w.front);
             w.Frame();
         },
         "Back", "Aside"},
        {"the hit widget deactivated", [](Widgets& w) { w.front->object().SetActive(false); }, "Back",
         "Aside"},
        {"a hidden group shown", [](Widgets& w) { w.hidden->object().SetActive(true); }, "Secret", "Aside"},
        {"the hit widget lets pointers through", [](Widgets& w) { w.front->raycastTarget = false; }, "Back",
         "Aside"},
        {"a drawn-only widget starts taking pointers", [](Widgets& w) { w.deco->raycastTarget = true; },
         "Deco", "Aside"},
        {"a graphic added to a bare rectangle", [](Widgets& w) { w.bare->object().AddComponent<Image>(); },
         "Bare", "Aside"},
        {"the hit widget moved away",
         [](Widgets& w) { w.front->rectTransform()->anchoredPosition = Vec2(50, 400); }, "Back", "Aside"},
        {"a widget moved under the point",
         [](Widgets& w) { w.aside->rectTransform()->anchoredPosition = Vec2(80, 0); }, "Aside", "Under"},
        {"the hit widget resized", [](Widgets& w) { w.front->rectTransform()->sizeDelta = Vec2(10, 10); },
         "Back", "Aside"},
        {"its anchors changed",
         [](Widgets& w) { w.front->rectTransform()->SetAnchors(Vec2(0.0f), Vec2(0.0f)); }, "Back", "Aside"},
        {"its pivot changed", [](Widgets& w) { w.front->rectTransform()->pivot = Vec2(1.0f, 0.5f); }, "Back",
         "Aside"},
        {"a single anchor component changed",
         [](Widgets& w) {
             w.front->rectTransform()->anchorMin.Set(1, 1.0f);
             w.front->rectTransform()->anchorMax.Set(1, 1.0f);
         },
         "Back", "Aside"},
        {"its bare parent turned",
         [](Widgets& w) {
             w.group->transform().SetLocalEulerDegrees({0, 0, 90});
         },
         "Back", "Aside"},
        {"its bare parent scaled",
         [](Widgets& w) {
             w.group->transform().SetLocalScale({0.5f, 0.5f, 1.0f});
         },
         "Back", "Aside"},
        {"its bare parent moved", [](Widgets& w) { w.group->anchoredPosition = Vec2(0, 400); }, "Back",
         "Aside"},
        {"moved into a hidden group",
         [](Widgets& w) { w.front->transform().SetParent(&w.hidden->transform(), false); }, "Back", "Aside"},
        {"a widget brought into the tree",
         [](Widgets& w) {
             Image* stray = UiFactory::CreateImage(w.low->object(), "Stray", {80, 0}, {20, 20});
             stray->transform().SetParent(&w.group->transform(), false);
         },
         "Stray", "Aside"},
        {"a back widget brought to the front", [](Widgets& w) { w.back->transform().SetAsLastSibling(); },
         "Back", "Aside"},
        {"the screen resized",
         [](Widgets& w) {
             w.engine.screen.width = 960;
             w.engine.screen.height = 540;
         },
         "", ""},
        {"the canvas's reference resolution changed",
         [](Widgets& w) { w.canvas->referenceResolution = Vec2(3840, 2160); }, "Back", "Under"},
        {"the lower canvas raised", [](Widgets& w) { w.low->sortOrder = 1; }, "Under", "Under"},
        {"a canvas added on top",
         [](Widgets& w) {
             Canvas* top = UiFactory::CreateCanvas(w.engine, "Top", 5);
             UiFactory::CreateImage(top->object(), "Overlay", {-400, 20}, {20, 20});
         },
         "Front", "Overlay"},
        {"the canvas disabled", [](Widgets& w) { w.canvas->SetEnabled(false); }, "Under", "Under"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = std::make_unique<Widgets>();
        ASSERT_EQ(w->Top(P), "Front");
        ASSERT_EQ(w->Top(Q), "Aside");
        ASSERT_EQ(w->Top(P), "Front");  // now remembered
        c.change(*w);
        EXPECT_EQ(w->FullSearch(P), c.atP);
        EXPECT_EQ(w->FullSearch(Q), c.atQ);
        EXPECT_EQ(w->Top(P), c.atP);
        EXPECT_EQ(w->Top(Q), c.atQ);
    }
}

TEST_F(RememberedHitsTest, WidgetsThatHoldNothingHittableMayAnimateFreely) {
    // Gauges turn, pop-ups pulse and panels come and go every frame: unless they hold a widget
    // that pointers hit, the remembered hits stay.
    Widgets w;
    ASSERT_EQ(w.Top(P), "Front");
    const unsigned long long revision = w.engine.layoutRevision();
    w.deco->transform().SetLocalEulerDegrees({0, 0, 30});
    w.deco->transform().SetLocalScale({1.2f, 1.2f, 1.0f});
    w.deco->rectTransform()->anchoredPosition = Vec2(10, 10);
    w.deco->object().SetActive(false);
    w.deco->object().SetActive(true);
    w.front->raycastTarget = true;                   // unchanged
    w.group->anchoredPosition = Vec2(0, 0);          // unchanged
    w.group->transform().SetLocalScale(Vec3(1.0f));  // unchanged
    EXPECT_EQ(w.engine.layoutRevision(), revision);
    EXPECT_EQ(w.Top(P), "Front");

    // The same kinds of change on what holds the hit widget do count.
    w.group->transform().SetLocalEulerDegrees({0, 0, 5});
    EXPECT_GT(w.engine.layoutRevision(), revision);
    EXPECT_EQ(w.Top(P), w.FullSearch(P));
}

namespace {
class StillMouseTest : public uitest::UiTest {};
}  // namespace

TEST_F(StillMouseTest, AWidgetMovingUnderAStillMouseIsEnteredAndLeft) {
    Image* spot = UiFactory::CreateImage(*root, "Spot", {-500, 0}, {100, 100});
    spot->object().AddComponent<uitest::EventRecorder>(&trace, "Spot", true);
    RectTransform* holder = UiFactory::CreateRect(*root, "Holder", {0, 0}, {200, 200});
    Image* knob = UiFactory::CreateImage(holder->object(), "Knob", {300, 0}, {100, 100});
    knob->object().AddComponent<uitest::EventRecorder>(&trace, "Knob", true);
    input().SetMousePosition(At(0, 0));
    Frame(3);
    EXPECT_EQ(trace, std::vector<std::string>{});

    spot->rectTransform()->anchoredPosition = Vec2(0, 0);  // slides under the mouse
    Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"Spot:enter"}));
    // The knob's holder moves so that the knob, drawn over the spot, comes under the mouse.
    holder->anchoredPosition = Vec2(-300, 0);
    Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"Spot:enter", "Spot:exit", "Knob:enter"}));
    // Turned half round about its centre, the holder swings the knob away again.
    holder->transform().SetLocalEulerDegrees({0, 0, 180});
    Frame();
    EXPECT_EQ(trace,
              (std::vector<std::string>{"Spot:enter", "Spot:exit", "Knob:enter", "Knob:exit", "Spot:enter"}));
}
