#pragma once
#include "engine/core/Math.h"

namespace eng {
class SceneObject;
}

namespace content {

// The physics half of the world builder, kept in its own file because the physics and the
// render headers both declare an axis-aligned box type.
void AddWorldBoxCollider(eng::SceneObject& object, const eng::Vec3& size,
                         const eng::Vec3& center = eng::Vec3(0.0f));
// A light loose object the cars can knock over (cones), mass in kg.
void AddLooseBody(eng::SceneObject& object, float mass);

}  // namespace content
