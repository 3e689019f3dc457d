/*
 * Builds three groups of driving controls into a given parent: the gear gate with the hydraulics
 * button, the slide-up throttle, and six rows of driving aids. Gate and throttle each pair an
 * input component with a second component that holds both that input and the manager. The aid rows
 * instead append their widgets to the manager's lists and report each change with one message.
 * Captions are registered in the label table under a key, except for the gate's marks and the aid
 * values.
 */
#include "content/ui/DrivingControls.h"

#include <string>

#include "content/ui/UiKit.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "game/controls/GearGateBus.h"
#include "game/controls/GearShifter.h"
#include "game/controls/HydraulicAnalog.h"
#include "game/controls/SlideThrottle.h"
#include "game/controls/ThrottleBus.h"
#include "game/driving/MainManager.h"

namespace content::ui {
namespace {

using eng::Vec2;
using eng::Vec4;
using namespace hud;

const Vec4 GATE{0.12f, 0.13f, 0.17f, 0.9f};
const Vec4 KNOB{0.86f, 0.88f, 0.92f, 1.0f};

// The hit flag decides whether the piece takes presses. Decorations pass false, so that a press on
// them reaches the control underneath.
eng::Image* Plate(eng::SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                  Vec4 color, const std::string& shape, float corner, bool hit) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    Place(*o, anchor, pos, size);
    auto* image = o->AddComponent<eng::Image>();
    image->color = color;
    image->shape = shape;
    image->cornerRadius = corner;
    image->raycastTarget = hit;
    return image;
}

// Only prepares the sound and returns its source; nothing is played here. A spatial blend of 0
// makes it sound the same wherever the camera is.
eng::AudioSource* Click(eng::SceneObject& parent, const std::string& clip) {
    eng::SceneObject* o = parent.engine().CreateObject(clip + " Sound", &parent);
    auto* source = o->AddComponent<eng::AudioSource>();
    source->clip = parent.engine().Module<eng::SoundBank>().Get(clip);
    source->spatialBlend = 0.0f;
    return source;
}

}  // namespace

void AddGearGateAndHydraulics(eng::SceneObject& scheme, game::MainManager& manager, LabelTable& labels) {
    // The gate stands where the hidden shift buttons are, above the boost button; its travel fits
    // the short canvas of a 2400 x 1080 screen under the top row.
    const Vec2 gateSize{210, 240};
    eng::Image* gate =
        Plate(scheme, "Gear Gate", {1, 0}, {-EDGE, GEAR_GATE_BOTTOM}, gateSize, GATE, "", 28, true);
    // The lever reads pointer positions relative to the gate's pivot and places the knob relative to
    // the gate's centre: the two must be the same point.
    gate->rectTransform()->pivot = {0.5f, 0.5f};
    // Moving the pivot to the centre would shift the gate, so half its size is put back into the
    // position: 105 further left and 120 further up, which leaves the gate where it was.
    gate->rectTransform()->anchoredPosition = {-EDGE - gateSize.x * 0.5f,
                                               GEAR_GATE_BOTTOM + gateSize.y * 0.5f};
    Plate(gate->object(), "Gate Slot", {0.5f, 0.5f}, {0, 0}, {18, 190}, {0.05f, 0.05f, 0.07f, 1}, "", 9,
          false);
    Plate(gate->object(), "Gate Row", {0.5f, 0.5f}, {0, 0}, {170, 18}, {0.05f, 0.05f, 0.07f, 1}, "", 9,
          false);
    // The marks are fixed signs and are not entered in the label table.
    MakeText(gate->object(), "Drive Mark", "D", {0.5f, 1}, {-70, -24}, {40, 40}, 28, DIM);
    MakeText(gate->object(), "Reverse Mark", "R", {0.5f, 0}, {-70, 24}, {40, 40}, 28, DIM);
    MakeText(gate->object(), "Up Mark", "+", {1, 0.5f}, {-16, 26}, {30, 30}, 28, DIM);
    MakeText(gate->object(), "Down Mark", "-", {0, 0.5f}, {16, 26}, {30, 30}, 28, DIM);
    // The knob starts at the gate's centre, where the slot and the row cross.
    eng::Image* knob =
        Plate(gate->object(), "Gear Knob", {0.5f, 0.5f}, {0, 0}, {76, 76}, KNOB, "circle", 0, true);
    auto* lever = gate->object().AddComponent<game::HybridGearController>();
    lever->mainManager = &manager;
    lever->gearKnob = knob->rectTransform();
    lever->containerRect = gate->rectTransform();
    // The limits keep the knob inside the gate. Its radius is 38, so 80 + 38 = 118 stays within
    // the half height of 120, and 66 + 38 = 104 within the half width of 105. They need adjusting
    // together with the gate or knob size.
    lever->verticalLimit = 80.0f;
    lever->horizontalLimit = 66.0f;
    lever->gearShiftSound = Click(gate->object(), "click");
    // This component needs the lever, so it is added after it on the same object.
    auto* direction = gate->object().AddComponent<game::GearGateBus>();
    direction->mainManager = &manager;
    direction->gate = lever;

    // The handler is left empty at first, because the component it calls lives on the button's own
    // object and can only be added once the button exists.
    eng::Button* jump = MakeButton(scheme, "Hydraulics", "HYDRO", {1, 0}, {-255, 612}, {210, 120}, {}, 24);
    labels.Set("HudHydraulics", ButtonLabel(*jump));
    auto* hydraulics = jump->object().AddComponent<game::HydraulicAnalog>();
    hydraulics->mainManager = &manager;
    hydraulics->hydraulicSound = Click(jump->object(), "blow off");
    // The listener holds a checked reference, so it does nothing once the component is gone.
    jump->onClick.AddListener([h = eng::Ref<game::HydraulicAnalog>(hydraulics)] {
        if (h) h->ApplyHydraulic();
    });
}

