#pragma once
#include "engine/anim/Curve.h"
#include "engine/core/Math.h"

namespace eng {
class Transform;
}

namespace game {

// The head-bob of the first-person walker: the camera swings side to side and up and down
// along a sine-like curve of period 2, advanced by the walking speed.
class CurveControlledBob {
  public:
    CurveControlledBob();

    float HorizontalBobRange = 0.33f;  // m
    float VerticalBobRange = 0.33f;    // m
    eng::Curve Bobcurve;
    float VerticaltoHorizontalRatio = 1.0f;
    float m_CyclePositionX = 0.0f, m_CyclePositionY = 0.0f;
    float m_BobBaseInterval = 1.0f;
    eng::Vec3 m_OriginalCameraPosition{0.0f};
    float m_Time = 2.0f;  // s, the curve's length

    void Setup(const eng::Transform& camera, float bobBaseInterval);
    // The camera's new local position for this frame at the given speed (z is 0).
    eng::Vec3 DoHeadBob(float speed, float frameTime);
};

}  // namespace game
