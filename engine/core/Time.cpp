/*
 * Cleans the host's frame time and advances the clocks from it: at timeScale 0.5, a frame of 0.02
 * s adds 0.02 to unscaledTime and 0.01 to time.
 */
#include "engine/core/Time.h"

#include <cmath>

namespace eng {

void Time::BeginFrame(float realDelta) {
    if (!std::isfinite(realDelta) || realDelta < 0.0f) realDelta = 0.0f;
    if (realDelta > maxFrameTime) realDelta = maxFrameTime;
    if (!std::isfinite(timeScale) || timeScale < 0.0f) timeScale = 0.0f;
    ++frameCount;
    unscaledFrameTime = realDelta;
    frameTime = hold ? 0.0f : realDelta * timeScale;
    unscaledTime += realDelta;
    realTime += realDelta;
    time += frameTime;
}

}  // namespace eng
