#pragma once

namespace eng {

// The tyre model of a physics wheel: grip as a function of slip, as a fraction of the wheel's
// load. Two straight pieces, from (0, 0) to (extremumSlip, extremumValue) and on to
// (asymptoteSlip, asymptoteValue), flat beyond, all multiplied by stiffness. The five floats
// are given in this order everywhere (extremum slip, extremum value, asymptote slip, asymptote
// value, stiffness). Slip is dimensionless (see PhysicsWheel.h for its definitions).
struct FrictionCurve {
    float extremumSlip = 0.4f;    // > 0, slip of peak grip
    float extremumValue = 1.0f;   // grip at the peak, fraction of the load
    float asymptoteSlip = 0.8f;   // >= extremumSlip; slip from which grip stays flat
    float asymptoteValue = 0.5f;  // grip of a fully sliding tyre
    float stiffness = 1.0f;       // >= 0, scales the whole curve (0 = no grip)

    // Signed grip for a signed slip: odd in the slip, so Evaluate(-s) == -Evaluate(s).
    // Degenerate knots (non-positive or non-finite) are treated safely; never returns NaN.
    float Evaluate(float slip) const;
    // Largest value the curve reaches (peak grip times stiffness), >= 0.
    float MaxValue() const;

    bool operator==(const FrictionCurve&) const = default;
};

}  // namespace eng
