/*
 * Handles the trigger volumes of the missions. A checkpoint hit by the player's car moves the
 * manager's checkpoint index on and adds time; at a finish it also raises the stored progress and
 * ends the race. The entry zone swaps itself for the selection panel.
 */
#include "game/missions/CollisionDetection.h"

#include <charconv>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/store/Store.h"
#include "game/missions/MissionManager.h"

namespace game {

bool IsPlayerCarPart(const std::string& name) {
    return name == "Collision Box" || name == "Collision Mesh";
}

bool CheckpointIndexFromName(const std::string& name, int& index) {
    const size_t first = name.find_first_of("0123456789");
    if (first == std::string::npos) return false;
    // Only the first run of digits counts: "Gate12b4" gives 12.
    const size_t end = name.find_first_not_of("0123456789", first);
    const char* begin = name.data() + first;
    const char* stop = name.data() + (end == std::string::npos ? name.size() : end);
    int value = 0;
    const auto [ptr, error] = std::from_chars(begin, stop, value);
    // Digits too many for an int count as no digits at all.
    if (error != std::errc() || ptr != stop) return false;
    index = value;
    return true;
}

void CollisionDetection::OnStart() {
    int index = 0;
    if (CheckpointIndexFromName(object().name, index)) {
        // A checkpoint named with 3 stores 4, the index the manager waits for once this one is
        // passed.
        points = index + 1;
    } else {
        eng::Log::Warning("Object name does not contain a valid number.");
        points = 1;
    }
}

void CollisionDetection::OnTriggerEnter(eng::Collider& other) {
    if (!IsPlayerCarPart(other.object().name)) return;
    MissionManager* m = missionManager.Get();
    // Only the one checkpoint the running mission waits for counts, so the several colliders
    // of one car, or a checkpoint of another mission, cannot count twice.
    if (!m || m->CurrentCheckpoint() != &object()) return;
    // From here CurrentCheckpoint names another object, or null past the end, so the car's next
    // collider is turned away above.
    m->checkpoint = points;
    m->timeRemaining += MissionManager::CHECKPOINT_SECONDS;
    if (!audioSources.empty() && audioSources[0]) audioSources[0].Get()->Play();
    if (!missionCompleted) return;
    if (engine().hasStore()) {
        eng::Store& store = engine().store();
        // Replaying an early mission must not lower the progress, so a smaller value is not
        // written.
        if (store.GetInt(m->lockKey, 0) < value) store.SetInt(m->lockKey, value);
    }
    if (audioSources.size() > 1 && audioSources[1]) audioSources[1].Get()->Play();
    m->missionCompleted = true;
    m->CompleteInMission();
}

void EnterMissions::OnTriggerEnter(eng::Collider& other) {
    // The active test stops a second car collider from opening the panel again after the first has
    // switched the zone off.
    if (!IsPlayerCarPart(other.object().name) || !object().IsActiveInTree()) return;
    if (eng::SceneObject* panel = levelsUI.Get()) panel->SetActive(true);
    object().SetActive(false);
}

}  // namespace game
