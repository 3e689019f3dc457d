/*
 * Builds the driving HUD under one canvas and hands its widgets to MainManager, which the controls
 * then call back. BuildDrivingHud is the entry point: it creates four control schemes, the top
 * row, dashboard, drift panels and pages, in an order that is also their stacking order. Presses
 * reach the manager as command strings or direct calls through a checked reference, and captions
 * go into the shared LabelTable under a key. HudKeys then runs every frame, closing pages or
 * pausing on Escape and switching between touch and desktop driving. The manager's lists are
 * appended to, so the build is meant to run once per manager, and RaisePages needs the canvas it
 * stores there.
 */
#include "content/ui/DrivingHud.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "content/ui/DrivingControls.h"
#include "content/ui/SettingsPage.h"
#include "content/ui/UiKit.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "game/controls/LongPressHandler.h"
#include "game/controls/SteeringWheel.h"
#include "game/controls/TouchScale.h"
#include "game/driving/MainManager.h"

namespace content::ui {

namespace {
// Two columns: the four lists on the left, the six aid rows on the right.
constexpr float TUNING_PAGE_WIDTH = 1480.0f, TUNING_PAGE_HEIGHT = 900.0f;
}  // namespace

// Appends rather than replaces: the four schemes each register a gas caption under "HudGas", and
// all four end up in the same entry of texts. A name that is not in the table, or a null text, is
// dropped silently. names and texts run in parallel, so texts needs an entry for each name.
void LabelTable::Set(const std::string& name, eng::Text* t) {
    for (size_t k = 0; k < names.size(); ++k) {
        if (names[k] == name && t) texts[k].push_back(t);
    }
}

namespace {

using eng::Vec2;
using eng::Vec4;
using game::MainManager;
using ManagerRef = eng::Ref<MainManager>;
using namespace hud;

// For writing and icons on ACCENT plates: the close and resume captions and the pause icon.
const Vec4 DARK_LABEL{0.08f, 0.08f, 0.1f, 1.0f};
const Vec4 PEDAL{0.20f, 0.22f, 0.28f, 0.92f};
const Vec4 GAS_GREEN{0.24f, 0.62f, 0.34f, 0.95f};
const Vec4 BRAKE_RED{0.72f, 0.22f, 0.2f, 0.95f};
const Vec4 BOOST_BLUE{0.22f, 0.5f, 0.92f, 0.95f};

// How a HUD control talks to the bus: hold pairs through GetAxis or GetKey, one-shot requests
// and toggles through GeyKeyInquiry.
enum class Bus { Axis, Key, Inquiry };

// An empty full-screen group under the HUD canvas.
eng::SceneObject* Group(eng::SceneObject& parent, const std::string& name) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    Fill(*o);
    return o;
}

// Pictures ignore touches by default, so an icon laid over a plate does not take the press meant
// for the plate. A caller that wants presses, such as BusControl or the steering wheel, turns
// raycastTarget on again afterwards.
eng::Image* Picture(eng::SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                    Vec4 color, const std::string& shape = "", float corner = 0.0f) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    Place(*o, anchor, pos, size);
    auto* image = o->AddComponent<eng::Image>();
    image->color = color;
    image->shape = shape;
    image->cornerRadius = corner;
    image->raycastTarget = false;
    return image;
}

// A control named after its command: a rounded plate, its icon (a shape the interface draws)
// and a small caption under the icon. Hold controls send "<name> Active" on press and
// "<name> Inactive" on release; the others send their name once per click. The caption goes
// into the label table under labelKey when one is given.
eng::SceneObject* BusControl(eng::SceneObject& parent, const ManagerRef& manager, const std::string& name,
                             Bus bus, const std::string& label, Vec2 anchor, Vec2 pos, Vec2 size, Vec4 color,
                             const std::string& shape, int fontSize = 30, LabelTable* labels = nullptr,
                             const std::string& labelKey = "") {
    eng::SceneObject* o = nullptr;
    // The button is made without a label because the caption is added further down, in the same
    // way as for hold controls. The manager is looked up at each click, so a click does nothing
    // once the reference is empty.
    if (bus == Bus::Inquiry) {
        eng::Button* b = MakeButton(
            parent, name, "", anchor, pos, size,
            [manager, name] {
                if (MainManager* m = manager.Get()) m->GeyKeyInquiry(name);
            },
            fontSize, color);
        o = &b->object();
    } else {
        // The corner radius is a fifth of the shorter side: a 210 by 300 pedal gets 42, a 210 by
        // 120 button 24.
        eng::Image* plate =
            Picture(parent, name, anchor, pos, size, color, "", std::min(size.x, size.y) * 0.2f);
        plate->raycastTarget = true;
        o = &plate->object();
        auto* trigger = o->AddComponent<eng::EventTrigger>();
        // The object's name is also the command, so renaming a control changes what the manager
        // receives. Holding "Gas" sends "Gas Active" on press and "Gas Inactive" on release; each
        // press needs its release, or the command stays held.
        auto send = [manager, name, bus](bool held) {
            MainManager* m = manager.Get();
            if (!m) return;
            const std::string command = name + (held ? " Active" : " Inactive");
            if (bus == Bus::Axis) {
                m->GetAxis(command);
            } else {
                m->GetKey(command);
            }
        };
        trigger->Add(eng::PointerEventType::PointerDown, [send](const eng::PointerEvent&) { send(true); });
        trigger->Add(eng::PointerEventType::PointerUp, [send](const eng::PointerEvent&) { send(false); });
    }
    auto* shrink = o->AddComponent<game::TouchScale>();
    // A hold control already has a trigger from the branch above. Reusing it lets the shrink
    // effect and the command listen side by side; an Inquiry button gets a trigger here if it has
    // none.
    auto* presses = o->GetComponent<eng::EventTrigger>();
    if (!presses) presses = o->AddComponent<eng::EventTrigger>();
    presses->Add(eng::PointerEventType::PointerDown,
                 [s = eng::Ref<game::TouchScale>(shrink)](const eng::PointerEvent&) {
                     if (s) s->ButtonDown();
                 });
    presses->Add(eng::PointerEventType::PointerUp,
                 [s = eng::Ref<game::TouchScale>(shrink)](const eng::PointerEvent&) {
                     if (s) s->ButtonUp();
                 });
    const bool captioned = !label.empty();
    if (!shape.empty()) {
        // Sized from the shorter side and lifted to leave room for a caption. A captioned 210 by
        // 120 button gets a 66 unit icon moved up by 12; without a caption the icon is 84 units
        // and centred.
        const float iconSize = std::min(size.x, size.y) * (captioned ? 0.55f : 0.7f);
        Picture(*o, "Icon", {0.5f, 0.5f}, {0, captioned ? size.y * 0.1f : 0.0f}, {iconSize, iconSize},
                {1.0f, 1.0f, 1.0f, 0.95f}, shape);
    }
    if (captioned) {
        // With an icon the caption sits 8 units above the bottom edge. Without one it takes the
        // middle and grows by 4 points, so BURNOUT, passed as 26, is drawn at 30.
        const bool under = !shape.empty();
        eng::Text* t = MakeText(*o, "Text", label, {0.5f, under ? 0.0f : 0.5f}, {0, under ? 8.0f : 0.0f},
                                {size.x - 8.0f, fontSize * 1.3f}, under ? fontSize : fontSize + 4);
        if (labels && !labelKey.empty()) labels->Set(labelKey, t);
    }
    return o;
}

