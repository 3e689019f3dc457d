/*
 * Samples the cars of both lists once a frame, keeps running extremes in public fields, and hands
 * some of them to telemetry through a callback registered at creation and withdrawn at
 * destruction. A clock that runs only while the player's car exists decides both when the path
 * cars are set moving and when the police distance starts to count toward its maximum.
 */
#include "game/traffic/TrafficMonitor.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/host/Telemetry.h"
#include "game/driving/MainManager.h"
#include "game/traffic/ArtificialVehicleController.h"

namespace game {

int TrafficMonitor::ComputerCars() const {
    int n = 0;
    for (const auto& c : pathCars) n += c ? 1 : 0;
    for (const auto& c : ambientCars) n += c ? 1 : 0;
    return n;
}

void TrafficMonitor::OnCreate() {
    eng::Ref<TrafficMonitor> self(this);
    telemetryId_ = engine().Module<eng::Telemetry>().AddProvider([self](nlohmann::json& line) {
        // The callback holds a reference it can test, so once the monitor is gone it adds nothing
        // to the line.
        const TrafficMonitor* m = self.Get();
        if (!m) return;
        line["computerCars"] = m->ComputerCars();
        line["trafficStuckLongest"] = m->longestStuck;
        line["trafficLowest"] = m->lowestHeight < 1e8f ? m->lowestHeight : 0.0f;
        line["trafficNonFinite"] = m->nonFinite;
        line["policeDistance"] = m->policeDistance;
    });
}

void TrafficMonitor::OnDestroy() {
    if (auto* telemetry = engine().FindModule<eng::Telemetry>()) telemetry->RemoveProvider(telemetryId_);
}

void TrafficMonitor::OnFrame() {
    const float dt = engine().time.frameTime;
    // Timers go by index in pathCars, so removing or reordering cars would hand one car's time to
    // another.
    stuck_.resize(pathCars.size(), 0.0f);
    bool bad = false;
    auto watch = [&](const eng::Vec3& p) {
        // One flag per frame, so several broken positions still count once, and none of them
        // reaches the minimum.
        if (!eng::IsFinite(p)) {
            bad = true;
            return;
        }
        lowestHeight = std::min(lowestHeight, p.y);
    };
    MainManager* manager = mainManager.Get();
    eng::SceneObject* player = manager ? manager->spawnedVehicle.Get() : nullptr;
    if (player) watched_ += dt;
    // Happens once; a car added to pathCars afterwards is not set moving here.
    if (!released_ && player && watched_ >= headStart) {
        released_ = true;
        for (const auto& c : pathCars) {
            if (ArtificialVehicleController* car = c.Get()) car->isMoving = true;
        }
    }
    float police = 0.0f;
    for (size_t i = 0; i < pathCars.size(); ++i) {
        const ArtificialVehicleController* c = pathCars[i].Get();
        if (!c) continue;
        const eng::Vec3 p = c->transform().position();
        watch(p);
        // Only wanting to drive and not getting anywhere counts; waiting beside the target does not.
        stuck_[i] = c->vertical != 0.0f && c->speedMph < ArtificialVehicleController::SLOW_SPEED
                        ? stuck_[i] + dt
                        : 0.0f;
        longestStuck = std::max(longestStuck, stuck_[i]);
        if (c->isPolice && player) police = std::max(police, glm::length(p - player->transform().position()));
    }
    for (const auto& a : ambientCars) {
        if (const eng::SceneObject* o = a.Get()) watch(o->transform().position());
    }
    if (bad) ++nonFinite;
    policeDistance = police;
    // With a headStart of 5 s, distances count only after 25 s.
    if (watched_ > headStart + WARM_UP) policeDistanceMax = std::max(policeDistanceMax, police);
}

}  // namespace game
