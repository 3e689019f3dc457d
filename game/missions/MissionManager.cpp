/*
 * Runs the timed races as a small state machine over inMission, missionCompleted, checkpoint and
 * timeRemaining. SelectMission stores a choice and StartMission arms it; then OnFrame counts down,
 * updates the result panels and marks the next checkpoint. The checkpoints' own triggers advance
 * the index and call CompleteInMission at the finish, while CompleteMission closes everything
 * down. OnLateFrame asks for banners when the mission panels open or close.
 */
#include "game/missions/MissionManager.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Telemetry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Text.h"
#include "game/ads/AdManager.h"
#include "game/driving/MainManager.h"

namespace game {

namespace {

const eng::Color PASSABLE{0.99f, 0.93f, 0.17f, 0.5f};  // yellow: the one checkpoint to drive through
const eng::Color WAITING{1.0f, 0.0f, 0.0f, 0.5f};      // red: hidden, or the preview of the next one

// Renderers are taken from the whole subtree but colliders only from the checkpoint object itself.
// Visibility and passability are separate so that the preview can be seen without being triggered.
void SetCheckpoint(eng::SceneObject& checkpoint, bool shown, bool passable, const eng::Color& tint) {
    for (eng::MeshRenderer* r : checkpoint.GetComponentsInChildren<eng::MeshRenderer>(true)) {
        r->SetEnabled(shown);
        for (eng::Material* m : r->materials()) m->SetColor("_TintColor", tint);
    }
    for (eng::Collider* c : checkpoint.GetComponents<eng::Collider>()) c->SetEnabled(passable);
}

void SetShown(const eng::Ref<eng::SceneObject>& o, bool shown) {
    if (eng::SceneObject* p = o.Get()) p->SetActive(shown);
}

}  // namespace

// Links that are already set are kept, so this can run again. OnFrame repeats it while the centre,
// the player or the main manager is missing.
void MissionManager::FindLinks() {
    eng::Engine& e = engine();
    if (!player) player = e.FindByTag("Player");
    if (!center) center = e.FindByTag("CenterofMass");
    if (!mainManager) {
        if (eng::SceneObject* o = e.FindByTag("Manager")) mainManager = o->GetComponent<MainManager>();
    }
    if (!adManager) adManager = e.FindByTag("AdManager");
    HookAds();
}

void MissionManager::HookAds() {
    eng::SceneObject* o = adManager.Get();
    AdManager* ads = o ? o->GetComponent<AdManager>() : nullptr;
    if (!ads || hookedAds_.Get() == ads) return;
    // The fuel break holds back while a mission screen is up. The ad manager outlives this
    // scene, so the hook holds a weak reference and reads false once the scene is gone.
    eng::Ref<MissionManager> self(this);
    ads->missionOnDuty = [self] {
        const MissionManager* m = self.Get();
        return m && m->OnDuty();
    };
    hookedAds_ = ads;
}

void MissionManager::OnCreate() {
    if (engine().hasStore()) language = engine().store().GetInt("Language") != 0 ? "Turkish" : "English";
    FindLinks();
    eng::Ref<MissionManager> self(this);
    // The provider holds a weak reference too, and adds nothing to the line if the manager is
    // gone.
    telemetryId_ = engine().Module<eng::Telemetry>().AddProvider([self](nlohmann::json& line) {
        const MissionManager* m = self.Get();
        if (!m) return;
        line["mission"] = m->inMission ? m->currentMission : -1;
        line["missionTimeRemaining"] = m->timeRemaining;
        line["missionCheckpoint"] = m->checkpoint;
        line["missionCompleted"] = m->inMission && m->missionCompleted;
        line["missionProgress"] = m->lockValue;
    });
}

void MissionManager::OnDestroy() {
    // The callback is cleared on the ad manager that was hooked, which need not be the one
    // adManager points to now.
    if (AdManager* ads = hookedAds_.Get()) ads->missionOnDuty = nullptr;
    if (auto* telemetry = engine().FindModule<eng::Telemetry>()) telemetry->RemoveProvider(telemetryId_);
}

void MissionManager::OnStart() {
    // The lists are copied here in mission order so that currentMission can index them. A later
    // change to collision0 to collision11 does not reach collisions.
    collisions = {collision0, collision1, collision2, collision3, collision4,  collision5,
                  collision6, collision7, collision8, collision9, collision10, collision11};
    const auto& words = language == "Turkish" ? languageTurkish : languageEnglish;
    for (size_t i = 0; i < languageText.size() && i < words.size(); ++i) {
        if (eng::Text* t = languageText[i].Get()) t->text = words[i];
    }
}

// Any active mission screen counts. AreObjectsActive looks at the selection panel and the result
// panels instead, and drives the banners.
bool MissionManager::OnDuty() const {
    for (const auto& o : objectsOnDuty) {
        if (o && o.Get()->IsActiveInTree()) return true;
    }
    return false;
}

bool MissionManager::AreObjectsActive() const {
    if (levelsUI && levelsUI.Get()->IsActiveInTree()) return true;
    for (const auto& r : results) {
        if (r && r.Get()->IsActiveInTree()) return true;
    }
    return false;
}

// Null means no checkpoint may count: no race, a race already won, or an index out of range. With
// 8 checkpoints, index 7 is the last and 8 gives null.
eng::SceneObject* MissionManager::CurrentCheckpoint() const {
    if (!inMission || missionCompleted || currentMission < 0 ||
        currentMission >= static_cast<int>(collisions.size()))
        return nullptr;
    const auto& c = collisions[static_cast<size_t>(currentMission)];
    if (checkpoint < 0 || checkpoint >= static_cast<int>(c.size())) return nullptr;
    return c[static_cast<size_t>(checkpoint)].Get();
}

void MissionManager::OnFrame() {
    // Nothing below runs until all three links exist; Timer relies on this when it uses
    // mainManager unchecked.
    if (!center || !player || !mainManager) {
        FindLinks();
        return;
    }
    if (inMission || OnDuty()) {
        if (inMission && arrow) {
            const eng::Vec3 at = center.Get()->transform().position() + eng::Vec3(0.0f, ARROW_HEIGHT, 0.0f);
            if (arrow.Get()->transform().position() != at) arrow.Get()->transform().SetPosition(at);
        }
        // With lockValue 3, icons 0 to 2 are hidden and the rest shown. The value is read from the
        // store after this loop, so new progress reaches the icons on the next pass.
        for (size_t i = 0; i < locks.size(); ++i) SetShown(locks[i], static_cast<int>(i) >= lockValue);
        lockValue = engine().hasStore() ? engine().store().GetInt(lockKey, 0) : 0;
        if (inMission) {
            Timer();
            Results();
            // The state is tested again because Results clears inMission when the time has run
            // out.
            if (inMission && !missionCompleted && timeRemaining > 0.0f) ShowCheckpoints();
        }
    }
    if (eng::SceneObject* sign = missionText.Get()) {
        // Only the yaw is set, so the sign stays upright. A player straight along +z gives 0
        // degrees, along +x 90.
        const eng::Vec3 d = player.Get()->transform().position() - sign->transform().position();
        sign->transform().SetRotation(
            eng::QuatFromEuler({0.0f, std::atan2(d.x, d.z) * eng::math::RAD2DEG, 0.0f}));
    }
}

void MissionManager::Timer() {
    if (!inMission || missionCompleted) return;
    const MainManager* m = mainManager.Get();
    eng::Text* text = timeText.Get();
    // The clock stands still and is hidden while isHuman or pause is set, and goes on from the
    // same value afterwards.
    if (m->isHuman || m->pause) {
        ShowCountdown(false);
        return;
    }
    ShowCountdown(true);
    // Clamping at zero keeps the text from going negative and gives Results its end condition.
    // 64.9 s left is cut to 64 and shown as 01:04.
    timeRemaining = std::max(0.0f, timeRemaining - engine().time.frameTime);
    const int n = static_cast<int>(timeRemaining);
    if (text) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s: %02d:%02d", language == "Turkish" ? "Süre" : "Time", n / 60,
                      n % 60);
        text->text = buffer;
    }
}