// The widgets every scheme shares on the right: pedals, handbrake, lever, boost, burnout and
// the (hidden) gear stick. Offsets are of the bottom-right corner from the canvas's.
struct SchemeWidgets {
    eng::SceneObject* gas = nullptr;
    eng::SceneObject* reverse = nullptr;
    eng::SceneObject* brake = nullptr;
    eng::SceneObject* automatic = nullptr;
    eng::SceneObject* gearShifter = nullptr;
    // Stays null when the scheme is built without a lever, so callers must check it.
    eng::Scrollbar* lever = nullptr;
    eng::SceneObject* manualBoost = nullptr;
    eng::SceneObject* automaticBoost = nullptr;
    eng::SceneObject* burnout = nullptr;
};

// Builds the alternatives on top of each other: gas and reverse share one rectangle, brake and
// automatic another, and the two boosts a third. Nothing is hidden here; the returned pointers go
// into the manager's lists so that one of each pair can be shown at a time.
SchemeWidgets RightHandControls(eng::SceneObject& scheme, const ManagerRef& m, bool withLever,
                                LabelTable& labels) {
    SchemeWidgets w;
    // Right thumb drives: gas on the edge, brake inside it (LOOK: pedals larger than buttons).
    // The edge column stays clear of the bottom banner at every width; the inner ones stand
    // above it. Both columns end below the top row on the short canvas of a wide phone.
    const Vec2 gasAt{-EDGE, 40}, gasSize{210, 300};
    const Vec2 brakeAt{-255, BANNER_CLEARANCE}, brakeSize{210, 230};
    w.gas = BusControl(scheme, m, "Gas", Bus::Axis, "GAS", {1, 0}, gasAt, gasSize, GAS_GREEN, "gas pedal", 28,
                       &labels, "HudGas");
    w.reverse = BusControl(scheme, m, "Reverse", Bus::Axis, "REVERSE", {1, 0}, gasAt, gasSize, PEDAL,
                           "gas pedal", 28, &labels, "HudReverse");
    w.brake = BusControl(scheme, m, "Brake", Bus::Key, "BRAKE", {1, 0}, brakeAt, brakeSize, BRAKE_RED,
                         "brake pedal", 28, &labels, "HudBrake");
    // In the lever's middle position the pedal beside the gas brakes and then backs up.
    w.automatic = BusControl(scheme, m, "Reverse", Bus::Axis, "BRAKE / R", {1, 0}, brakeAt, brakeSize,
                             BRAKE_RED, "brake pedal", 28, &labels, "HudBrakeReverse");
    BusControl(scheme, m, "Handbrake", Bus::Key, "HANDBRAKE", {1, 0}, {-255, 340}, {210, 120}, PEDAL,
               "handbrake", 24, &labels, "HudHandbrake");
    w.manualBoost = BusControl(scheme, m, "Boost", Bus::Key, "BOOST", {1, 0}, {-EDGE, 356}, {210, 120},
                               BOOST_BLUE, "flame", 24, &labels, "HudBoost");
    // Same command name as the manual boost but over another route: one GeyKeyInquiry call per
    // click instead of a press and release pair. Its own label key lets the two captions differ.
    w.automaticBoost = BusControl(scheme, m, "Boost", Bus::Inquiry, "BOOST", {1, 0}, {-EDGE, 356}, {210, 120},
                                  BOOST_BLUE, "flame", 24, &labels, "HudBoostToggle");
    w.burnout = BusControl(scheme, m, "Burnout", Bus::Key, "BURNOUT", {1, 0}, {-255, 476}, {210, 120}, PEDAL,
                           "", 26, &labels, "HudBurnout");
    // An empty holder, so that switching this one object shows or hides both shift buttons. Two
    // buttons of 120 fill its height of 240 exactly, one hung from the top and one standing on the
    // bottom.
    w.gearShifter = scheme.engine().CreateObject("Gear Shifter", &scheme);
    Place(*w.gearShifter, {1, 0}, {-EDGE, GEAR_GATE_BOTTOM}, {210, 240});
    BusControl(*w.gearShifter, m, "ShiftUp", Bus::Inquiry, "", {0.5f, 1}, {0, 0}, {210, 120}, PEDAL,
               "chevron up");
    BusControl(*w.gearShifter, m, "ShiftDown", Bus::Inquiry, "", {0.5f, 0}, {0, 0}, {210, 120}, PEDAL,
               "chevron down");
    if (withLever) {
        // Drive at the bottom, automatic in the middle, reverse at the top; the marks sit above
        // and below the track, clear of the pedals beside it and of the bottom banner.
        w.lever = eng::UiFactory::CreateScrollbar(scheme, "Gear Lever", {0, 0}, {120, 320},
                                                  eng::SlideDirection::BottomToTop, 0.34f);
        // The factory is given a placeholder position; this call anchors the lever to the
        // bottom-right corner like the controls around it.
        Place(w.lever->object(), {1, 0}, {-480, BANNER_CLEARANCE + 50.0f}, {120, 320});
        w.lever->numberOfSteps = 3;
        // Zero is the bottom end of a bottom-to-top track, which is Drive. Setting it without
        // notifying keeps the starting position from being reported as a gear change.
        w.lever->SetValueWithoutNotify(0.0f);
        MakeText(w.lever->object(), "Reverse Mark", "R", {0.5f, 1}, {0, 48}, {60, 44}, 34, DIM);
        MakeText(w.lever->object(), "Drive Mark", "D", {0.5f, 0}, {0, -48}, {60, 44}, 34, DIM);
    }
    return w;
}

