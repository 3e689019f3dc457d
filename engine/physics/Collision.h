#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Collider;
class RigidBody;
class SceneObject;

// One point of a contact between two colliders, as seen by the receiver of the event.
struct ContactPoint {
    Vec3 point{0.0f};               // world position, midway between the two surfaces
    Vec3 normal{0.0f, 1.0f, 0.0f};  // unit, points from the other collider toward this one
    float separation = 0.0f;        // metres; negative while the two shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// A "started touching" event, handed to Component::OnCollision of the objects on both sides.
// The pointers are valid for the duration of the call only.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    RigidBody* rigidbody = nullptr;  // the other collider's body; null for static geometry
    SceneObject* object = nullptr;   // the other collider's object
    // Velocity of this side minus that of the other at the first contact point, m/s, taken
    // before the solver resolved the contact (the approach velocity of the impact).
    Vec3 relativeVelocity{0.0f};
    std::vector<ContactPoint> contacts;
};

}  // namespace eng
