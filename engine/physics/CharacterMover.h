#pragma once
#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace eng {

class RigidBody;
class SceneObject;
struct MoverState;

// What the last Move touched; combine with |.
enum class CollisionFlags : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasFlag(CollisionFlags set, CollisionFlags flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

// One collider touched during a Move.
struct MoverHit {
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;  // null for static geometry
    SceneObject* object = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Vec3 moveDirection{0.0f};  // unit direction of the part of the move that hit
    float moveLength = 0.0f;   // m, length of the requested move
};

// A walking figure's capsule, moved by displacements and swept through the world: it slides
// along walls, climbs steps up to stepOffset, does not walk up slopes steeper than slopeLimit,
// and follows the ground down steps while grounded. It is not pushed by bodies; it enters
// triggers and is hit by rays. The capsule stands on the y axis of the object: its bottom is at
// the object's position + center - (0, height / 2, 0). height, radius and center may change at
// any time; the next Move uses them. Disabled, it leaves the world; setting the transform while
// disabled teleports it. The mover is itself the collider that rays, triggers and
// contacts report.
class CharacterMover : public Collider {
  public:
    CharacterMover();
    ~CharacterMover() override;

    float height = 2.0f;           // m, end to end including the caps; at least 2 * radius is used
    float radius = 0.5f;           // m, > 0
    Vec3 center{0.0f};             // capsule centre in the object's frame (unscaled), m
    float slopeLimit = 45.0f;      // degrees; steeper ground is treated as a wall
    float stepOffset = 0.3f;       // m; ledges up to this height are climbed
    float skinWidth = 0.02f;       // m kept between the capsule and what it touches
    float minMoveDistance = 0.0f;  // moves shorter than this (m) are ignored
    // Called for every collider touched during a Move, after the move.
    std::function<void(const MoverHit&)> onHit;

    // Moves by the world displacement (m) and returns what was touched.
    CollisionFlags Move(const Vec3& displacement);
    // Moves at speed (m/s, horizontal part only) for this frame's time with gravity applied.
    bool SimpleMove(const Vec3& speed);

    CollisionFlags collisionFlags() const;
    bool isGrounded() const;
    // Velocity of the last Move, m/s (actual displacement over the frame time).
    Vec3 velocity() const;
    // Physics layer internals.
    MoverState& state() const { return *state_; }
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::unique_ptr<MoverState> state_;
};

}  // namespace eng
