/*
 * Attaches a box collider or a rigid body to a scene object and sets it up; a loose body gets no
 * shape here, so that takes a separate call.
 */
#include "content/DrivingWorldPhysics.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace content {

void AddWorldBoxCollider(eng::SceneObject& object, const eng::Vec3& size, const eng::Vec3& center) {
    auto* box = object.AddComponent<eng::BoxCollider>();
    box->SetSize(size);
    box->SetCenter(center);
}

void AddLooseBody(eng::SceneObject& object, float mass) {
    auto* body = object.AddComponent<eng::RigidBody>();
    body->SetMass(mass);
}

}  // namespace content
