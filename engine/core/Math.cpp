/*
 * Stateless helpers for scalars, vectors and rotations, the later ones built on the earlier.
 * Angles go in and out in degrees and become radians only around the trigonometric calls. Repeat
 * underlies the shortest-turn functions, and Normalized returns the zero vector for input too
 * short to have a direction, which the rotation builders test for to fall back to the identity.
 * QuatFromEuler and EulerFromQuat share one axis order and must change together.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

namespace eng {
namespace math {

// NaN fails both comparisons and passes through unchanged, here and in the functions that rely on
// this one.
float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

// Floor rather than truncation makes negative values wrap upwards: Repeat(-30, 360) is -30 + 360 =
// 330. The clamp catches rounding, so the result may equal length itself.
float Repeat(float t, float length) {
    if (length <= 0.0f) return 0.0f;
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// The shortest signed turn, above -180 and up to 180. From 350 to 10 the difference -340 repeats
// to 20; from 10 to 350 it repeats to 340 and becomes -20.
float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

// The result is not wrapped: halfway from 350 to 10 is 360.
float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float InverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return Clamp01((v - a) / (b - a));
}

// Returning target itself within reach prevents overshoot. A negative maxDelta moves away from the
// target.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

// The goal is rebuilt as current plus the shortest turn, so 350 towards 10 by at most 5 heads for
// 370 and gives 355.
float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float PingPong(float t, float length) {
    if (length <= 0.0f) return 0.0f;
    t = Repeat(t, length * 2.0f);
    // A triangle wave over twice the length: for t 5 and length 3, Repeat gives 5 and the result
    // is 3 - 2 = 1.
    return length - std::fabs(t - length);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

// Follows a critically damped spring. The caller must keep velocity between calls, since each step
// reads and updates it.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // A polynomial approximation of exp(-x), the spring's decay over this step.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the gap to maxSpeed * smoothTime caps the speed. The working target moves to match,
    // while original keeps the real one for the overshoot test.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step passed the real target, or when there was no gap and it did not rise; the
    // value then lands exactly on the target.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = dt > 0.0f ? (out - original) / dt : 0.0f;
    }
    return out;
}

float Sign(float v) {
    return v >= 0.0f ? 1.0f : -1.0f;
}

float Round(float v) {
    return std::nearbyint(v);
}  // default rounding mode: halves to even

int RoundToInt(float v) {
    // NaN and infinities give 0. Other values are clamped as doubles, which hold both int limits
    // exactly, because converting an out-of-range value to int is undefined.
    if (!std::isfinite(v)) return 0;
    double r = std::nearbyint(static_cast<double>(v));
    r = std::clamp(r, -2147483648.0, 2147483647.0);
    return static_cast<int>(r);
}

float WrapAngle360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;  // fmod of a tiny negative can land on 360
    return r;
}

bool Approximately(float a, float b) {
    // The tolerance is absolute up to magnitude 1 and relative above it: about 0.001 for values
    // near 1000.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}

float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace math

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * math::Clamp01(t);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
    Vec3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDistance || len == 0.0f) return target;
    return current + d / len * maxDistance;
}

Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
    float len = glm::length(v);
    if (len > maxLength && len > 0.0f) return v / len * maxLength;
    return v;
}

float Magnitude(const Vec3& v) {
    return glm::length(v);
}

Vec3 Normalized(const Vec3& v) {
    float len = glm::length(v);
    return len > 1e-9f ? v / len : Vec3(0.0f);
}

float Angle(const Vec3& from, const Vec3& to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    float c = math::Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * math::RAD2DEG;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float a = Angle(from, to);
    // The sign tells whether the turn runs with or against axis: from x to y about z is 90, from y
    // to x is -90.
    float s = glm::dot(axis, glm::cross(from, to));
    return s < 0.0f ? -a : a;
}

Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal) {
    float sq = glm::dot(normal, normal);
    if (sq < 1e-12f) return v;
    // Dividing by the squared length means normal need not be a unit vector.
    return v - normal * (glm::dot(v, normal) / sq);
}

bool IsFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Quat AngleAxis(float degrees, const Vec3& axis) {
    Vec3 n = Normalized(axis);
    if (n == Vec3(0.0f)) return Quat(1, 0, 0, 0);
    return glm::angleAxis(degrees * math::DEG2RAD, n);
}

Quat QuatFromEuler(const Vec3& e) {
    Quat yaw = glm::angleAxis(e.y * math::DEG2RAD, kUp);
    Quat pitch = glm::angleAxis(e.x * math::DEG2RAD, kRight);
    Quat roll = glm::angleAxis(e.z * math::DEG2RAD, kForward);
    // The rightmost factor applies first: roll, then pitch, then yaw.
    return yaw * pitch * roll;
}

Vec3 EulerFromQuat(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    // Rotation matrix of q = Ry(yaw) Rx(pitch) Rz(roll); element m[col][row].
    glm::mat3 m = glm::mat3_cast(q);
    float sinPitch = math::Clamp(-m[2][1], -1.0f, 1.0f);  // -R(1,2)
    float pitch = std::asin(sinPitch);
    float yaw, roll;
    // Near a pitch of 90 degrees either way, yaw and roll turn about the same line and both atan2
    // calls would get values close to zero.
    if (std::fabs(sinPitch) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);   // R(0,2), R(2,2)
        roll = std::atan2(m[0][1], m[1][1]);  // R(1,0), R(1,1)
    } else {
        // Gimbal lock: fold the whole turn into yaw.
        roll = 0.0f;
        yaw = std::atan2(-m[0][2], m[0][0]);
    }
    return {math::WrapAngle360(pitch * math::RAD2DEG), math::WrapAngle360(yaw * math::RAD2DEG),
            math::WrapAngle360(roll * math::RAD2DEG)};
}

Quat LookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    Vec3 f = Normalized(forwardIn);
    if (f == Vec3(0.0f)) return Quat(1, 0, 0, 0);
    Vec3 r = glm::cross(upIn, f);
    // When up is parallel to forward the cross product vanishes, so another axis stands in: kUp,
    // or kRight if forward is itself nearly vertical.
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(std::fabs(f.y) < 0.9f ? kUp : kRight, f);
    r = glm::normalize(r);
    // Up is recomputed from the other two axes, so the matrix is a pure rotation even when upIn
    // was not perpendicular to forward.
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: x right, y up, z forward
    return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 a = Normalized(from), b = Normalized(to);
    if (a == Vec3(0.0f) || b == Vec3(0.0f)) return Quat(1, 0, 0, 0);
    return glm::rotation(a, b);
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    return glm::slerp(a, b, math::Clamp01(t));
}

float Angle(const Quat& a, const Quat& b) {
    // A quaternion and its negation are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle, hence the doubling below.
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return std::acos(std::min(d, 1.0f)) * 2.0f * math::RAD2DEG;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // The limit becomes a fraction of the whole turn: 90 degrees apart with a limit of 30 gives
    // one third. The zero test above prevents a division by zero.
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

}  // namespace eng