// The left arrow spans 40 to 240 and the right one starts at 260, which leaves a 20 unit gap
// between the two targets. Used by schemes 0 and 2; the other two steer by wheel or by tilt.
void SteeringArrows(eng::SceneObject& scheme, const ManagerRef& m) {
    // Left thumb steers.
    BusControl(scheme, m, "Left", Bus::Axis, "", {0, 0}, {40, BANNER_CLEARANCE}, {200, 220}, PEDAL,
               "arrow left");
    BusControl(scheme, m, "Right", Bus::Axis, "", {0, 0}, {260, BANNER_CLEARANCE}, {200, 220}, PEDAL,
               "arrow right");
}

void Slot(std::vector<eng::Ref<eng::SceneObject>>& list, eng::SceneObject* o) {
    list.emplace_back(o);
}

// Returns the caption rather than the button, because callers register it in the label table or
// recolour it. Code that needs the button itself must look it up by name, as is done for Resume.
// Positions are measured from the panel's centre.
eng::Text* PanelButton(eng::SceneObject& panel, const std::string& name, const std::string& label, Vec2 pos,
                       std::function<void()> onClick, Vec4 color = BUTTON, Vec2 size = {380, 120}) {
    eng::Button* b = MakeButton(panel, name, label, {0.5f, 0.5f}, pos, size, std::move(onClick), 44, color);
    return ButtonLabel(*b);
}

// Closing only deactivates the page, so its widgets and their values are still there when it is
// opened again.
eng::Text* CloseButton(eng::SceneObject& box, const std::string& name, eng::SceneObject& page) {
    eng::Button* b = MakeButton(
        box, name, "CLOSE", {0.5f, 0}, {0, 30}, {360, 120},
        [p = eng::Ref<eng::SceneObject>(&page)] {
            if (p) p->SetActive(false);
        },
        40, ACCENT);
    eng::Text* t = ButtonLabel(*b);
    if (t) t->color = DARK_LABEL;
    return t;
}

// BuildSettingsRows makes the rows from the lists and two callbacks in the spec; this function
// adds the title and close button and passes the widgets on. tiltNote is an output, which HudKeys
// later shows or hides.
eng::SceneObject* BuildSettingsPage(eng::SceneObject& canvas, MainManager& manager, const DrivingLists& lists,
                                    LabelTable& labels, eng::Text*& tiltNote) {
    ManagerRef m(&manager);
    eng::SceneObject* box = nullptr;
    eng::SceneObject* page =
        MakeModal(canvas, "Settings Panel", {SETTINGS_PAGE_WIDTH, SETTINGS_PAGE_HEIGHT}, box);
    labels.Set("SettingsTitle",
               MakeText(*box, "Settings Title", "SETTINGS", {0.5f, 1}, {0, -30}, {800, 70}, 52, ACCENT));
    SettingsPageSpec spec;
    spec.graphics = lists.graphics;
    spec.antiAliasing = lists.antiAliasing;
    spec.controls = lists.controls;
    spec.resolutions = lists.resolutions;
    spec.colorCorrection = lists.colorCorrection;
    spec.weather = lists.weather;
    // Holds the table by reference, so it is meant for use while the rows are being built. The
    // apply callback below can be kept longer, as it carries its own manager reference.
    spec.caption = [&labels](const std::string& key, eng::Text* t) { labels.Set(key, t); };
    spec.apply = [m](const char* group) {
        if (MainManager* mm = m.Get()) mm->ApplyGameSettings(group);
    };
    const SettingsPageControls c = BuildSettingsRows(*box, spec);
    // The manager gets at the settings widgets through these fields. A control added to the rows
    // also needs a line here before the manager can see it.
    manager.gameMusic = c.music;
    manager.gameSound = c.sound;
    manager.drawDistance = c.drawDistance;
    manager.graphics = c.graphics;
    manager.antiAliasing = c.antiAliasing;
    manager.controls = c.controls;
    manager.resolutions = c.resolutions;
    manager.colorCorrection = c.colorCorrection;
    manager.frameRate = c.frameRate;
    manager.shadows = c.shadows;
    manager.interactions = c.interactions;
    manager.manuelBoost = c.manuelBoost;
    manager.weather = c.weather;
    labels.Set("Close", CloseButton(*box, "Settings Close", *page));
    tiltNote = c.note;
    labels.Set("TiltNote", tiltNote);
    return page;
}

