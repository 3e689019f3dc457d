/*
 * Ties each bone role to a scene object and hands out its transform. The enum value is the shared
 * index into the name table and the bones array; Map fills that array by name and Bone reads it,
 * giving nullptr for a role that is not set.
 */
#include "engine/anim/HumanoidRig.h"

#include "engine/anim/Pose.h"
#include "engine/core/SceneObject.h"

namespace eng {

namespace {
constexpr const char* NAMES[] = {
    "Hips",          "Spine",         "Chest",         "Neck",         "Head",
    "LeftEye",       "RightEye",      "LeftUpperArm",  "LeftLowerArm", "LeftHand",
    "RightUpperArm", "RightLowerArm", "RightHand",     "LeftUpperLeg", "LeftLowerLeg",
    "LeftFoot",      "RightUpperLeg", "RightLowerLeg", "RightFoot",
};
// Catches a missing or extra name but not a wrong order: the names must follow the enum.
static_assert(std::size(NAMES) == static_cast<size_t>(HumanBone::Count));
}  // namespace

const char* HumanBoneName(HumanBone bone) {
    const auto i = static_cast<size_t>(bone);
    return i < std::size(NAMES) ? NAMES[i] : "";
}

int HumanoidRig::Map() {
    int set = 0;
    for (size_t i = 0; i < bones.size(); ++i) {
        // A role that already resolves to an object is kept, so bones set by hand win over the
        // name search.
        if (!bones[i].Get()) bones[i] = FindDescendant(object(), NAMES[i]);
        if (bones[i].Get()) ++set;
    }
    return set;
}

Transform* HumanoidRig::Bone(HumanBone bone) const {
    const auto i = static_cast<size_t>(bone);
    if (i >= bones.size()) return nullptr;
    SceneObject* o = bones[i].Get();
    return o ? &o->transform() : nullptr;
}

bool HumanoidRig::isValid() const {
    for (HumanBone b :
         {HumanBone::Spine, HumanBone::Head, HumanBone::LeftUpperArm, HumanBone::LeftLowerArm,
          HumanBone::LeftHand, HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand}) {
        if (!Bone(b)) return false;
    }
    return true;
}

}  // namespace eng
