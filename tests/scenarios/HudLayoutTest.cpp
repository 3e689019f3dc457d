#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/controls/SteeringWheel.h"
#include "game/driving/MainManager.h"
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
                    EXPECT_FALSE(Overlap(car, b.rect)) << where << ": " << b.path << " covers the car";
            }
            m->GetAxis("Gas Inactive");
            m->GetKey("Brake Active");
            RunSeconds(2.0);
            m->GetKey("Brake Inactive");
        }
    }
}

// At each size and in each scheme and the keyboard mode: the controls do not overlap each
// other or the dashboard and money panels, none is cut by the screen edge, and every one is at
// least 120 x 120 canvas units (a thumb's width at the reference size).
TEST_F(HudLayout, NoControlOverlapsAnotherOrLeavesTheScreenInAnySchemeOrSize) {
    for (const Size size : SIZES) {
        for (int scheme : {0, 1, 2, 3, KEYBOARD}) {
            const std::string where =
                std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                (scheme == KEYBOARD ? std::string("keyboard") : "scheme " + std::to_string(scheme));
            game::MainManager* m = Open(size, scheme);
            ASSERT_NE(m, nullptr) << where;
            const std::vector<Box> controls = Controls(*m);
            const std::vector<Box> panels = Panels(*m);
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