eng::SceneObject* BuildTuningPage(eng::SceneObject& canvas, MainManager& manager, const DrivingLists& lists,
                                  LabelTable& labels) {
    ManagerRef m(&manager);
    eng::SceneObject* box = nullptr;
    eng::SceneObject* page = MakeModal(canvas, "Tuning Panel", {TUNING_PAGE_WIDTH, TUNING_PAGE_HEIGHT}, box);
    labels.Set("TuningTitle",
               MakeText(*box, "Tuning Title", "TUNING", {0.5f, 1}, {0, -30}, {900, 70}, 52, ACCENT));
    // A running cursor for the left column, which the dropdown lambda moves down by 150 on each
    // call. Captions land at -130, -280, -430 and -580 with each list 60 below its caption, so the
    // order of the calls is the order on the page.
    float y = -130.0f;
    auto dropdown = [&](const char* label, const char* name, const std::vector<std::string>& options) {
        // The label argument is both the label table key and the text the caption starts with.
        labels.Set(label, MakeText(*box, std::string(label) + " Caption", label, {0, 1}, {50, y}, {560, 56},
                                   30, WHITE, eng::TextAnchor::MiddleLeft));
        eng::Dropdown* d = eng::UiFactory::CreateDropdown(*box, name, options, {0, 0}, {560, 66});
        Place(d->object(), {0, 1}, {50, y - 60}, {560, 66});
        if (eng::Text* t = d->captionText.Get()) t->fontSize = 28;
        y -= 150.0f;
        return d;
    };
    eng::Dropdown* type = dropdown("DriveType", "Drive Type Dropdown", lists.driveTypes);
    eng::Dropdown* engineList = dropdown("EngineSound", "Engine Sound Dropdown", lists.engineSounds);
    eng::Dropdown* steering = dropdown("SteeringList", "Steering Angle Dropdown", lists.steeringAngles);
    eng::Dropdown* handling = dropdown("Handling", "Handling Dropdown", lists.handling);
    // Shared by the drive type and handling lists. The index is ignored, so SetTypeChange is not
    // told which of the two lists changed.
    auto typeChange = [m](int) {
        if (MainManager* mm = m.Get()) mm->SetTypeChange();
    };
    type->onValueChanged.AddListener(typeChange);
    handling->onValueChanged.AddListener(typeChange);
    engineList->onValueChanged.AddListener([m](int) {
        if (MainManager* mm = m.Get()) mm->SetEngineChange();
    });
    steering->onValueChanged.AddListener([m](int index) {
        MainManager* mm = m.Get();
        if (!mm) return;
        // The wheel gets the new index before UpdateLanguage runs, so that call comes after the
        // angle change. The wheel is looked up at the moment of the change; if it is missing, only
        // this step is skipped.
        if (game::SteeringWheel* w = mm->steeringWheel.Get()) w->UpdateAngle(index);
        mm->UpdateLanguage("Steering");
    });
    manager.typeDropdown = type;
    manager.engineDropdown = engineList;
    manager.steeringDropdown = steering;
    manager.controllerDropdown = handling;
    auto& bank = canvas.engine().Module<eng::SoundBank>();
    // Asks for "engine low 0" to "engine low 3" and the matching high clips. Both lists are
    // extended in step, so a low clip and its high partner share an index.
    for (int v = 0; v < 4; ++v) {
        manager.lowEngineClips.push_back(bank.Get("engine low " + std::to_string(v)));
        manager.highEngineClips.push_back(bank.Get("engine high " + std::to_string(v)));
    }
    // The right column starts at 680, which is 70 past the end of the lists (50 + 560 = 610). Six
    // rows 96 apart begin at -130 and the last at -610.
    AddAidRows(*box, manager, labels, 680.0f, -130.0f, 96.0f);
    labels.Set("TuningClose", CloseButton(*box, "Tuning Close", *page));
    // In spite of its name, this field holds the whole tuning page.
    manager.wheelContent = page;
    return page;
}

