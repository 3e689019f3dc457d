#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class AudioSource;
}

namespace game {

class MissionManager;

// The index of a checkpoint from its name: the first run of decimal digits. False when there
// is none or it does not fit an int.
bool CheckpointIndexFromName(const std::string& name, int& index);

// One checkpoint of a mission: reports the player's car passing through it to the manager.
class CollisionDetection : public eng::Component {
  public:
    std::vector<eng::Ref<eng::AudioSource>> audioSources;  // [0] chime, [1] completion sound
    int value = 0;                                         // progress this finish unlocks
    eng::Ref<MissionManager> missionManager;
    bool missionCompleted = false;  // this is its mission's finish
    int points = 1;                 // index of the checkpoint after this one

    void OnStart() override;
    void OnTriggerEnter(eng::Collider& other) override;
};

// The mission entry zone: opens the selection panel when the player's car drives in, and
// switches itself off until the panel's exit switches it on again.
class EnterMissions : public eng::Component {
  public:
    eng::Ref<eng::SceneObject> levelsUI;
    eng::Ref<MissionManager> missionManager;

    void OnTriggerEnter(eng::Collider& other) override;
};

// The player's car is known by the names of its collision parts.
bool IsPlayerCarPart(const std::string& objectName);

}  // namespace game
