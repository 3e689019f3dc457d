#include "game/vehicle/GearTables.h"

#include "engine/core/Math.h"

namespace game {

GearTables BuildGearTables(int totalGears, float maxSpeed) {
    GearTables t;
    if (totalGears < 1) return t;
    const int n = totalGears;
    t.gearSpeed.resize(n + 1);
    t.gearMinSpeed.resize(n + 1);
    t.speedFactors.resize(n + 1);
    for (int i = 0; i <= n; ++i) {
        float share = eng::math::Clamp01(static_cast<float>(i) / static_cast<float>(n));
        t.gearSpeed[i] = maxSpeed * share;
        t.gearMinSpeed[i] = 0.75f * maxSpeed * share;
        // A top speed of -1 would make this divide by zero; the factor then falls back to 1.
        float denom = t.gearSpeed[i] + 1.0f;
        t.speedFactors[i] = denom != 0.0f ? eng::math::Finite(1.0f / denom, 1.0f) : 1.0f;
    }
    // The top gear revs slower than the one below it.
    t.speedFactors[n] = t.speedFactors[n - 1] / 1.2f;
    return t;
}

}  // namespace game