// The dashboard at the bottom centre between the thumbs' clusters: the rev gauge, the speed
// digits with the gear above them, the speed gauge; the boost and fuel bars along the bottom.
void BuildDashboard(eng::SceneObject& hudCanvas, MainManager& manager, LabelTable& labels) {
    eng::SceneObject* dash = MakePanel(hudCanvas, "Dashboard", {0.5f, 0}, {0, DASHBOARD_BOTTOM},
                                       {DASHBOARD_WIDTH, DASHBOARD_HEIGHT});
    // Lets a touch on the dashboard's background pass through instead of being caught by a plate
    // that does nothing.
    dash->GetComponent<eng::Panel>()->raycastTarget = false;
    // Low and wide: the car's picture sits just above it on a wide phone's short canvas.
    const float gaugeSize = 104.0f;
    // Returns the needle's transform, since the needle is the part that has to turn; the face and
    // ring stay still. The needle's square is 12 smaller than the face, 92 in 104, leaving 6 units
    // on each side.
    auto gauge = [&](const std::string& name, float x) -> eng::RectTransform* {
        eng::Image* face = Picture(*dash, name, {0.5f, 0.5f}, {x, 8}, {gaugeSize, gaugeSize},
                                   {0.10f, 0.11f, 0.15f, 1}, "circle");
        Picture(face->object(), "Ring", {0.5f, 0.5f}, {0, 0}, {gaugeSize, gaugeSize}, DIM, "ring");
        // The needle shape points up from its rectangle's centre, which sits on the gauge's.
        eng::Image* needle = Picture(face->object(), name + " Needle", {0.5f, 0.5f}, {0, 0},
                                     {gaugeSize - 12.0f, gaugeSize - 12.0f}, ACCENT, "needle");
        return needle->rectTransform();
    };
    manager.RPMNeedle = gauge("Rev Gauge", -150.0f);
    manager.KMHNeedle = gauge("Speed Gauge", 150.0f);
    eng::SceneObject* digits = dash->engine().CreateObject("Speed KMH", dash);
    Place(*digits, {0.5f, 0.5f}, {0, 6}, {144, 70});
    const char* names[3] = {"Hundreds", "Tens", "Units"};
    for (int i = 0; i < 3; ++i) {
        // One label per digit keeps the digits from jittering as the speed changes.
        MakeText(*digits, names[i], "0", {0.5f, 0.5f}, {(i - 1) * 46.0f, 0}, {46, 70}, 64);
    }
    // The manager receives only the parent, so the digits have to be reached as its children. Keep
    // their names and their order: hundreds, tens, units.
    manager.speedKMH = digits;
    labels.Set("SpeedUnit", MakeText(*dash, "Speed Unit", "KM/H", {0.5f, 0}, {0, 24}, {140, 22}, 20, DIM));
    manager.gear = MakeText(*dash, "Gear", "N", {0.5f, 1}, {0, -2}, {80, 32}, 30, ACCENT);
    // Draws a dark back and then the coloured bar over it, and returns only the coloured one for
    // the manager to drive. With centres at -96 and 96 and a width of 176, the two bars leave a
    // gap of 16 in the middle.
    auto bar = [&](const char* name, float x, Vec4 color) {
        Picture(*dash, std::string(name) + " Back", {0.5f, 0}, {x, 8}, {176, 12}, {0.1f, 0.1f, 0.14f, 1}, "",
                7);
        return Picture(*dash, std::string(name) + " Gauge", {0.5f, 0}, {x, 8}, {176, 12}, color, "", 6);
    };
    manager.boostShifter = bar("Boost", -96.0f, BOOST_BLUE);
    manager.fuelShifter = bar("Fuel", 96.0f, ACCENT);
}

// Escape pauses and resumes (a controller's start button arrives as Escape); an open page
// closes first. The device the player used last decides the controls: keys or a controller
// drive the car the desktop way and hide the on-screen controls, a finger brings them back.
// Neither changes a stored setting. With the tilt scheme and no tilt sensor the steering keys
// tilt (the window host turns them into a tilt), so they do not count as leaving touch.
class HudKeys : public eng::Component {
  public:
    ManagerRef manager;
    eng::Ref<eng::SceneObject> pausePanel, settingsPage, tuningPage, darkPage;
    eng::Ref<eng::Button> pauseButton, resumeButton;
    eng::Ref<eng::Text> tiltNote;  // on the settings page: how the tilt scheme steers here

    void OnStart() override {
        eng::Input& input = engine().Module<eng::Input>();
        // Takes the current count as the baseline, so input from before the HUD started does not
        // count as a change of device.
        seenChanges_ = input.deviceUses();
    }

    // The device check and the tilt note come before the Escape test because they must run on
    // every frame, while the test returns early on almost all of them.
    void OnFrame() override {
        MainManager* m = manager.Get();
        if (!m) return;
        eng::Input& input = engine().Module<eng::Input>();
        FollowLastDevice(*m, input);
        // The note is shown only for the tilt scheme (3) on a device without an accelerometer.
        // Checking each frame lets it follow a scheme change made while the page is open.
        if (eng::Text* note = tiltNote.Get())
            note->SetEnabled(m->ControllerChoise == 3 && !input.accelerometerPresent);
        if (!input.GetKeyDown("escape")) return;
        // While the dark page covers the scene Escape is swallowed, so the game cannot be paused
        // underneath it.
        if (eng::SceneObject* dark = darkPage.Get(); dark && dark->IsActiveSelf()) return;
        // One press closes one page. With the settings open over the pause panel, the first Escape
        // closes the settings and the second one resumes.
        for (const auto& page : {settingsPage, tuningPage}) {
            if (eng::SceneObject* p = page.Get(); p && p->IsActiveSelf()) {
                p->SetActive(false);
                return;
            }
        }
        eng::SceneObject* panel = pausePanel.Get();
        // There is no separate paused flag here: the panel being active is what counts as paused.
        // Code that pauses or resumes must therefore switch the panel as well.
        const bool paused = panel && panel->IsActiveSelf();
        // Goes through the buttons' own click events, so Escape and a tap run the same steps and
        // cannot drift apart. If the button is missing the key does nothing.
        if (eng::Button* b = (paused ? resumeButton : pauseButton).Get()) b->onClick.Invoke();
    }

  private:
    // Acts only when the use count has moved, so a mobileController value set elsewhere stands
    // until the player next touches something. The count is stored before the device is judged, so
    // each change is handled once.
    void FollowLastDevice(MainManager& m, const eng::Input& input) {
        if (input.deviceUses() == seenChanges_) return;
        seenChanges_ = input.deviceUses();
        const eng::InputDevice device = input.lastDevice();
        if (device == eng::InputDevice::Touch) {
            m.mobileController = true;
            return;
        }
        // All three conditions are needed. In the tilt scheme without a sensor a steering key
        // keeps the on-screen controls, while another key, or the same key in a different scheme,
        // switches them off.
        const bool tiltKeys =
            m.ControllerChoise == 3 && !input.accelerometerPresent && input.lastDeviceIsSteeringKey();
        if (!tiltKeys) m.mobileController = false;
    }

    long seenChanges_ = 0;
};

}  // namespace