// After a win inMission stays true, so this keeps the success panel up until CompleteMission; the
// refilled clock keeps the failure panel hidden. After a loss inMission is cleared, this stops
// being called, and the failure panel stays as it was set.
void MissionManager::Results() {
    if (!results.empty()) SetShown(results[0], missionCompleted);
    if (results.size() > 1) SetShown(results[1], timeRemaining <= 0.0f);
    if (timeRemaining <= 0.0f) inMission = false;
}

void MissionManager::ShowCheckpoints() {
    if (currentMission < 0 || currentMission >= MISSION_COUNT ||
        currentMission >= static_cast<int>(collisions.size()))
        return;
    const auto& c = collisions[static_cast<size_t>(currentMission)];
    // All are hidden first, then one or two are switched back on, so a checkpoint just passed
    // needs no cleanup. With checkpoint 2, entry 2 turns yellow and passable and entry 3 red and
    // only visible.
    for (const auto& o : c) {
        if (eng::SceneObject* p = o.Get()) SetCheckpoint(*p, false, false, WAITING);
    }
    if (checkpoint < 0 || checkpoint >= static_cast<int>(c.size())) return;
    eng::SceneObject* next = c[static_cast<size_t>(checkpoint)].Get();
    if (!next) return;
    SetCheckpoint(*next, true, true, PASSABLE);
    if (checkpoint + 1 < static_cast<int>(c.size())) {
        if (eng::SceneObject* preview = c[static_cast<size_t>(checkpoint + 1)].Get())
            SetCheckpoint(*preview, true, false, WAITING);
    }
    if (eng::SceneObject* a = arrow.Get()) a->transform().LookAt(next->transform().position());
}

