#include "engine/core/Time.h"

#include <cmath>

namespace eng {

void Time::BeginFrame(float realDelta) {
    if (!std::isfinite(realDelta) || realDelta < 0.0f) realDelta = 0.0f;
    if (realDelta > maximumDeltaTime) realDelta = maximumDeltaTime;
    if (!std::isfinite(timeScale) || timeScale < 0.0f) timeScale = 0.0f;
    ++frameCount;
    unscaledDeltaTime = realDelta;
    deltaTime = realDelta * timeScale;
    unscaledTime += realDelta;
    realtimeSinceStartup += realDelta;
    time += deltaTime;
}

}  // namespace eng