// Slot 0 is at the right corner and the numbers run leftwards, as offsets from the canvas's
// top-right. Slot 1 is one step in; slot 3 is three steps plus the extra 26.
Vec2 TopRowSlot(int slot) {
    // A wider gap between hide and the one-shot controls.
    return {-EDGE - TOP_ROW_STEP * static_cast<float>(slot) - (slot >= 2 ? 26.0f : 0.0f), -TOP_ROW_Y};
}

// Moves a control that was built with another layout into the row. It relies on the caption being
// a child named "Text", which is what BusControl calls it; without one only the plate is placed.
void PlaceInTopRow(eng::SceneObject& control, int slot) {
    Place(control, {1, 1}, TopRowSlot(slot), {TOP_BUTTON_WIDTH, TOP_ROW_HEIGHT});
    if (eng::SceneObject* label = control.Find("Text")) {
        // The row's caption size, a little inside the plate: a longer Turkish caption wraps onto
        // a second line instead of running past the edges.
        Place(*label, {0.5f, 0.5f}, {0, 0}, {TOP_BUTTON_WIDTH - 12.0f, TOP_ROW_HEIGHT});
        // Only ever shrinks: a caption at 26 becomes 22, one at 18 stays at 18.
        if (auto* t = label->GetComponent<eng::Text>()) t->fontSize = std::min(t->fontSize, 22);
    }
}

// Needed after anything is added to the canvas late, since new children land on top of the pages.
// Each name is moved to the end in turn, so the list's order is the final stacking and the dark
// page finishes in front. Names that are not found are skipped.
void RaisePages(MainManager& manager) {
    eng::SceneObject* canvas = manager.canvas.Get();
    if (!canvas) return;
    for (const char* name : {"Pause Panel", "Settings Panel", "Tuning Panel", "Dark Page"}) {
        if (eng::SceneObject* o = canvas->Find(name)) o->transform().SetAsLastSibling();
    }
}

