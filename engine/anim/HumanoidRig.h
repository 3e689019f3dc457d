#pragma once
#include <array>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {

class SceneObject;
class Transform;

// The bones of a two-legged figure the animation system knows by role.
enum class HumanBone {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftEye,
    RightEye,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    Count
};

// Object name each role is looked up by ("Hips", "LeftUpperArm", ...).
const char* HumanBoneName(HumanBone bone);

// Which object below a figure plays which role. Bones are built with their forward (z) axis
// along the way the figure faces at rest, so look-at turns them by their z axis. Roles left
// empty are looked up by name below the object when the rig starts, or on Map().
class HumanoidRig : public Component {
  public:
    std::array<Ref<SceneObject>, static_cast<size_t>(HumanBone::Count)> bones;

    // Fills every empty role from the objects named after it; returns how many roles are set.
    int Map();
    // The bone's transform, or nullptr when the figure has none.
    Transform* Bone(HumanBone bone) const;
    // A figure the look-at and hand solvers can use: head, spine and both arms.
    bool isValid() const;

    void OnCreate() override { Map(); }
};

}  // namespace eng
