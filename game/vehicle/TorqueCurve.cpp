/*
 * Blends between two key values with a cubic whose slope is zero at both ends.
 */
#include "game/vehicle/TorqueCurve.h"

#include <cmath>

namespace game {

float TorqueCurve::Evaluate(float time) const {
    if (!std::isfinite(time)) return startValue;
    float span = endTime - startTime;
    if (!(std::fabs(span) > 0.0f)) return time < startTime ? startValue : endValue;
    float x = (time - startTime) / span;
    if (x <= 0.0f) return startValue;
    if (x >= 1.0f) return endValue;
    // With the default keys, time 2.5 gives x = 0.5 and the value 2.
    return startValue + (endValue - startValue) * (3.0f * x * x - 2.0f * x * x * x);
}

}  // namespace game
