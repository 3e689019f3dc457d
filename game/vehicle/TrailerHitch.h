#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace game {

class TrailerTruck;

// The truck's end of a trailer coupling. Couple() brings the trailer template out behind the
// truck, lines its hitch eye up with the ball and joins the two bodies with the trailer's hitch
// joint; from then on the trailer is the TrailerTruck's to drive. When the truck is moved
// outright (righted by the reset key, brought back after a fall) the eye ends up far from the
// ball, and the trailer is put back behind the truck rather than yanked across by the joint.
// The trailer goes when the truck goes.
class TrailerHitch : public eng::Component {
  public:
    std::string trailerTemplate;     // object template of the trailer; empty tows nothing
    eng::Vec3 hitchPoint{0.0f};      // the ball in the truck's frame, m
    float realignDistance = 1.0f;    // m between eye and ball beyond which the trailer is put back
    eng::Ref<TrailerTruck> trailer;  // the coupled trailer, empty before Couple()

    // Spawns and couples the trailer, once; returns it, or null without a template of that name
    // (logged) or when the truck has no rigid body.
    TrailerTruck* Couple();
    // Puts the trailer straight behind the truck at the truck's speed, eye on the ball.
    void PlaceBehind();
    // Distance from the trailer's hitch eye to the ball, m (0 without a trailer).
    float HitchGap() const;

    void OnPhysicsStep() override;
    void OnDestroy() override;
};

}  // namespace game
