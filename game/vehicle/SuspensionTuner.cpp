/*
 * Turns one style value into the spring, damper, bounce and travel settings of a six-axis joint.
 * Creation finds the joint and body, the start step derives the mass per corner and applies the
 * style, and later frames apply it again when the value has changed. Body mass and wheel count are
 * read only when the corner mass is worked out, so after changing either, recalculate and then set
 * the style again.
 */
#include "game/vehicle/SuspensionTuner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Joints.h"
#include "engine/physics/RigidBody.h"

namespace game {

namespace {

constexpr const char* LOG_PREFIX = "[SuspensionStyleController] ";

// Equal within a relative 1e-6 of the larger magnitude, with a floor for values near zero.
bool NearlyEqual(float a, float b) {
    // The floor matters when both values are 0: the tolerance would be 0 too, and the strict
    // comparison below would call them different.
    float tolerance =
        std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8.0f * std::numeric_limits<float>::min());
    return std::fabs(a - b) < tolerance;
}

}  // namespace

void SuspensionTuner::OnCreate() {
    if (!suspensionJoint) suspensionJoint = GetComponent<eng::SixAxisJoint>();
    if (!vehicleBody) vehicleBody = object().GetComponentInParent<eng::RigidBody>();
    if (!suspensionJoint) eng::Log::Warning(std::string(LOG_PREFIX) + "'" + object().name + "' has no joint");
    if (!vehicleBody) {
        eng::Log::Warning(std::string(LOG_PREFIX) + "no rigid body found for '" + object().name +
                          "'; it must be assigned by hand");
    }
}

void SuspensionTuner::OnStart() {
    RecalculateCornerMass();
    Apply(suspensionStyle);
}

void SuspensionTuner::OnFrame() {
    if (!NearlyEqual(suspensionStyle, _lastAppliedStyle)) Apply(suspensionStyle);
}

void SuspensionTuner::SetSuspensionStyle(float t) {
    suspensionStyle = eng::math::Clamp01(eng::math::Finite(t));
    Apply(suspensionStyle);
}

void SuspensionTuner::RecalculateCornerMass() {
    const eng::RigidBody* body = vehicleBody.Get();
    // A wheel count of 0 or less is taken as 1, so there is no division by zero. Without a body
    // the mass is 0 and so are the springs.
    _cornerMass = body ? body->mass() / static_cast<float>(std::max(wheelCount, 1)) : 0.0f;
}

eng::JointDrive SuspensionTuner::BuildDrive(float spring, float damper) {
    eng::JointDrive d;
    d.positionSpring = spring;
    d.positionDamper = damper;
    d.maximumForce = std::numeric_limits<float>::max();
    return d;
}

void SuspensionTuner::Apply(float t) {
    eng::SixAxisJoint* joint = suspensionJoint.Get();
    // Returns before the style is remembered, so OnFrame keeps trying until both links are set.
    if (!joint || !vehicleBody) return;
    // Stored before clamping: a style of 1.5 then matches itself on the next frame and is not
    // applied again.
    _lastAppliedStyle = t;
    t = eng::math::Clamp01(eng::math::Finite(t));
    const float m = _cornerMass;
    auto lerp = [t](float classic, float sport) { return classic + (sport - classic) * t; };

    // Stiffness follows from the wanted frequency, so the feel stays the same for any mass.
    // Classic at 300 kg: omega = 7.54 rad/s, spring = 56.85 * 300 = about 17055 N/m, damper = 2 *
    // 0.35 * sqrt(300 * 17055) = about 1583.
    const float omega = 2.0f * eng::math::PI * lerp(CLASSIC_FREQ_HZ, SPORT_FREQ_HZ);
    const float spring = omega * omega * m;
    const float damper = 2.0f * lerp(CLASSIC_DAMPING_RATIO, SPORT_DAMPING_RATIO) * std::sqrt(m * spring);
    joint->yDrive = BuildDrive(spring, damper);

    joint->linearLimit.limit = lerp(CLASSIC_TRAVEL_M, SPORT_TRAVEL_M);
    joint->linearLimit.bounciness = lerp(CLASSIC_BOUNCINESS, SPORT_BOUNCINESS);
    joint->linearLimitSpring.spring = spring * LIMIT_SPRING_FRACTION;
    joint->linearLimitSpring.damper = damper * LIMIT_DAMPER_FRACTION;

    const float angularSpring = lerp(CLASSIC_ANGULAR_MULT, SPORT_ANGULAR_MULT) * spring;
    const float angularDamper = 2.0f * lerp(CLASSIC_ANGULAR_DAMPING_RATIO, SPORT_ANGULAR_DAMPING_RATIO) *
                                std::sqrt(m * angularSpring);
    joint->angularXDrive = BuildDrive(angularSpring, angularDamper);
    joint->angularYZDrive = BuildDrive(angularSpring, angularDamper);
}

}  // namespace game
