#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// World axes: y up, z forward, x right. A positive angle about an axis turns by the left-hand
// rule, so a positive yaw turns the forward axis toward the right. All angles are in degrees.
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};

namespace math {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float DEG2RAD = PI / 180.0f;
inline constexpr float RAD2DEG = 180.0f / PI;
inline constexpr float EPSILON = 1e-6f;

float Clamp(float v, float lo, float hi);
int Clamp(int v, int lo, int hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
// Interpolates along the shorter arc between two angles.
float LerpAngle(float a, float b, float t);
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
// Moves along the shorter arc and lands exactly on target once within maxDelta.
float MoveTowardsAngle(float current, float target, float maxDelta);
// Signed shortest difference target - current in (-180, 180].
float DeltaAngle(float current, float target);
float Repeat(float t, float length);
float PingPong(float t, float length);
float SmoothStep(float from, float to, float t);
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt);
float Sign(float v);  // 1 for v >= 0, else -1
// Nearest integer with halves to even (2.5 -> 2, 3.5 -> 4), the rounding of every number shown.
int RoundToInt(float v);
float Round(float v);
// Normalises an angle into [0, 360).
float WrapAngle360(float degrees);
bool Approximately(float a, float b);
// Non-finite values become the fallback, so bad data never spreads through the simulation.
float Finite(float v, float fallback = 0.0f);
}  // namespace math

Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance);
Vec3 ClampMagnitude(const Vec3& v, float maxLength);
float Magnitude(const Vec3& v);
Vec3 Normalized(const Vec3& v);                 // zero stays zero
float Angle(const Vec3& from, const Vec3& to);  // unsigned, degrees
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal);
bool IsFinite(const Vec3& v);

// Rotation from Euler angles in degrees (x pitch, y yaw, z roll), composed yaw, then pitch,
// then roll: q = yaw * pitch * roll.
Quat QuatFromEuler(const Vec3& eulerDegrees);
// Inverse of QuatFromEuler; each angle read back in [0, 360).
Vec3 EulerFromQuat(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
Quat FromToRotation(const Vec3& from, const Vec3& to);
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float Angle(const Quat& a, const Quat& b);  // degrees

}  // namespace eng
