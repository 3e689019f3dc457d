/*
 * Builds the driving missions at scene setup from missions.json: the entry zone with its sign, the
 * start points and checkpoint gates, and the mission pages of the canvas. The records are read and
 * checked first, then each becomes one start point, one group of gates and one tile, all tied
 * together by the mission's index. Everything built is handed to a single MissionManager through
 * its fields; the gates and buttons refer back to it while playing. Gate groups, arrow, clock and
 * selection page are switched off once built. The order in which texts are created matters,
 * because the translation lists are matched to them by position.
 */
#include "content/DrivingMissions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>
#include <vector>

#include "content/DataFile.h"
#include "content/DrivingWorld.h"
#include "content/DrivingWorldKit.h"
#include "content/ui/DrivingHud.h"
#include "content/ui/SettingsPage.h"
#include "content/ui/UiKit.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/driving/MainManager.h"
#include "game/missions/CollisionDetection.h"
#include "game/missions/MissionManager.h"

namespace content {

namespace {

using eng::Color;
using eng::Vec2;
using eng::Vec3;
using game::MissionManager;
using MissionRef = eng::Ref<MissionManager>;

// The selection box in canvas units, centre-based: title and hint under its top edge, three rows
// of four mission tiles, then the start and exit buttons.
constexpr float MISSIONS_BOX_HEIGHT = 780.0f;
// Tiles are 310 wide and the tile loop steps 350 per column, which leaves 40 between neighbours.
const Vec2 MISSION_TILE{310.0f, 140.0f};
constexpr float MISSION_ROW_Y = 168.0f, MISSION_ROW_STEP = 152.0f;  // the first row's centre
// The rows are centred at 168, 16 and -136, so the lowest tiles end at -206. The buttons are 120
// tall and reach up to -230, which leaves 24 between them. Changing the row step or tile height
// means checking this again.
constexpr float MISSION_BUTTONS_Y = -290.0f;

// The panel words of missions.json's text lists, before the mission names.
constexpr size_t PANEL_WORDS = 11;

struct MissionData {
    std::string english, turkish;
    // Not a world position: y carries the world z coordinate and z the heading in degrees. The
    // height is looked up from the ground when the start point is placed.
    Vec3 start{0.0f};  // x, z and heading
    // World x and z in driving order, with z stored in the y component. ReadMissions lets no
    // mission through with an empty list.
    std::vector<Vec2> checkpoints;
};

// Gives the usable missions in file order. The upper bound on the list matters because the caller
// indexes arrays of MISSION_COUNT entries by mission. A dropped record closes the gap: if the
// second of three has no checkpoints, the third becomes mission 2, and its tile number, lock and
// gate list move with it.
std::vector<MissionData> ReadMissions(const DataValue& root) {
    std::vector<MissionData> out;
    for (const DataValue& m : root["missions"].AsList(1, MissionManager::MISSION_COUNT)) {
        MissionData d;
        d.english = m["English"].AsText("Mission", true);
        // English has to be read first, since it is the fallback here: a mission without a Turkish
        // name silently shows its English one.
        d.turkish = m.Optional("Turkish").AsText(d.english);
        // x, z and the heading in degrees.
        d.start = m["start"].AsVec3(eng::Vec3(0.0f), {-5000, 5000});
        d.checkpoints = world::Points2(m, "checkpoints");
        // The last gate is the one that completes a mission, so a mission without gates could
        // never be won. It is reported at its path in the file and left out.
        if (d.checkpoints.empty()) {
            m["checkpoints"].Fail("at least one checkpoint [x, z]");
            continue;
        }
        out.push_back(std::move(d));
    }
    return out;
}

// Returns the button's text rather than the button, so that the caller can add it to the
// translated texts. The accent colour is chosen by comparing the object name, so renaming either
// of the two named buttons also changes its colour.
eng::Text* PanelText(eng::SceneObject& panel, const std::string& name, const std::string& label, Vec2 pos,
                     std::function<void()> onClick) {
    eng::Button* b =
        ui::MakeButton(panel, name, label, {0.5f, 0.5f}, pos, {380, 120}, std::move(onClick), 44,
                       name == "Start Mission" || name == "Success Continue" ? ui::ACCENT : ui::BUTTON);
    return ui::ButtonLabel(*b);
}

// The x difference comes first in atan2, so 0 degrees looks along +z and 90 along +x: from (0, 0)
// to (10, 0) gives 90. Two equal points give 0.
float Heading(Vec2 from, Vec2 to) {
    return std::atan2(to.x - from.x, to.y - from.y) * eng::math::RAD2DEG;
}

// The origin is at ground level in the middle of the gate: the panel stands from 0 to 5 and the
// beam lies on it from 5.0 to 5.4. The trigger in BuildMission repeats this width and height.
eng::MeshPtr GateMesh(float width) {
    eng::MeshBuilder b;
    b.AddBox({0.0f, 2.5f, 0.0f}, {width, 5.0f, 0.15f});
    b.AddBox({0.0f, 5.2f, 0.0f}, {width, 0.4f, 0.5f});
    return b.Build();
}

eng::MeshPtr ArrowMesh() {
    eng::MeshBuilder b;
    b.AddBox({0.0f, 0.0f, -0.3f}, {0.35f, 0.25f, 1.4f});
    // The head: two slanted bars meeting at the tip, pointing along +z.
    for (float side : {-1.0f, 1.0f}) {
        // The bar is turned about its own centre first and then moved aside; the other order would
        // swing it round the origin. For side 1 the front end lands at x = 0.3 - 0.5 * sin 40,
        // about -0.02, and z = 0.55 + 0.5 * cos 40, about 0.93, where it meets its mirror image.
        b.placement = glm::translate(eng::Mat4(1.0f), Vec3(side * 0.3f, 0.0f, 0.55f)) *
                      glm::mat4_cast(eng::QuatFromEuler({0.0f, side * -40.0f, 0.0f}));
        b.AddBox({0.0f, 0.0f, 0.0f}, {0.3f, 0.25f, 1.0f});
    }
    return b.Build();
}

// Called once, and the result is passed to every gate of every mission, so a change to this
// material shows on all of them.
eng::MaterialPtr GateMaterial() {
    auto m = std::make_shared<eng::Material>("Particle");
    m->name = "Checkpoint Gate";
    m->renderMode = eng::RenderMode::Transparent;
    m->doubleSided = true;
    m->SetColor("_TintColor", Color(1.0f, 0.0f, 0.0f, 0.5f));
    return m;
}

eng::AudioSource* Sound(eng::SceneObject& at, const char* clip, float volume) {
    auto* s = at.AddComponent<eng::AudioSource>();
    s->clip = at.engine().Module<eng::SoundBank>().Get(clip);
    s->volume = volume;
    return s;
}

// One mission's gates, named with their index so each knows its place in the order.
eng::SceneObject* BuildMission(eng::Engine& engine, eng::SceneObject& parent, int index,
                               const MissionData& data, const DrivingWorldInfo& world, float gateWidth,
                               const eng::MeshPtr& gate, const eng::MaterialPtr& material,
                               MissionManager& manager, std::vector<eng::Ref<eng::SceneObject>>& gates,
                               eng::AudioSource* chime, eng::AudioSource* fanfare) {
    eng::SceneObject* root = engine.CreateObject("Mission " + std::to_string(index + 1), &parent);
    // The first gate is turned along the line from the start point, and each later one along the
    // line from the gate before it, so the car meets them face on. The start's y is its world z.
    Vec2 previous{data.start.x, data.start.y};
    for (size_t k = 0; k < data.checkpoints.size(); ++k) {
        const Vec2 p = data.checkpoints[k];
        eng::SceneObject* o = engine.CreateObject("Checkpoint " + std::to_string(k), root);
        o->transform().SetPositionAndRotation({p.x, world.GroundHeight(p.x, p.y), p.y},
                                              eng::QuatFromEuler({0.0f, Heading(previous, p), 0.0f}));
        auto* r = o->AddComponent<eng::MeshRenderer>(gate, material);
        r->castShadows = false;
        auto* zone = o->AddComponent<eng::BoxCollider>();
        zone->SetTrigger(true);
        zone->SetCenter({0.0f, 2.5f, 0.0f});
        // As wide and high as the visible gate but 4 deep instead of 0.15, so that a fast car does
        // not jump across the zone between two physics steps.
        zone->SetSize({gateWidth, 5.0f, 4.0f});
        auto* detection = o->AddComponent<game::CollisionDetection>();
        detection->missionManager = &manager;
        // The order is chime, then fanfare. Both sources are shared by all gates.
        detection->audioSources = {eng::Ref<eng::AudioSource>(chime), eng::Ref<eng::AudioSource>(fanfare)};
        // True for the last gate only: with five checkpoints that is k = 4.
        detection->missionCompleted = k + 1 == data.checkpoints.size();
        detection->value = index + 1;  // winning mission k opens mission k + 1
        // Fills the manager's list for this mission in driving order, so position k in the list is
        // checkpoint k.
        gates.emplace_back(o);
        previous = p;
    }
    // The whole group is switched off through its parent, so a mission's gates stay out of the
    // world until its root is activated.
    root->SetActive(false);
    return root;
}

}  // namespace

// Called once the world's ground and spawn point are known, since every height and the entry
// zone's place come from them. The main manager is kept by address and so must outlive the
// missions.
void BuildDrivingMissions(eng::Engine& engine, game::MainManager& mainManager,
                          const DrivingWorldInfo& world) {
    using namespace ui;
    const DataFile file = DataFile::Load("missions.json");
    const DataValue j = file.Root();
    const std::vector<MissionData> data = ReadMissions(j);
    const std::vector<std::string> english = j["texts"]["English"].AsTextList(PANEL_WORDS),
                                   turkish = j["texts"]["Turkish"].AsTextList(PANEL_WORDS);

    eng::SceneObject* root = engine.CreateObject("Missions");
    root->SetTag("MissionManager");
    auto* manager = root->AddComponent<MissionManager>();
    // Button callbacks capture this reference instead of the raw pointer and test Get() before
    // use, so a press does nothing to a manager that no longer exists.
    const MissionRef m(manager);
    manager->mainManager = &mainManager;
    manager->lockKey = j["lockKey"].AsText("MissionLevel", true);

    // The entry zone, straight ahead of the player's start: a glowing pad under a sign.
    const eng::Quat facing = eng::QuatFromEuler({0.0f, world.spawnHeading, 0.0f});
    // Measured in the player's starting frame: x to the side and y ahead. The value here stands
    // when the file gives no offset.
    Vec2 zoneOffset{0.0f, 190.0f};
    world::Vec2Of(j, "zoneOffset", zoneOffset);
    // Turning the offset by the spawn heading keeps the zone ahead of the player. With a heading
    // of 90 degrees, the default {0, 190} becomes 190 along world x.
    Vec3 zoneAt = world.spawnPosition + facing * Vec3(zoneOffset.x, 0.0f, zoneOffset.y);
    // The spawn height would be wrong on uneven land this far away, so the ground under the zone
    // replaces it.
    zoneAt.y = world.GroundHeight(zoneAt.x, zoneAt.z);
    eng::SceneObject* zone = engine.CreateObject("Mission Zone", root);
    zone->transform().SetPositionAndRotation(zoneAt, facing);
    {
        eng::MeshBuilder pad;
        pad.color = Color(1.0f, 0.7f, 0.1f, 1.0f);
        pad.AddCylinderY({0.0f, 0.06f, 0.0f}, 7.0f, 0.05f, 32);
        auto glow = world::Material("Mission Pad", Color::White(), 0.6f);
        if (glow->HasProperty("_EmissionColor"))
            glow->SetColor("_EmissionColor", Color(0.6f, 0.4f, 0.05f, 1.0f));
        zone->AddComponent<eng::MeshRenderer>(pad.Build(), glow)->castShadows = false;
        auto* trigger = zone->AddComponent<eng::BoxCollider>();
        trigger->SetTrigger(true);
        trigger->SetCenter({0.0f, 1.5f, 0.0f});
        trigger->SetSize({13.0f, 3.0f, 13.0f});
    }
    eng::SceneObject* sign = engine.CreateObject("Mission Sign", root);
    // Eight units beyond the zone's centre, past the trigger's half depth of 6.5, so the post does
    // not stand inside the entry area.
    sign->transform().SetPosition(zoneAt + Vec3(0.0f, 0.0f, 0.0f) + facing * Vec3(0.0f, 0.0f, 8.0f));
    {
        eng::MeshBuilder b;
        b.color = Color(0.2f, 0.22f, 0.28f, 1.0f);
        b.AddBox({0.0f, 3.0f, 0.0f}, {0.3f, 6.0f, 0.3f});
        b.color = Color(1.0f, 0.7f, 0.1f, 1.0f);
        b.AddBox({0.0f, 6.6f, 0.0f}, {5.0f, 2.2f, 0.25f});
        b.color = Color(0.1f, 0.1f, 0.12f, 1.0f);
        // A chequered flag on the board.
        for (int x = 0; x < 4; ++x) {
            for (int y = 0; y < 2; ++y) {
                // Picks four of the eight cells: (0,0), (2,0), (1,1) and (3,1). The squares sit
                // just proud of the board, whose face is at 0.125, so the two surfaces do not
                // flicker.
                if ((x + y) % 2 == 0)
                    b.AddBox({-0.9f + 0.6f * x, 6.3f + 0.6f * y, 0.14f}, {0.6f, 0.6f, 0.02f});
            }
        }
        sign->AddComponent<eng::MeshRenderer>(b.Build(),
                                              world::Material("Mission Sign", Color::White(), 0.4f));
    }
    // Despite the field names, missionText takes the sign object and boxCollision the entry zone
    // object.
    manager->missionText = sign;
    manager->boxCollision = zone;
    // Fourteen units from the zone's centre is outside its trigger at any heading, since the
    // trigger's corners reach only about 9.2.
    manager->spawnArea = zoneAt + Vec3(-14.0f, 0.6f, 0.0f);

    eng::SceneObject* arrow = engine.CreateObject("Mission Arrow", root);
    {
        auto material = world::Material("Mission Arrow", Color(1.0f, 0.7f, 0.1f, 1.0f), 0.0f, "Unlit");
        arrow->AddComponent<eng::MeshRenderer>(ArrowMesh(), material)->castShadows = false;
        arrow->SetActive(false);
    }
    manager->arrow = arrow;

    // Sounds of the gates: a chime for each, a fanfare at the finish.
    eng::SceneObject* sounds = engine.CreateObject("Mission Sounds", root);
    // The sources hang under the missions root and not under a gate, so switching off a gate or a
    // whole mission leaves them active.
    eng::AudioSource* chime = Sound(*engine.CreateObject("Chime", sounds), "indicator tick", 0.9f);
    eng::AudioSource* fanfare = Sound(*engine.CreateObject("Fanfare", sounds), "blow off", 0.9f);

    // One width serves both the mesh and the triggers, so what the player sees is what counts. A
    // value of 40 in the file becomes 30.
    const float gateWidth = std::clamp(world::Num(j, "gateWidth", 16.0f), 6.0f, 30.0f);
    const eng::MeshPtr gate = GateMesh(gateWidth);
    const eng::MaterialPtr gateMaterial = GateMaterial();
    // Lets the loop reach the manager's separately named lists by mission index. The entries must
    // stay in numeric order, or gates end up in another mission's list.
    std::vector<eng::Ref<eng::SceneObject>>* lists[MissionManager::MISSION_COUNT] = {
        &manager->collision0, &manager->collision1, &manager->collision2,  &manager->collision3,
        &manager->collision4, &manager->collision5, &manager->collision6,  &manager->collision7,
        &manager->collision8, &manager->collision9, &manager->collision10, &manager->collision11};
    for (size_t k = 0; k < data.size(); ++k) {
        const MissionData& d = data[k];
        eng::SceneObject* start = engine.CreateObject("Start " + std::to_string(k + 1), root);
        // Raised 0.6 above the ground so that a car placed here does not start in the surface.
        start->transform().SetPositionAndRotation(
            {d.start.x, world.GroundHeight(d.start.x, d.start.y) + 0.6f, d.start.y},
            eng::QuatFromEuler({0.0f, d.start.z, 0.0f}));
        // positions, missions and lists[k] all use the same index, so each mission must add
        // exactly one entry to the first two.
        manager->positions.emplace_back(start);
        manager->missions.emplace_back(BuildMission(engine, *root, static_cast<int>(k), d, world, gateWidth,
                                                    gate, gateMaterial, *manager, *lists[k], chime, fanfare));
    }

    // The mission canvas ---------------------------------------------------------------------
    eng::SceneObject* canvas = MakeCanvas(engine, "Mission Canvas", 5, root);
    manager->canvas = canvas;
    std::vector<eng::Ref<eng::Text>> texts;
    // The call order fixes each text's index in texts, and the word order further down relies on
    // those indices. A new call in between shifts all later ones.
    auto label = [&](eng::Text* t) { texts.emplace_back(t); };

    // Under the money, left of the drift panel, and above the steering-angle button on the short
    // canvas of a wide phone.
    eng::SceneObject* clock =
        MakePanel(*canvas, "Mission Clock", {0, 1},
                  {ui::hud::EDGE, -ui::hud::TOP_ROW_Y - ui::hud::TOP_ROW_HEIGHT - 8.0f}, {380, 60});
    // Presses on the clock pass through to whatever lies beneath it.
    clock->GetComponent<eng::Panel>()->raycastTarget = false;
    eng::Text* time =
        MakeText(*clock, "Mission Time", "Time: 01:00", {0.5f, 0.5f}, {0, 0}, {360, 56}, 40, ACCENT);
    manager->timeText = time;
    manager->timePanel = clock;
    clock->SetActive(false);

    // The mission screens are pages like the settings: an opaque box over a dimmed, blocked HUD.
    // The selection box fits between the two banners its opening shows on the short canvas of a
    // wide phone (966 units).
    eng::SceneObject* box = nullptr;
    // MakeModal gives two objects: the returned panel is the one to show or hide, while box
    // receives the contents.
    eng::SceneObject* panel = MakeModal(*canvas, "Missions Panel", {1500, MISSIONS_BOX_HEIGHT}, box);
    label(MakeText(*box, "Missions Title", "MISSIONS", {0.5f, 1}, {0, -22}, {900, 70}, 52, ACCENT));
    label(MakeText(*box, "Missions Hint", "", {0.5f, 1}, {0, -92}, {1380, 50}, 28, DIM));
    eng::Image* selection = nullptr;
    {
        eng::SceneObject* frame = engine.CreateObject("Selected Mission", box);
        // Starts on the first tile's position. Being 330 by 156 behind a tile of 310 by 140, it
        // shows as a rim of 10 at the sides and 8 above and below.
        Place(*frame, {0.5f, 0.5f}, {-525, MISSION_ROW_Y}, {330, MISSION_TILE.y + 16.0f});
        selection = frame->AddComponent<eng::Image>();
        selection->color = ACCENT;
        selection->cornerRadius = 26.0f;
        selection->raycastTarget = false;
    }
    // Indexed by mission, unlike the manager's locks. Slot 0 stays empty because the first mission
    // has no lock.
    std::vector<eng::Ref<eng::SceneObject>> lockIcons(MissionManager::MISSION_COUNT);
    std::vector<eng::Text*> nameTexts;
    for (int i = 0; i < static_cast<int>(data.size()); ++i) {
        // Fills rows from left to right: i = 5 is column 1 of row 1, at x = -525 + 350 = -175 and
        // y = 168 - 152 = 16.
        const Vec2 at{-525.0f + 350.0f * static_cast<float>(i % 4),
                      MISSION_ROW_Y - MISSION_ROW_STEP * static_cast<float>(i / 4)};
        eng::Ref<eng::SceneObject> lockRef;
        eng::Button* b = MakeButton(*box, "Mission " + std::to_string(i + 1), std::to_string(i + 1),
                                    {0.5f, 0.5f}, at, MISSION_TILE, {}, 52);
        // Moves the number up from the middle to make room for the mission name at the tile's
        // lower edge.
        if (eng::Text* number = ButtonLabel(*b)) number->rectTransform()->anchoredPosition = {0, 22};
        nameTexts.push_back(MakeText(b->object(), "Name", data[static_cast<size_t>(i)].english, {0.5f, 0},
                                     {0, 14}, {300, 44}, 28, DIM));
        if (i > 0) {
            eng::SceneObject* lock = engine.CreateObject("Lock", &b->object());
            Place(*lock, {1, 1}, {-36, -36}, {52, 52});
            auto* icon = lock->AddComponent<eng::Image>();
            icon->shape = "lock";
            icon->color = RED;
            // Without this the icon would catch presses meant for the tile's button.
            icon->raycastTarget = false;
            lockIcons[static_cast<size_t>(i)] = lock;
            // This list has no slot for the first mission, so entry 0 is the lock of mission 2.
            manager->locks.emplace_back(lock);
        }
        const eng::Ref<eng::SceneObject> lock = lockIcons[static_cast<size_t>(i)];
        eng::RectTransform* frame = selection->rectTransform();
        // The lock is looked at when the tile is pressed, not when it is built, so hiding the icon
        // is enough to make the mission selectable. The first tile's empty reference counts as
        // unlocked.
        b->onClick.AddListener([m, i, lock, frame = eng::Ref<eng::RectTransform>(frame), at] {
            // A locked mission cannot be chosen.
            if (lock && lock.Get()->IsActiveSelf()) return;
            if (MissionManager* mm = m.Get()) mm->SelectMission(i);
            if (eng::RectTransform* f = frame.Get()) f->anchoredPosition = at;
        });
    }
    // As the first sibling the frame is drawn beneath the tiles; on top, its solid colour would
    // cover the selected one.
    selection->object().transform().SetAsFirstSibling();
    const eng::Ref<eng::SceneObject> panelRef(panel), zoneRef(zone);
    label(PanelText(*box, "Start Mission", "START", {-220, MISSION_BUTTONS_Y}, [m, panelRef] {
        MissionManager* mm = m.Get();
        if (!mm) return;
        if (panelRef) panelRef.Get()->SetActive(false);
        mm->StartMission();
    }));
    // Unlike START, this closes the page even when the manager is gone, so the player is not left
    // behind it.
    label(PanelText(*box, "Leave Missions", "EXIT", {220, MISSION_BUTTONS_Y}, [m, panelRef] {
        if (panelRef) panelRef.Get()->SetActive(false);
        if (MissionManager* mm = m.Get()) mm->LeaveBoxCollision();
    }));
    panel->SetActive(false);
    manager->levelsUI = panel;
    auto* entry = zone->AddComponent<game::EnterMissions>();
    entry->levelsUI = panel;
    entry->missionManager = manager;

    // After a mission the entry zone opens again, so the next one can be chosen.
    auto close = [m, zoneRef] {
        // Shared by CONTINUE and CLOSE, so CompleteMission also runs when a failed mission is
        // closed.
        if (MissionManager* mm = m.Get()) mm->CompleteMission();
        if (zoneRef) zoneRef.Get()->SetActive(true);
    };
    eng::SceneObject* successBox = nullptr;
    eng::SceneObject* success = MakeModal(*canvas, "Mission Complete", {900, 420}, successBox);
    label(MakeText(*successBox, "Complete Title", "MISSION COMPLETE", {0.5f, 1}, {0, -70}, {860, 90}, 60,
                   GREEN));
    label(PanelText(*successBox, "Success Continue", "CONTINUE", {0, -120}, close));
    eng::SceneObject* failureBox = nullptr;
    eng::SceneObject* failure = MakeModal(*canvas, "Mission Failed", {900, 420}, failureBox);
    label(MakeText(*failureBox, "Failed Title", "MISSION FAILED", {0.5f, 1}, {0, -70}, {860, 90}, 60, RED));
    // StartMission takes no index, so a retry relies on the choice last made through
    // SelectMission.
    label(PanelText(*failureBox, "Failure Retry", "TRY AGAIN", {-220, -120}, [m] {
        if (MissionManager* mm = m.Get()) mm->StartMission();
    }));
    label(PanelText(*failureBox, "Failure Close", "CLOSE", {220, -120}, close));
    // The panels' messages sit between title and buttons.
    eng::Text* hint = texts[1].Get();
    eng::Text* timeUp =
        MakeText(*failureBox, "Failed Message", "", {0.5f, 0.5f}, {0, 30}, {860, 60}, 36, WHITE);
    eng::Text* unlocked =
        MakeText(*successBox, "Complete Message", "", {0.5f, 0.5f}, {0, 30}, {860, 60}, 36, WHITE);
    // Success is entry 0 and failure entry 1.
    manager->results = {success, failure};
    manager->objectsOnDuty = {panel, success, failure};

    // The texts in the order of the word lists: the panel words, then the mission names.
    std::vector<eng::Ref<eng::Text>> ordered = {texts[0],
                                                texts[2],
                                                texts[3],
                                                texts[4],
                                                texts[5],
                                                texts[6],
                                                texts[7],
                                                texts[8],
                                                eng::Ref<eng::Text>(hint),
                                                eng::Ref<eng::Text>(timeUp),
                                                eng::Ref<eng::Text>(unlocked)};
    std::vector<std::string> en = english, tr = turkish;
    // Cuts or pads each list to the 11 panel texts before names are added. Thirteen words would
    // otherwise push every mission name two places off its text; missing words become empty
    // strings.
    en.resize(ordered.size());
    tr.resize(ordered.size());
    // Name i lands at index 11 + i in all three lists, so the third mission is at 13.
    for (size_t i = 0; i < nameTexts.size(); ++i) {
        ordered.emplace_back(nameTexts[i]);
        en.push_back(data[i].english);
        tr.push_back(data[i].turkish);
    }
    // The three lists are parallel and equally long: entry i of either language belongs to text i.
    manager->languageText = ordered;
    manager->languageEnglish = en;
    manager->languageTurkish = tr;
}

}  // namespace content
