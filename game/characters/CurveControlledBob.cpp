/*
 * Reads one looping curve at separate sideways and vertical positions to offset a camera from the
 * rest position that Setup stores, so Setup comes before the first DoHeadBob.
 */
#include "game/characters/CurveControlledBob.h"

#include "engine/core/Transform.h"

namespace game {

CurveControlledBob::CurveControlledBob()
    : Bobcurve{{0.0f, 0.0f, 0.0f, 0.0f},
               {0.5f, 1.0f, 0.0f, 0.0f},
               {1.0f, 0.0f, 0.0f, 0.0f},
               {1.5f, -1.0f, 0.0f, 0.0f},
               {2.0f, 0.0f, 0.0f, 0.0f}} {}

void CurveControlledBob::Setup(const eng::Transform& camera, float bobBaseInterval) {
    m_BobBaseInterval = bobBaseInterval;
    m_OriginalCameraPosition = camera.localPosition();
    m_Time = Bobcurve.length();
}

eng::Vec3 CurveControlledBob::DoHeadBob(float speed, float frameTime) {
    const float x = m_OriginalCameraPosition.x + Bobcurve.Evaluate(m_CyclePositionX) * HorizontalBobRange;
    const float y = m_OriginalCameraPosition.y + Bobcurve.Evaluate(m_CyclePositionY) * VerticalBobRange;
    // A zero base interval would stop the cycle dead rather than run it to infinity.
    const float step = m_BobBaseInterval > 0.0f ? frameTime * speed / m_BobBaseInterval : 0.0f;
    // With speed 6.8 and a base interval of 2, a 0.02 s step advances the cycle by 0.068.
    m_CyclePositionX += step;
    m_CyclePositionY += step * VerticaltoHorizontalRatio;
    // Subtracting the length keeps the overshoot: 2.05 wraps to 0.05, so the swing runs on without
    // a jump.
    if (m_CyclePositionX > m_Time) m_CyclePositionX -= m_Time;
    if (m_CyclePositionY > m_Time) m_CyclePositionY -= m_Time;
    return {x, y, 0.0f};
}

}  // namespace game
