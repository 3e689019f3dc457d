#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvents.h"
#include "game/controls/SteeringWheel.h"
#include "game/driving/MainManager.h"
#include "game/missions/MissionManager.h"
#include "tests/support/GameFixture.h"
#include "tests/support/UiLayout.h"

using testing_support::GameFixture;

namespace {

struct Size {
    int width, height;
};
// 16:9, 4:3 and a wide phone.
const Size SIZES[] = {{1920, 1080}, {1280, 960}, {2400, 1080}};
constexpr int KEYBOARD = -1;  // the mode without on-screen controls

struct Box {
    std::string path;
    eng::Rect rect;      // screen pixels
    eng::Vec2 canvas{};  // size in canvas units
};

using testing_support::Overlap;
using testing_support::PathOf;

class HudLayout : public GameFixture {
  protected:
    // The driving scene at a screen size in one scheme (or the keyboard mode), opened and at rest.
    game::MainManager* Open(Size size, int scheme) {
        Launch(":memory:", "Start");
        engine->screen.width = size.width;
        engine->screen.height = size.height;
        eng::Store& s = store();
        s.SetInt("ShouldLoadDefaults", 1);
        s.SetInt("Controls", scheme == KEYBOARD ? 0 : scheme);
        s.SetInt("ManuelBoost", 1);
        // No chasers: a police car ramming the car half a minute in would knock it out of any frame.
        engine->application.settings["trafficCars"] = "0";
        EXPECT_TRUE(engine->scenes().LoadScene("Main"));
        RunSeconds(2.5);
        auto* m = engine->FindComponent<game::MainManager>();
        if (m) m->mobileController = scheme != KEYBOARD;
        RunFrames(2);
        return m;
    }

    // The driving scene at a screen size, reached from the menu so that the ad manager shows
    // its banners, in the steering-wheel scheme.
    game::MainManager* OpenFromMenu(Size size) {
        Launch(":memory:", "Start");
        engine->screen.width = size.width;
        engine->screen.height = size.height;
        SeedStore({{"Controls", 1}, {"ManuelBoost", 1}});
        EXPECT_TRUE(RunScript(
            "wait 5.5\nclick English\nclick Continue\nwait 3.5\nclick Drive\nwait 7\nexpect-scene Main\n"));
        return engine->FindComponent<game::MainManager>();
    }
    // Switches to a scheme the way the settings page does, or to the keyboard mode.
    void UseScheme(game::MainManager& m, int scheme) {
        m.mobileController = scheme != KEYBOARD;
        if (scheme != KEYBOARD && m.controls.Get()) m.controls.Get()->SetValue(scheme);
        RunFrames(3);
    }
    std::vector<Box> Banners() {
        std::vector<Box> out;
        for (const auto& b : testing_support::ShownBanners(*engine)) out.push_back({b.name, b.rect, {}});
        return out;
    }

    // Every control a finger can press: selectables, pointer-event targets and the wheel.
    std::vector<Box> Controls(game::MainManager& m) {
        std::vector<Box> out;
        eng::SceneObject* canvas = m.canvas.Get();
        if (!canvas) return out;
        const eng::Graphic* wheel =
            m.steeringWheel.Get() ? m.steeringWheel.Get()->wheelGraphic.Get() : nullptr;
        for (eng::RectTransform* rt : canvas->GetComponentsInChildren<eng::RectTransform>(false)) {
            eng::SceneObject& o = rt->object();
            if (!o.IsActiveInTree()) continue;
            const bool interactive = o.GetComponent<eng::Selectable>() ||
                                     o.GetComponent<eng::EventTrigger>() || (wheel && &wheel->object() == &o);
            if (!interactive) continue;
            out.push_back({PathOf(o), rt->ScreenBounds(), rt->ScreenBounds().size() / rt->scaleFactor()});
        }
        return out;
    }

