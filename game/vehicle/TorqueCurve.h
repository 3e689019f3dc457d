#pragma once

namespace game {

// A curve of one float over another that eases in and out between two keys and stays flat
// outside them. The car's gear torque divisor is such a curve from (0, 1) to (5, 3).
struct TorqueCurve {
    float startTime = 0.0f;
    float startValue = 1.0f;
    float endTime = 5.0f;
    float endValue = 3.0f;

    float Evaluate(float time) const;
};

}  // namespace game
