#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class SceneObject;
}

namespace game {

// Chooses the walker the player controls on foot: the first-person or the third-person one
// (key R swaps them), or one of the further walkers (key V steps through them and back), and
// brings the walker back to the respawn point when it falls out of the world.
class CharacterManager : public eng::Component {
  public:
    bool firstPersonMode = false;
    eng::Ref<eng::SceneObject> selectedCharacter;  // the moving root of the walker in use
    eng::Ref<eng::SceneObject> firstPersonController, thirdPersonController;
    eng::Ref<eng::SceneObject> firstPersonReference, thirdPersonReference;
    float fallThreshold = -10.0f;                // m; below it the walker is respawned
    eng::Ref<eng::SceneObject> respawnPosition;  // its first child is the respawn point
    // Walkers beyond the two above, each its own moving root; -1 while none is in use.
    std::vector<eng::Ref<eng::SceneObject>> otherWalkers;
    int otherWalker = -1;
    // The third-person camera; it follows whichever walker is not seen in first person.
    eng::Ref<eng::SceneObject> walkerCamera;

    // Swaps between the first-person and the third-person walker.
    void SwitchCharacter();
    // Steps to the next further walker; after the last, back to the walker of the current mode.
    void CycleWalker();
    // Brings the walker in use back to the respawn point when it is below fallThreshold.
    void FallCheck();

    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

  private:
    void Select(eng::SceneObject* next);
    int telemetryId_ = 0;
};

}  // namespace game