void MissionManager::OnLateFrame() {
    const bool shown = AreObjectsActive();
    // Only a change gets past here, so a panel that stays open makes one request, not one each
    // frame.
    if (shown == lastActiveState) return;
    Banners(shown);
    lastActiveState = shown;
}

void MissionManager::Banners(bool show) {
    // Counted before the early return, so requests are recorded even when there is no ad manager.
    ++bannerRequests_;
    // Without the ad manager there are no banners to show or hide.
    MainManager* m = mainManager.Get();
    if (!adManager || !m) return;
    m->DisplayBanner(show ? "Banner Top Show" : "Banner Top Hide");
    m->DisplayBanner(show ? "Banner Bottom Show" : "Banner Bottom Hide");
}

void MissionManager::ShowCountdown(bool shown) {
    if (eng::Text* t = timeText.Get()) t->object().SetActive(shown);
    SetShown(timePanel, shown);
}

// The index is stored unchecked; StartMission tests its range.
void MissionManager::SelectMission(int missionIndex) {
    currentMission = missionIndex;
}

void MissionManager::PutCar(const eng::Vec3& position, const eng::Quat& rotation) {
    eng::SceneObject* car = player.Get();
    if (!car) return;
    // Both velocities are cleared so that the car does not carry its old motion into the new
    // place.
    if (auto* body = car->GetComponent<eng::RigidBody>()) {
        body->SetVelocity(eng::Vec3(0.0f));
        body->SetAngularVelocity(eng::Vec3(0.0f));
    }
    car->transform().SetPositionAndRotation(position, rotation);
}

void MissionManager::DeactivateCurrentMission() {
    if (currentMission >= 0 && currentMission < static_cast<int>(missions.size()))
        SetShown(missions[static_cast<size_t>(currentMission)], false);
}

void MissionManager::StartMission() {
    // A mission needs both a start point and a root: 12 positions and 10 roots allow 0 to 9. A
    // refused start only logs and leaves the state as it was.
    const int count =
        std::min({static_cast<int>(positions.size()), static_cast<int>(missions.size()), MISSION_COUNT});
    if (currentMission < 0 || currentMission >= count || !positions[static_cast<size_t>(currentMission)]) {
        eng::Log::Warning("StartMission: no mission " + std::to_string(currentMission) + "; nothing started");
        return;
    }
    checkpoint = 0;
    timeRemaining = START_SECONDS;
    inMission = true;
    missionCompleted = false;
    SetShown(arrow, true);
    ShowCountdown(true);
    const eng::Transform& start = positions[static_cast<size_t>(currentMission)].Get()->transform();
    // Only the heading of the start point is used, so a tilted marker still sets the car down
    // level.
    PutCar(start.position(), eng::QuatFromEuler({0.0f, start.eulerDegrees().y, 0.0f}));
    for (size_t i = 0; i < missions.size(); ++i) SetShown(missions[i], static_cast<int>(i) == currentMission);
}

void MissionManager::CompleteMission() {
    checkpoint = 0;
    timeRemaining = START_SECONDS;
    inMission = false;
    // With inMission false, Results no longer runs and the panels hidden below stay hidden.
    // StartMission clears this flag.
    missionCompleted = true;
    SetShown(arrow, false);
    ShowCountdown(false);
    for (const auto& r : results) SetShown(r, false);
    DeactivateCurrentMission();
}

// Called at the finish while the race is still flagged as running. Unlike CompleteMission it
// leaves inMission and the panels alone, so Results can show the success panel. Refilling the
// clock keeps that win from also reading as a timeout.
void MissionManager::CompleteInMission() {
    checkpoint = 0;
    timeRemaining = START_SECONDS;
    SetShown(arrow, false);
    ShowCountdown(false);
    DeactivateCurrentMission();
}

void MissionManager::LeaveBoxCollision() {
    // The car is moved away before the entry zone comes back on, since the zone reacts to a car
    // part entering it and would open the panel again.
    PutCar(spawnArea, eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    SetShown(boxCollision, true);
}

}  // namespace game