void BuildDrivingHud(eng::SceneObject& canvas, MainManager& manager, const DrivingLists& lists,
                     LabelTable& labels) {
    const ManagerRef m(&manager);
    manager.canvas = &canvas;
    // Fully transparent at first (alpha 0) and created first, so it lies behind the other HUD
    // elements. The 1920 by 1080 size is replaced by Fill, which stretches it over the canvas.
    eng::Image* edge =
        Picture(canvas, "Boost Edge", {0.5f, 0.5f}, {0, 0}, {1920, 1080}, {0.3f, 0.62f, 1.0f, 0.0f}, "ring");
    Fill(edge->object());
    manager.boostEdge = &edge->object();

    // The index has meaning further on: 2 is built without a lever, 3 gets the slide throttle, and
    // HudKeys compares ControllerChoise with 3 for tilt. Reordering the names means changing those
    // places too.
    const char* schemeNames[4] = {"Button UI", "Steering UI", "Automatic UI", "Accelerometer UI"};
    eng::SceneObject* schemes[4];
    for (int i = 0; i < 4; ++i) schemes[i] = Group(canvas, schemeNames[i]);
    manager.buttonUI = schemes[0];
    manager.steeringUI = schemes[1];
    manager.automaticUI = schemes[2];
    manager.accelerometerUI = schemes[3];
    SteeringArrows(*schemes[0], m);
    SteeringArrows(*schemes[2], m);

    // The steering wheel: the left thumb turns it around its centre, which is also where the
    // finger angle is measured from.
    // Its centre stays at (330, 330), where the bundled scripts put their fingers.
    eng::Image* wheelPicture = Picture(*schemes[1], "Steering Wheel", {0, 0}, {330, 330}, {410, 410},
                                       {0.82f, 0.84f, 0.9f, 0.9f}, "steering wheel");
    wheelPicture->raycastTarget = true;
    // With a central pivot the position (330, 330) is the wheel's middle. At 410 across, the wheel
    // reaches from 125 to 535, which leaves 20 units below the angle button at 555.
    wheelPicture->rectTransform()->pivot = {0.5f, 0.5f};
    // The component sits on the scheme's group and not on the picture, so it has to be told which
    // graphic to turn.
    auto* wheel = schemes[1]->AddComponent<game::SteeringWheel>();
    wheel->wheelGraphic = wheelPicture;
    wheel->autoSetupEvents = true;
    manager.steeringWheel = wheel;
    eng::Button* angleButton = MakeButton(
        *schemes[1], "Steering Angle", "", {0, 0}, {EDGE, 555}, {430, 120},
        [m] {
            if (MainManager* mm = m.Get()) mm->SetSteeringAngle();
        },
        28);
    manager.steeringAngle = MakeText(angleButton->object(), "Text", "+ Steering Angle : 150°+", {0.5f, 0.5f},
                                     {0, 0}, {420, 110}, 28);

    std::vector<eng::Ref<eng::SceneObject>> manualBoost, automaticBoost;
    // The lists are filled in scheme order, so in the button lists entry i belongs to scheme i.
    for (int i = 0; i < 4; ++i) {
        // Schemes 0, 1 and 3 have a gear lever; the automatic scheme follows the last one used.
        SchemeWidgets w = RightHandControls(*schemes[i], m, i != 2, labels);
        Slot(manager.gasButtons, w.gas);
        Slot(manager.reverseButtons, w.reverse);
        Slot(manager.brakeButtons, w.brake);
        Slot(manager.automaticButtons, w.automatic);
        Slot(manager.gearShifter, w.gearShifter);
        Slot(manager.burnouts, w.burnout);
        // The exception to that numbering: scheme 2 adds nothing, so entry 2 here is the lever of
        // scheme 3.
        if (w.lever) manager.gearScrollbar.emplace_back(w.lever);
        manualBoost.emplace_back(w.manualBoost);
        automaticBoost.emplace_back(w.automaticBoost);
        AddGearGateAndHydraulics(*schemes[i], manager, labels);
    }
    AddSlideThrottle(*schemes[3], manager, labels);
    // The four manual buttons come first and the four automatic ones after them: scheme i has
    // entries i and i + 4.
    manager.allBoost = manualBoost;
    manager.allBoost.insert(manager.allBoost.end(), automaticBoost.begin(), automaticBoost.end());

    // Top row: the one-shot controls, then hide and pause at the right corner.
    struct TopControl {
        const char* name;
        const char* label;
        const char* shape;
        const char* key;
    };
    // Listed from left to right as seen on screen. The first column is the command sent to the
    // manager and must not be changed along with the visible label in the second.
    const TopControl top[] = {{"Slowy", "SLOW", "", "HudSlow"},
                              {"Ignition", "START", "", "HudStart"},
                              {"Reset", "RESET", "reset", "HudReset"},
                              {"Lights", "LIGHTS", "lights", "HudLights"},
                              {"Camera", "CAMERA", "camera", "HudCamera"}};
    const Vec2 topSize{TOP_BUTTON_WIDTH, TOP_ROW_HEIGHT};
    int slot = 2;
    // Walked backwards because slots count from the right: Camera takes slot 2, Lights 3, Reset 4,
    // Ignition 5 and Slowy 6. Slots 0 and 1 are kept for pause and hide.
    for (auto it = std::rbegin(top); it != std::rend(top); ++it) {
        BusControl(canvas, m, it->name, Bus::Inquiry, it->label, {1, 1}, TopRowSlot(slot++), topSize, BUTTON,
                   it->shape, 22, &labels, it->key);
    }
    // Found by the name given in the table above, so this must come after the row is built.
    // Holding the button sends the separate command "Middle".
    if (eng::SceneObject* lightsButton = canvas.Find("Lights")) {
        auto* hold = lightsButton->AddComponent<game::LongPressHandler>();
        hold->onLongPressExecuted.push_back([m] {
            if (MainManager* mm = m.Get()) mm->GeyKeyInquiry("Middle");
        });
    }
    eng::Button* hide = MakeButton(
        canvas, "Hide", "HIDE", {1, 1}, TopRowSlot(1), topSize,
        [m] {
            if (MainManager* mm = m.Get()) mm->HideInspector();
        },
        26);
    labels.Set("HudHide", ButtonLabel(*hide));
    // Made without a click action because the pause panel does not exist yet; the listener is
    // added once it does.
    eng::Button* pauseButton =
        MakeButton(canvas, "Pause", "", {1, 1}, TopRowSlot(0), topSize, {}, 48, ACCENT);
    Picture(pauseButton->object(), "Icon", {0.5f, 0.5f}, {0, 0}, {80, 80}, DARK_LABEL, "pause");

    BuildDashboard(canvas, manager, labels);

    // Drift: the pulsing panel with the running score and rating above the car, the scene totals
    // at the top left, and the money pop-up in the score's place once the drift is cashed in.
    eng::SceneObject* driftPanel = MakePanel(canvas, "Drift Panel", {0.5f, 1}, {0, -DRIFT_PANEL_TOP},
                                             {DRIFT_PANEL_WIDTH, DRIFT_PANEL_HEIGHT});
    driftPanel->GetComponent<eng::Panel>()->raycastTarget = false;
    eng::Text* score = MakeText(*driftPanel, "Drift Score", "0,000 (5)", {0.5f, 1}, {0, -3}, {660, 58}, 52);
    eng::Text* rating = MakeText(*driftPanel, "Drift Rating", "", {0.5f, 0}, {0, 4}, {660, 36}, 30, ACCENT);
    eng::SceneObject* totals =
        MakePanel(canvas, "Drift Totals", {0, 1}, {EDGE, -TOP_ROW_Y}, {MONEY_WIDTH, TOP_ROW_HEIGHT});
    totals->GetComponent<eng::Panel>()->raycastTarget = false;
    labels.Set("DriftMoney", MakeText(*totals, "Money Label", "MONEY", {0, 1}, {24, -10}, {150, 50}, 26, DIM,
                                      eng::TextAnchor::MiddleLeft));
    labels.Set("DriftTotal", MakeText(*totals, "Total Label", "TOTAL", {0, 0}, {24, 10}, {150, 50}, 26, DIM,
                                      eng::TextAnchor::MiddleLeft));
    eng::Text* money = MakeText(*totals, "Drift Money", "$00,000", {1, 1}, {-20, -10}, {220, 50}, 40, GREEN,
                                eng::TextAnchor::MiddleRight);
    eng::Text* total = MakeText(*totals, "Drift Total", "00,000D", {1, 0}, {-20, 10}, {220, 50}, 40, WHITE,
                                eng::TextAnchor::MiddleRight);
    manager.driftPanel = driftPanel;
    // Read by position, so the order is fixed: score 0, money 1, total 2, rating 3. It is not the
    // order in which the texts were created.
    manager.driftTexts = {score, money, total, rating};
    // Equal to the drift panel's height, so the offset below works out to zero. A pop-up 20 units
    // shorter would start 10 lower and stay centred on the panel it stands in for.
    const float popupHeight = DRIFT_PANEL_HEIGHT;
    eng::SceneObject* popup = MakePanel(canvas, "Earning", {0.5f, 1},
                                        {0, -DRIFT_PANEL_TOP - (DRIFT_PANEL_HEIGHT - popupHeight) * 0.5f},
                                        {420, popupHeight}, PANEL, 30);
    popup->GetComponent<eng::Panel>()->raycastTarget = false;
    MakeText(*popup, "Earning Text", "", {0.5f, 0.5f}, {0, 0}, {400, 92}, 64, GREEN);
    popup->SetActive(false);
    manager.earning = popup;
    // The score panel and the pop-up start hidden, while the totals stay visible.
    driftPanel->SetActive(false);

    manager.cameraText = MakeText(canvas, "Camera Title", "", {0.5f, 1},
                                  {0, -DRIFT_PANEL_TOP - DRIFT_PANEL_HEIGHT - 12.0f}, {900, 60}, 40);

    // Pause panel and its pages.
    eng::SceneObject* pausePanel =
        MakePanel(canvas, "Pause Panel", {0.5f, 0.5f}, {0, 0}, {960, 820}, PANEL_SOLID);
    FitBetweenBanners(*pausePanel, *pausePanel, 820.0f);
    labels.Set("Paused",
               MakeText(*pausePanel, "Paused Title", "PAUSED", {0.5f, 1}, {0, -70}, {900, 90}, 64, ACCENT));
    auto resume = [m, p = eng::Ref<eng::SceneObject>(pausePanel)] {
        // The manager resumes first and then the panel goes. Hiding the panel is part of resuming,
        // since HudKeys takes an active panel to mean paused.
        if (MainManager* mm = m.Get()) mm->Pause("Play The Game");
        if (p) p->SetActive(false);
    };
    eng::Text* resumeLabel = PanelButton(*pausePanel, "Resume", "RESUME", {-210, 170}, resume, ACCENT);
    if (resumeLabel) resumeLabel->color = DARK_LABEL;
    labels.Set("Resume", resumeLabel);
    labels.Set("Garage", PanelButton(*pausePanel, "Garage", "GARAGE", {210, 170}, [m] {
                   if (MainManager* mm = m.Get()) {
                       // Saves before asking for the garage, so the data is stored before the
                       // level change begins.
                       mm->SaveDatabase();
                       mm->LoadedLevel("Garage");
                   }
               }));
    labels.Set("Restart", PanelButton(*pausePanel, "Restart", "RESTART", {-210, 20}, [m] {
                   if (MainManager* mm = m.Get()) mm->LoadedLevel("Restart");
               }));
    labels.Set("Exit", PanelButton(
                           *pausePanel, "Exit", "EXIT", {210, 20},
                           [m] {
                               if (MainManager* mm = m.Get()) mm->LoadedLevel("Exit");
                           },
                           RED));
    eng::Text* tiltNote = nullptr;
    // Both pages have to exist before the Settings and Tuning buttons, whose click actions hold
    // references to them. Opening one leaves the pause panel active underneath, ready for when the
    // page closes.
    eng::SceneObject* settingsPage = BuildSettingsPage(canvas, manager, lists, labels, tiltNote);
    eng::SceneObject* tuningPage = BuildTuningPage(canvas, manager, lists, labels);
    labels.Set("Settings", PanelButton(*pausePanel, "Settings", "SETTINGS", {-210, -130},
                                       [s = eng::Ref<eng::SceneObject>(settingsPage)] {
                                           if (s) s->SetActive(true);
                                       }));
    labels.Set("Tuning", PanelButton(*pausePanel, "Tuning", "TUNING", {210, -130},
                                     [t = eng::Ref<eng::SceneObject>(tuningPage)] {
                                         if (t) t->SetActive(true);
                                     }));
    labels.Set("PauseHint",
               MakeText(*pausePanel, "Pause Hint", "Esc: resume", {0.5f, 0}, {0, 40}, {900, 50}, 28, DIM));
    // The pages open above the pause panel.
    settingsPage->transform().SetAsLastSibling();
    tuningPage->transform().SetAsLastSibling();
    pausePanel->SetActive(false);
    manager.pausePanel = pausePanel;
    eng::Button* resumeButton = nullptr;
    // PanelButton gave back only the caption, so the button is fetched by its object name.
    // Renaming "Resume" would leave this null, and Escape could then pause but not resume.
    if (eng::SceneObject* r = pausePanel->Find("Resume")) resumeButton = r->GetComponent<eng::Button>();
    // Mirrors the resume action: tell the manager, then show the panel that marks the game as
    // paused.
    pauseButton->onClick.AddListener([m, p = eng::Ref<eng::SceneObject>(pausePanel)] {
        if (MainManager* mm = m.Get()) mm->Pause("Pause The Game");
        if (p) p->SetActive(true);
    });

    // The dark page covers everything while the scene opens.
    eng::SceneObject* dark = MakeFullPanel(canvas, "Dark Page", {0.0f, 0.0f, 0.0f, 1.0f});
    manager.darkPage = dark;

    // Graphics that stay when the HUD is hidden: the two corner buttons and the pages.
    for (eng::SceneObject* keep :
         {&hide->object(), &pauseButton->object(), pausePanel, settingsPage, tuningPage, dark}) {
        // The true argument includes inactive objects, which matters because the pause panel has
        // already been switched off. Graphics added to these objects after this loop are not in
        // the list and would need adding separately.
        for (eng::Graphic* g : keep->GetComponentsInChildren<eng::Graphic>(true))
            manager.UIElements.emplace_back(g);
    }

    // Placed under the manager's object and not the canvas, so switching canvas groups off does
    // not stop the keys from being read.
    eng::SceneObject* owner = canvas.engine().CreateObject("Hud Keys", &manager.object());
    auto* keys = owner->AddComponent<HudKeys>();
    keys->manager = m;
    keys->pausePanel = pausePanel;
    keys->settingsPage = settingsPage;
    keys->tuningPage = tuningPage;
    keys->darkPage = dark;
    keys->pauseButton = pauseButton;
    keys->resumeButton = resumeButton;
    keys->tiltNote = tiltNote;
}

}  // namespace content::ui
