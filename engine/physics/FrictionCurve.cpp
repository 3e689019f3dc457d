/*
 * Evaluates a tyre's grip and its slope from knots that are cleaned again on each call, so the
 * public fields may change or hold bad values at any time.
 */
#include "engine/physics/FrictionCurve.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

// The curve's knots made safe: finite, a positive extremum slip, an asymptote not before it.
struct Knots {
    float es, ev, as, av, k;
};

float FiniteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

Knots Sanitize(const FrictionCurve& c) {
    Knots n;
    n.es = FiniteOr(c.extremumSlip, 0.0f);
    if (n.es < 1e-4f) n.es = 1e-4f;
    n.ev = std::max(FiniteOr(c.extremumValue, 0.0f), 0.0f);
    // With both slips equal the falling piece is empty, so the divisions by as - es run only when
    // that is positive.
    n.as = std::max(FiniteOr(c.asymptoteSlip, n.es), n.es);
    n.av = std::max(FiniteOr(c.asymptoteValue, 0.0f), 0.0f);
    n.k = std::max(FiniteOr(c.stiffness, 0.0f), 0.0f);
    return n;
}

}  // namespace

float FrictionCurve::Evaluate(float slip) const {
    if (std::isnan(slip) || slip == 0.0f) return 0.0f;
    Knots n = Sanitize(*this);
    float s = std::fabs(slip);
    float v;
    if (s <= n.es) {
        v = n.ev * s / n.es;
    } else if (s < n.as) {
        // With the default curve, slip 0.6 gives 1 + (0.5 - 1) * 0.2 / 0.4 = 0.75.
        v = n.ev + (n.av - n.ev) * (s - n.es) / (n.as - n.es);
    } else {
        v = n.av;
    }
    return std::copysign(v * n.k, slip);
}

float FrictionCurve::MaxValue() const {
    Knots n = Sanitize(*this);
    return std::max(n.ev, n.av) * n.k;
}

// The default curve gives 2.5 up to slip 0.4, then -1.25 until 0.8, then 0.
float FrictionSlope(const FrictionCurve& curve, float slip) {
    if (!std::isfinite(slip)) return 0.0f;
    Knots n = Sanitize(curve);
    float s = std::fabs(slip);
    if (s <= n.es) return n.ev * n.k / n.es;
    if (s < n.as) return (n.av - n.ev) * n.k / (n.as - n.es);
    return 0.0f;
}

}  // namespace eng