void AddSlideThrottle(eng::SceneObject& scheme, game::MainManager& manager, LabelTable& labels) {
    // The strip takes the touches; the bar on it is display only. The bar is 400 high and starts
    // 20 above the strip's bottom, which leaves 20 free at the top of the 440.
    eng::Image* strip = Plate(scheme, "Slide Throttle", {0, 0}, {EDGE, 40}, {200, 440}, GATE, "", 28, true);
    eng::Image* bar = Plate(strip->object(), "Throttle Bar", {0.5f, 0}, {0, 20}, {120, 400},
                            {0.24f, 0.62f, 0.34f, 0.95f}, "", 14, false);
    bar->rectTransform()->pivot = {0.5f, 0.0f};  // grows upwards from the bottom of the strip
    // A vertical scale of 0 shows an empty throttle. Together with the pivot at the bottom, a
    // growing scale fills the bar from its base.
    bar->object().transform().SetLocalScale({1, 0, 1});
    // Created after the bar so that the caption is drawn over it.
    labels.Set("HudSlideThrottle",
               MakeText(strip->object(), "Text", "SLIDE UP", {0.5f, 1}, {0, -30}, {190, 40}, 22, WHITE));
    auto* throttle = strip->object().AddComponent<game::SlideThrottle>();
    throttle->throttleBar = bar->rectTransform();
    auto* bus = strip->object().AddComponent<game::ThrottleBus>();
    bus->mainManager = &manager;
    bus->throttle = throttle;
}

// x and y give the first row's place from the box's top left corner. y is a copy, lowered by
// rowHeight per row, so the caller's value does not change.
void AddAidRows(eng::SceneObject& box, game::MainManager& manager, LabelTable& labels, float x, float y,
                float rowHeight) {
    // Each pair holds the label table key and the starting caption. The order matters: it fixes
    // the position of every aid in the manager's three lists.
    const char* captions[6][2] = {{"AidAntiLock", "ANTI-LOCK BRAKES"}, {"AidStability", "STABILITY"},
                                  {"AidSteer", "STEER AID"},           {"AidTraction", "TRACTION"},
                                  {"AidDrift", "DRIFT AID"},           {"AidTurn", "TURN AID"}};
    // The listeners outlive this function and may outlive the manager, so they carry a checked
    // reference by value.
    const eng::Ref<game::MainManager> m(&manager);
    auto send = [m] {
        if (game::MainManager* mm = m.Get()) mm->WheelSystem("transferData");
    };
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        eng::Text* caption = MakeText(box, std::string("Aid Caption ") + n, captions[i][1], {0, 1}, {x, y},
                                      {300, 64}, 26, WHITE, eng::TextAnchor::MiddleLeft);
        labels.Set(captions[i][0], caption);
        eng::Toggle* toggle = eng::UiFactory::CreateToggle(box, "Aid Switch " + n, "", {0, 0}, {100, 56});
        // The columns follow from x: caption 0 to 300, switch 310 to 410, slider 430 to 650, value
        // 660 to 740. A row therefore needs 740 units of width.
        Place(toggle->object(), {0, 1}, {x + 310, y - 4}, {100, 56});
        eng::Slider* slider =
            eng::UiFactory::CreateSlider(box, "Aid Strength " + n, {0, 0}, {220, 50}, 0.0f, 1.0f, 0.0f);
        Place(slider->object(), {0, 1}, {x + 430, y - 7}, {220, 50});
        // The text matches the slider's starting value of 0. The listeners below do not update it;
        // the manager gets it through its list.
        eng::Text* value = MakeText(box, "Aid Value " + n, "0.0", {0, 1}, {x + 660, y}, {80, 64}, 28, DIM);
        // The new value is ignored because the message carries none; the manager has the widgets
        // themselves. The listeners are attached after the starting values are set, so building
        // the rows sends nothing.
        toggle->onValueChanged.AddListener([send](bool) { send(); });
        slider->onValueChanged.AddListener([send](float) { send(); });
        // The three lists grow in step, so one index means the same aid in each. Calling this
        // twice for one manager appends six more entries to every list.
        manager.wheelSystemToggle.emplace_back(toggle);
        manager.wheelSystemSlider.emplace_back(slider);
        manager.wheelSystemValue.emplace_back(value);
        y -= rowHeight;
    }
}

}  // namespace content::ui
