#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace eng {
class Animator;
class MeshRenderer;
class SceneObject;
}  // namespace eng

namespace game {

class MainManager;
class VehicleController;

// The driver figure in the seat. Shown only while the "Interactions" setting is on; wears
// material 1 and glasses 1 for the interior camera and material 0 and glasses 0 otherwise;
// keeps both hands on their targets on the steering wheel and looks at a point ahead that
// slides sideways with the steering.
class CharacterIKController : public eng::Component {
  public:
    std::vector<eng::MaterialPtr> materials;  // 0 outside views, 1 interior camera
    // 0 left-hand target, 1 right-hand target, 2 look-at target (its local x follows the steering).
    std::vector<eng::Ref<eng::SceneObject>> IKLooking;
    std::vector<eng::Ref<eng::SceneObject>> glasses;  // 0 outside views, 1 interior camera
    eng::Ref<eng::Animator> animator;
    eng::Ref<eng::MeshRenderer> skinMesh;
    eng::Ref<eng::SceneObject> bonnets;  // re-parented to the car at the start
    eng::Ref<eng::SceneObject> headBone, spineBone;
    bool isActive = false;
    bool isInteraction = false;
    eng::Ref<MainManager> mainManager;
    eng::Ref<VehicleController> vehicle;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    // The animation system's request for this frame's goals.
    void OnAnimatorIK(int layer);

  private:
    void FindLinks();
};

}  // namespace game