    std::vector<Box> Panels(game::MainManager& m,
                            std::vector<const char*> names = {"Dashboard", "Drift Totals"}) {
        std::vector<Box> out;
        for (const char* name : names) {
            eng::SceneObject* o = m.canvas.Get() ? m.canvas.Get()->Find(name) : nullptr;
            auto* rt = o ? o->GetComponent<eng::RectTransform>() : nullptr;
            // The drift panel comes and goes with the slides; where it would be counts.
            if (rt && (o->IsActiveInTree() || o->name == "Drift Panel"))
                out.push_back({name, rt->ScreenBounds(), {}});
        }
        return out;
    }
    // What the HUD shows besides its controls, where each would be when it comes up: the money,
    // the dashboard, the drift panel and the money pop-up in its place, the camera title and the
    // mission clock.
    std::vector<Box> Readouts(game::MainManager& m) {
        std::vector<Box> out;
        eng::SceneObject* canvas = m.canvas.Get();
        if (!canvas) return out;
        for (const char* name : {"Dashboard", "Drift Totals", "Drift Panel", "Earning", "Camera Title"}) {
            if (eng::SceneObject* o = canvas->Find(name))
                out.push_back({name, o->GetComponent<eng::RectTransform>()->ScreenBounds(), {}});
        }
        if (eng::SceneObject* clock = engine->Find("Missions/Mission Canvas/Mission Clock"))
            out.push_back({"Mission Clock", clock->GetComponent<eng::RectTransform>()->ScreenBounds(), {}});
        return out;
    }
};

// The car's picture on the screen: the box round its renderers' corners as the active camera
// projects them (pixels, origin bottom left).
bool CarOnScreen(eng::Engine& engine, game::MainManager& m, eng::Rect& out) {
    eng::SceneObject* car = m.spawnedVehicle.Get();
    eng::Camera* camera = eng::Camera::main(engine);
    if (!car || !camera) return false;
    eng::Vec2 lo(1e9f), hi(-1e9f);
    for (eng::MeshRenderer* r : car->GetComponentsInChildren<eng::MeshRenderer>(false)) {
        const eng::BoundingBox b = r->worldBounds();
        for (int k = 0; k < 8; ++k) {
            const eng::Vec3 corner =
                b.center + b.extents * eng::Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
            const eng::Vec3 p = camera->WorldToScreenPoint(corner);
            if (p.z <= 0.0f) return false;
            lo = glm::min(lo, eng::Vec2(p));
            hi = glm::max(hi, eng::Vec2(p));
        }
    }
    out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return hi.x > lo.x;
}

// In every rig that shows the car from outside, at rest and driving, the car's picture stays
// clear of the dashboard, the drift panel and every control of the steering-wheel scheme.
TEST_F(HudLayout, NoPanelOrControlCoversTheCarInAnyChaseRig) {
    using Rig = game::MainManager::CameraType;
    for (const Size size : {SIZES[0], SIZES[2]}) {
        game::MainManager* m = Open(size, 1);
        ASSERT_NE(m, nullptr);
        for (Rig rig : {Rig::Normal, Rig::Overhead, Rig::Drift, Rig::Show, Rig::Cinematic, Rig::Photo,
                        Rig::Orbit, Rig::Closer}) {
            for (int tries = 0; tries < 12 && m->whichCamera != static_cast<int>(rig); ++tries) {
                m->GeyKeyInquiry("Camera");
                RunFrames(2);
            }
            ASSERT_EQ(m->whichCamera, static_cast<int>(rig));
            for (bool driving : {false, true}) {
                m->GetAxis(driving ? "Gas Active" : "Gas Inactive");
                RunSeconds(driving ? 3.0 : 1.5);
                const std::string where = std::to_string(size.width) + " rig " +
                                          std::to_string(static_cast<int>(rig)) +
                                          (driving ? " driving" : " at rest");
                eng::Rect car;
                ASSERT_TRUE(CarOnScreen(*engine, *m, car)) << where;
                EXPECT_GT(car.height, size.height * 0.05f) << where << ": the car is in view";
                std::vector<Box> covers = Controls(*m);
                for (const Box& p : Panels(*m, {"Dashboard", "Drift Panel", "Drift Totals"}))
                    covers.push_back(p);
                for (const Box& b : covers)
                    EXPECT_FALSE(Overlap(car, b.rect))
                        << where << ": " << b.path << " covers the car"
                        << " car y " << car.y << ".." << car.y + car.height << " x " << car.x << ".."
                        << car.x + car.width << " panel y " << b.rect.y << ".." << b.rect.y + b.rect.height;
            }
            m->GetAxis("Gas Inactive");
            m->GetKey("Brake Active");
            RunSeconds(2.0);
            m->GetKey("Brake Inactive");
        }
    }
}

// At each size and in each scheme and the keyboard mode: the controls do not overlap each
// other, the HUD's panels or the two banners the scene shows; the panels (the top row's money,
// the drift panel and what comes up in its place, the dashboard) stay clear of the banners; none
// is cut by the screen edge, and every control is at least 120 x 120 canvas units (a thumb's
// width at the reference size).
TEST_F(HudLayout, NoControlOverlapsAnotherOrABannerOrLeavesTheScreenInAnySchemeOrSize) {
    for (const Size size : SIZES) {
        game::MainManager* m = OpenFromMenu(size);
        ASSERT_NE(m, nullptr);
        for (int scheme : {0, 1, 2, 3, KEYBOARD}) {
            const std::string where =
                std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                (scheme == KEYBOARD ? std::string("keyboard") : "scheme " + std::to_string(scheme));
            UseScheme(*m, scheme);
            const std::vector<Box> controls = Controls(*m);
            const std::vector<Box> panels = Panels(*m);
            const std::vector<Box> banners = Banners();
            ASSERT_EQ(banners.size(), 2u) << where << ": both banners are shown while driving";
            // The pedals of a scheme, or only the top row of one-shot buttons on the keyboard.
            EXPECT_GE(controls.size(), scheme == KEYBOARD ? 7u : 9u) << where;
            EXPECT_EQ(panels.size(), 2u) << where;
            for (size_t i = 0; i < controls.size(); ++i) {
                const Box& a = controls[i];
                const eng::Rect& r = a.rect;
                EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= size.width + 0.5f &&
                            r.y + r.height <= size.height + 0.5f)
                    << where << ": " << a.path << " is cut by the screen edge";
                EXPECT_GE(a.canvas.x, 119.5f) << where << ": " << a.path << " is too narrow";
                EXPECT_GE(a.canvas.y, 119.5f) << where << ": " << a.path << " is too low";
                for (size_t j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(Overlap(r, controls[j].rect))
                        << where << ": " << a.path << " overlaps " << controls[j].path;
                for (const Box& p : panels)
                    EXPECT_FALSE(Overlap(r, p.rect)) << where << ": " << a.path << " covers the " << p.path;
                for (const Box& b : banners)
                    EXPECT_FALSE(Overlap(r, b.rect)) << where << ": " << a.path << " is under the " << b.path;
            }
            for (const Box& p : Readouts(*m)) {
                for (const Box& b : banners)
                    EXPECT_FALSE(Overlap(p.rect, b.rect))
                        << where << ": the " << p.path << " is under the " << b.path;
            }
        }
    }
}

// The mission panel is a page like the settings: its box is opaque and lies between the two
// banners its opening shows, its buttons do not overlap, and every HUD control behind it is out
// of reach, so nothing of the top row shows through or takes a press.
TEST_F(HudLayout, TheMissionPanelCoversAndBlocksTheHudBetweenTheBanners) {
    for (const Size size : SIZES) {
        const std::string where = std::to_string(size.width) + "x" + std::to_string(size.height);
        game::MainManager* m = OpenFromMenu(size);
        ASSERT_NE(m, nullptr) << where;
        const std::vector<Box> hud = Controls(*m);
        ASSERT_FALSE(hud.empty()) << where;
        auto* missions = engine->FindComponent<game::MissionManager>();
        ASSERT_NE(missions, nullptr) << where;
        eng::SceneObject* panel = missions->levelsUI.Get();
        ASSERT_NE(panel, nullptr) << where;
        panel->SetActive(true);
        RunFrames(3);
        eng::SceneObject* box = panel->Find("Missions Panel Box");
        ASSERT_NE(box, nullptr) << where;
        auto* back = box->GetComponent<eng::Image>();
        ASSERT_NE(back, nullptr) << where;
        EXPECT_FLOAT_EQ(back->color.a, 1.0f) << where << ": the box is opaque";
        const eng::Rect area = box->GetComponent<eng::RectTransform>()->ScreenBounds();
        const std::vector<Box> banners = Banners();
        ASSERT_EQ(banners.size(), 2u) << where << ": the panel shows both banners";
        for (const Box& b : banners) EXPECT_FALSE(Overlap(area, b.rect)) << where << ": under the " << b.path;
        std::vector<Box> buttons;
        for (eng::Selectable* s : box->GetComponentsInChildren<eng::Selectable>(false)) {
            eng::SceneObject& o = s->object();
            buttons.push_back({PathOf(o), o.GetComponent<eng::RectTransform>()->ScreenBounds(), {}});
        }
        EXPECT_EQ(buttons.size(), 14u) << where << ": twelve missions, start and exit";
        for (size_t i = 0; i < buttons.size(); ++i) {
            for (size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(Overlap(buttons[i].rect, buttons[j].rect))
                    << where << ": " << buttons[i].path << " overlaps " << buttons[j].path;
        }
        const auto& ui = engine->Module<eng::UiEvents>();
        for (const Box& c : hud) {
            const eng::Vec2 centre(c.rect.x + c.rect.width * 0.5f, c.rect.y + c.rect.height * 0.5f);
            eng::SceneObject* top = ui.RaycastTop(centre);
            const bool blocked = top && (top == panel || top->transform().IsChildOf(panel->transform()));
            EXPECT_TRUE(blocked) << where << ": " << c.path << " shows through the mission panel";
        }
    }
}

// The pause panel and its settings and tuning pages stay whole between the two banners at every
// size: their titles and close buttons are not under a strip or cut by the screen edge.
TEST_F(HudLayout, ThePausePanelAndItsPagesFitBetweenTheBanners) {
    for (const Size size : SIZES) {
        const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
        game::MainManager* m = OpenFromMenu(size);
        ASSERT_NE(m, nullptr) << at;
        ASSERT_TRUE(RunScript("click Pause\nwait 0.2\n")) << at;
        for (const char* page : {"", "Settings", "Tuning"}) {
            const std::string where = at + " " + (*page ? page : "Pause");
            if (*page) {
                ASSERT_TRUE(RunScript(std::string("click ") + page + "\nwait 0.2\n")) << where;
            }
            const std::vector<Box> banners = Banners();
            ASSERT_EQ(banners.size(), 2u) << where;
            eng::SceneObject* box =
                *page ? m->canvas.Get()->Find(std::string(page) + " Panel/" + page + " Panel Box")
                      : m->pausePanel.Get();
            ASSERT_TRUE(box && box->IsActiveInTree()) << where;
            std::vector<eng::SceneObject*> parts{box};
            for (const char* part : {"Settings Title", "Settings Close", "Tuning Title", "Tuning Close",
                                     "Paused Title", "Pause Hint"}) {
                if (eng::SceneObject* o = box->Find(part)) parts.push_back(o);
            }
            EXPECT_GE(parts.size(), 3u) << where << ": the box, its title and its last row";
            for (eng::SceneObject* o : parts) {
                const eng::Rect r = o->GetComponent<eng::RectTransform>()->ScreenBounds();
                EXPECT_TRUE(r.y >= -0.5f && r.y + r.height <= size.height + 0.5f)
                    << where << ": " << o->name << " is cut by the screen edge";
                for (const Box& b : banners)
                    EXPECT_FALSE(Overlap(r, b.rect))
                        << where << ": " << o->name << " is under the " << b.path;
            }
            if (*page) {
                ASSERT_TRUE(RunScript(std::string("click ") + page + " Close\nwait 0.2\n")) << where;
            }
        }
    }
}

// The schemes show what they are for: the button scheme its arrows, the steering scheme its
// wheel and a fully shown gear lever, the keyboard mode no pedals at all.
TEST_F(HudLayout, EachSchemeShowsItsOwnControls) {
    struct Case {
        int scheme;
        std::vector<std::string> shown, hidden;
    };
    const Case cases[] = {
        {0, {"Button UI/Left", "Button UI/Right", "Button UI/Gas", "Button UI/Gear Lever"}, {"Steering UI"}},
        {1, {"Steering UI/Steering Wheel", "Steering UI/Gas", "Steering UI/Gear Lever"}, {"Button UI"}},
        {2, {"Automatic UI/Left", "Automatic UI/Right"}, {"Automatic UI/Gear Lever"}},
        {3, {"Accelerometer UI/Gas", "Accelerometer UI/Gear Lever"}, {"Button UI/Left"}},
        {KEYBOARD, {"Pause", "Camera"}, {"Button UI", "Steering UI", "Automatic UI", "Accelerometer UI"}},
    };
    for (const Case& c : cases) {
        game::MainManager* m = Open({2400, 1080}, c.scheme);
        ASSERT_NE(m, nullptr);
        std::vector<std::string> paths;
        for (const Box& b : Controls(*m)) paths.push_back(b.path);
        auto has = [&](const std::string& part) {
            return std::any_of(paths.begin(), paths.end(),
                               [&](const std::string& p) { return p.find("/" + part) != std::string::npos; });
        };
        for (const std::string& s : c.shown) EXPECT_TRUE(has(s)) << "scheme " << c.scheme << " shows " << s;
        for (const std::string& s : c.hidden) EXPECT_FALSE(has(s)) << "scheme " << c.scheme << " hides " << s;
    }
}

}  // namespace
