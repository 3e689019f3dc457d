#include "engine/physics/PhysicsWheel.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace eng {
namespace {

btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

// Slip denominators never fall below this speed (m/s), so slip stays finite at standstill.
constexpr float SLIP_SPEED_FLOOR = 1.0f;
// Contact speeds (m/s) below which the tyre holds the contact at rest, blending out by the
// second.
constexpr float STATIC_FULL_SPEED = 0.25f;
constexpr float STATIC_NO_SPEED = 1.0f;
// Fraction of the drift from the rest point taken back per step while holding.
constexpr float STATIC_POSITION_GAIN = 0.2f;
// Fraction of a bump-stop intrusion pushed back per step.
constexpr float BUMP_POSITION_GAIN = 0.2f;
constexpr float MIN_RADIUS = 0.01f;

float Finite(float v, float fallback = 0.0f) {
    return std::isfinite(v) ? v : fallback;
}

// What a suspension ray may stand on: not the wheel's own body, triggers or walking figures.
bool WheelGround(const btCollisionObject* object, const void* self) {
    if (object == self) return false;
    auto* link = static_cast<const ObjectLink*>(object->getUserPointer());
    if (!link || link->trigger || link->kind == ObjectLink::Kind::Mover) return false;
    return link->kind != ObjectLink::Kind::Body || !link->body->state().colliders.empty();
}

Collider* HitCollider(const btCollisionObject* object, int childIndex) {
    auto* link = static_cast<const ObjectLink*>(object->getUserPointer());
    if (!link) return nullptr;
    if (link->kind != ObjectLink::Kind::Body) return link->collider;
    const auto& list = link->body->state().colliders;
    if (list.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < static_cast<int>(list.size()))
        return list[static_cast<size_t>(childIndex)];
    return list.front();
}

// Where the wheel's suspension is anchored and how it is turned, in the body object's frame.
Pose WheelInBody(const Pose& bodyObjectInverse, const PhysicsWheel& wheel) {
    Pose rel = bodyObjectInverse * WorldPose(wheel.object());
    Vec3 c = IsFinite(wheel.center) ? wheel.center : Vec3(0.0f);
    return {rel.TransformPoint(c), rel.rotation};
}

// A 3x3 solve for the mass shares; falls back gracefully when wheels are collinear.
bool Solve3(double a[3][3], double b[3], double x[3]) {
    double trace = a[0][0] + a[1][1] + a[2][2];
    for (int i = 0; i < 3; ++i) a[i][i] += 1e-9 * (trace + 1.0);
    double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                 a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                 a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (!std::isfinite(det) || std::fabs(det) < 1e-18) return false;
    for (int c = 0; c < 3; ++c) {
        double m[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] = j == c ? b[i] : a[i][j];
        }
        double d = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        x[c] = d / det;
    }
    return true;
}

}  // namespace

// Mass shares ----------------------------------------------------------------------------------

// The shares are the ones closest to an even split that put the body's weight exactly on its
// wheels: they sum to the mass and their moment about the centre of mass (in the body's
// horizontal plane) is zero. Negative shares (a centre of mass outside the wheelbase) are cut
// to zero and the rest scaled back to the mass.
void ComputeSprungMasses(RigidBodyState& b) {
    b.sprungDirty = false;
    size_t n = b.wheels.size();
    if (n == 0) return;
    Pose inverse = WorldPose(b.owner.object()).Inverse();
    std::vector<double> x(n), z(n), m(n);
    for (size_t i = 0; i < n; ++i) {
        WheelState& ws = b.wheels[i]->state();
        ws.anchorInBody = WheelInBody(inverse, *b.wheels[i]).position;
        x[i] = ws.anchorInBody.x - b.centerOfMass.x;
        z[i] = ws.anchorInBody.z - b.centerOfMass.z;
    }
    double mass = b.mass;
    double even = mass / static_cast<double>(n);
    double a[3][3] = {}, rhs[3], lambda[3];
    for (size_t i = 0; i < n; ++i) {
        double row[3] = {1.0, x[i], z[i]};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) a[r][c] += row[r] * row[c];
        }
    }
    // Residual of the even split: sum - mass = 0 already; moments sum(m x) and sum(m z).
    double sx = 0.0, sz = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sx += even * x[i];
        sz += even * z[i];
    }
    rhs[0] = 0.0;
    rhs[1] = -sx;
    rhs[2] = -sz;
    bool solved = Solve3(a, rhs, lambda);
    double total = 0.0;
    for (size_t i = 0; i < n; ++i) {
        m[i] = even + (solved ? lambda[0] + lambda[1] * x[i] + lambda[2] * z[i] : 0.0);
        if (!std::isfinite(m[i]) || m[i] < 0.0) m[i] = 0.0;
        total += m[i];
    }
    for (size_t i = 0; i < n; ++i) {
        double share = total > 0.0 ? m[i] * mass / total : even;
        b.wheels[i]->state().sprungMass = static_cast<float>(share);
    }
}

// Stepping -------------------------------------------------------------------------------------

void StepWheels(PhysicsWorld::Impl& world, RigidBodyState& b, float dt) {
    btRigidBody& body = *b.body;
    const btTransform& bt = body.getWorldTransform();
    Quat bodyRotation = ToQuat(bt.getRotation());
    Vec3 com = ToVec3(bt.getOrigin());
    Pose bodyObject{com - bodyRotation * b.centerOfMass, bodyRotation};
    Pose transformInverse = WorldPose(b.owner.object()).Inverse();
    Vec3 linear = ToVec3(body.getLinearVelocity());
    Vec3 angular = ToVec3(body.getAngularVelocity());
    float g = b.gravity ? glm::length(world.gravity) : 0.0f;
    float minShare = 0.05f * b.mass / static_cast<float>(std::max<size_t>(b.wheels.size(), 1));
    bool anyForce = false;

    for (PhysicsWheel* wheel : b.wheels) {
        WheelState& ws = wheel->state();
        if (LeavingWorld(wheel->object()) || !wheel->IsLive()) {
            ws.grounded = false;
            continue;
        }
        // Inputs, made safe.
        const float r = std::max(Finite(wheel->radius, 0.5f), MIN_RADIUS);
        const float travel = std::max(Finite(wheel->suspensionDistance), 0.0f);
        const float spring = std::max(Finite(wheel->suspensionSpring.spring), 0.0f);
        const float damper = std::max(Finite(wheel->suspensionSpring.damper), 0.0f);
        const float target = math::Clamp01(Finite(wheel->suspensionSpring.targetPosition, 0.5f));
        const float inertia = std::max(0.5f * std::max(Finite(wheel->mass, 20.0f), 0.01f) * r * r, 1e-4f);
        const float motor = Finite(wheel->motorTorque);
        const float brake = std::max(Finite(wheel->brakeTorque), 0.0f);
        const float dampingRate = std::max(Finite(wheel->wheelDampingRate), 0.0f);
        const float steer = Finite(wheel->steerAngle);
        const float forcePoint = Finite(wheel->forceAppPointDistance);
        const float share = std::max(ws.sprungMass, minShare);
        if (!std::isfinite(ws.omega)) ws.omega = 0.0f;

        Pose local = WheelInBody(transformInverse, *wheel);
        if (glm::length(local.position - ws.anchorInBody) > 1e-3f) b.sprungDirty = true;
        Vec3 anchor = bodyObject.TransformPoint(local.position);
        Quat wheelRotation = bodyRotation * local.rotation;
        Vec3 up = wheelRotation * kUp;
        Vec3 heading = wheelRotation * (AngleAxis(steer, kUp) * kForward);

        float castLength = travel + r;
        RayResult ray;
        bool hit = CastRay(world, anchor, anchor - up * castLength,
                           PhysicsGroup::DYNAMIC | PhysicsGroup::STATIC | PhysicsGroup::KINEMATIC,
                           WheelGround, &body, ray) &&
                   glm::dot(ray.normal, up) > 0.05f;

        if (!hit) {
            // In the air: only motor, damping and brake act on the spin.
            ws.grounded = false;
            ws.staticAnchorValid = false;
            ws.extension = travel;
            float free = (inertia * ws.omega + dt * motor) / (inertia + dt * dampingRate);
            float stop = dt * brake / (inertia + dt * dampingRate);
            ws.omega = std::fabs(free) <= stop ? 0.0f : free - std::copysign(stop, free);
            ws.spinAngle = std::fmod(ws.spinAngle + ws.omega * dt, 2.0f * math::PI);
            if (ws.spinAngle < 0.0f) ws.spinAngle += 2.0f * math::PI;
            continue;
        }

        const float distance = ray.fraction * castLength;
        const Vec3 point = ray.point;
        const Vec3 normal = ray.normal;
        // A moving ground (another body) takes the reaction and lends its velocity.
        btRigidBody* groundBody = nullptr;
        if (auto* link = static_cast<const ObjectLink*>(ray.object->getUserPointer());
            link && link->kind == ObjectLink::Kind::Body && !link->body->isKinematic()) {
            groundBody = link->body->state().body.get();
        }

        Vec3 groundVelocity(0.0f);
        if (groundBody) {
            groundVelocity = ToVec3(
                groundBody->getVelocityInLocalPoint(Bt(point) - groundBody->getCenterOfMassPosition()));
        }
        Vec3 anchorVelocity = linear + glm::cross(angular, anchor - com) - groundVelocity;
        // The tyre sees the body's motion in the ground plane only: in a real suspension the
        // body rolls and pitches over its contact patches without dragging them sideways.
        Vec3 yawRate = normal * glm::dot(angular, normal);
        Vec3 contactVelocity = linear + glm::cross(yawRate, point - com) - groundVelocity;

        // Suspension.
        float intrusion = std::max(r - distance, 0.0f);  // ground above the fully compressed wheel
        ws.extension = math::Clamp(distance - r, 0.0f, travel);
        float compression = travel - ws.extension;
        float compressionRate = -glm::dot(anchorVelocity, up);
        // A damper stiffer than the sprung mass can follow within a step would overshoot.
        float usableDamper = std::min(damper, share / dt);
        float load = share * g + spring * (compression - target * travel) + usableDamper * compressionRate;
        if (intrusion > 0.0f) {
            load += share * std::max(compressionRate, 0.0f) / dt +
                    share * intrusion * BUMP_POSITION_GAIN / (dt * dt);
        }
        load = std::max(load, 0.0f);

        // Tyre frame in the ground plane.
        Vec3 forward = heading - normal * glm::dot(heading, normal);
        if (glm::dot(forward, forward) < 1e-8f)
            forward = wheelRotation * kForward - normal * glm::dot(wheelRotation * kForward, normal);
        forward = Normalized(forward);
        Vec3 side = Normalized(glm::cross(normal, forward));
        float vForward = glm::dot(contactVelocity, forward);
        float vSide = glm::dot(contactVelocity, side);
        float speed = std::sqrt(vForward * vForward + vSide * vSide);

        // Spin: the road force is linearised along its chord through zero slip (never a negative
        // slope, so the spin cannot overshoot past rolling) and solved implicitly.
        const FrictionCurve& fc = wheel->forwardFriction;
        const FrictionCurve& sc = wheel->sidewaysFriction;
        float rim = ws.omega * r;
        float denom = std::max({std::fabs(vForward), std::fabs(rim), SLIP_SPEED_FLOOR});
        float slip = (rim - vForward) / denom;
        float road = fc.Evaluate(slip) * load;
        float chord = std::fabs(slip) > 1e-6f ? fc.Evaluate(slip) / slip : FrictionSlope(fc, 0.0f);
        float roadSlope = std::max(chord, 0.0f) * load * r / denom;  // dForce / dOmega
        float k = inertia + dt * (r * roadSlope + dampingRate);
        float free = (inertia * ws.omega + dt * (motor - r * road + r * roadSlope * ws.omega)) / k;
        float stop = dt * brake / k;
        bool locked = false;
        if (free > stop) {
            ws.omega = free - stop;
        } else if (free < -stop) {
            ws.omega = free + stop;
        } else {
            ws.omega = 0.0f;
            locked = brake > 0.0f;
        }
        // Braking never reverses the spin it started from.
        if (brake > 0.0f && rim != 0.0f && ws.omega * rim < 0.0f) {
            ws.omega = 0.0f;
            locked = true;
        }

        rim = ws.omega * r;
        denom = std::max({std::fabs(vForward), std::fabs(rim), SLIP_SPEED_FLOOR});
        float forwardSlip = (rim - vForward) / denom;
        float sidewaysSlip = vSide / std::max(speed, SLIP_SPEED_FLOOR);

        // Combined slip: each curve is read at the combined, normalised slip and shares the
        // force by its part of it, so a spinning or locked tyre loses side grip.
        float es = std::max(Finite(fc.extremumSlip, 0.4f), 1e-4f);
        float ss = std::max(Finite(sc.extremumSlip, 0.2f), 1e-4f);
        float nx = forwardSlip / es, ny = sidewaysSlip / ss;
        float combined = std::sqrt(nx * nx + ny * ny);
        float fx = 0.0f, fy = 0.0f;
        if (combined > 1e-6f) {
            fx = fc.Evaluate(combined * es) * load * (nx / combined);
            fy = -sc.Evaluate(combined * ss) * load * (ny / combined);
        }
        // Never more than what stops the slip within the step (the spin already took its part
        // implicitly, so only the body's share of the mass counts here).
        float slipSpeed = std::fabs(rim - vForward);
        fx = math::Clamp(fx, -share * slipSpeed / dt, share * slipSpeed / dt);
        fy = math::Clamp(fy, -share * std::fabs(vSide) / dt, share * std::fabs(vSide) / dt);

        // Near standstill the tyre damps the contact to rest, and once at rest holds it where it
        // is: the drift from that point is pulled back, so no steady push (a slope) makes it creep.
        float holding = math::Clamp01((STATIC_NO_SPEED - speed) / (STATIC_NO_SPEED - STATIC_FULL_SPEED));
        if (holding > 0.0f) {
            if (!ws.staticAnchorValid || holding < 1.0f) {
                ws.driftSide = ws.driftForward = 0.0f;
                ws.staticAnchorValid = holding >= 1.0f;
            }
            // The velocity at the start of a step is the one that moved the body in the last.
            float driftSide = ws.staticAnchorValid ? ws.driftSide + vSide * dt : 0.0f;
            float driftForward = ws.staticAnchorValid ? ws.driftForward + vForward * dt : 0.0f;
            float sideLimit = sc.MaxValue() * load;
            float holdSide = -share * (vSide + STATIC_POSITION_GAIN * driftSide / dt) / dt;
            if (std::fabs(holdSide) > sideLimit) {
                holdSide = std::copysign(sideLimit, holdSide);
                driftSide = 0.0f;  // sliding: the rest point moves along
            }
            fy = math::Lerp(fy, holdSide, holding);
            if (locked) {
                float forwardLimit = fc.MaxValue() * load;
                float holdForward = -share * (vForward + STATIC_POSITION_GAIN * driftForward / dt) / dt;
                // The brake must hold the wheel against the force it passes to the road.
                float lo = std::max(-forwardLimit, (motor - brake) / r);
                float hi = std::min(forwardLimit, (motor + brake) / r);
                if (holdForward < lo || holdForward > hi) {
                    holdForward = math::Clamp(holdForward, std::min(lo, hi), std::max(lo, hi));
                    driftForward = 0.0f;
                }
                fx = math::Lerp(fx, holdForward, holding);
            } else {
                driftForward = 0.0f;  // a rolling wheel keeps no rest point along its heading
            }
            ws.driftSide = driftSide;
            ws.driftForward = driftForward;
        } else {
            ws.staticAnchorValid = false;
        }

        Vec3 force = up * load + forward * fx + side * fy;
        Vec3 at = anchor - up * r + up * forcePoint;
        if (IsFinite(force) && IsFinite(at) && std::isfinite(ws.omega)) {
            body.applyForce(Bt(force), Bt(at - com));

            if (groundBody) {
                groundBody->applyForce(Bt(-force), Bt(point) - groundBody->getCenterOfMassPosition());
                groundBody->activate(true);
            }
            anyForce = true;
        } else {
            ws.omega = 0.0f;
            forwardSlip = sidewaysSlip = 0.0f;
            load = 0.0f;
        }

        ws.grounded = true;
        ws.hit.point = point;
        ws.hit.normal = normal;
        ws.hit.force = load;
        ws.hit.forwardDir = forward;
        ws.hit.sidewaysDir = side;
        ws.hit.forwardSlip = Finite(forwardSlip);
        ws.hit.sidewaysSlip = Finite(sidewaysSlip);
        ws.hit.collider = HitCollider(ray.object, ray.childIndex);
        ws.spinAngle = std::fmod(ws.spinAngle + ws.omega * dt, 2.0f * math::PI);
        if (ws.spinAngle < 0.0f) ws.spinAngle += 2.0f * math::PI;
    }
    if (anyForce) body.activate(true);
}

// PhysicsWheel ---------------------------------------------------------------------------------

PhysicsWheel::PhysicsWheel() : state_(std::make_unique<WheelState>(*this)) {}

PhysicsWheel::~PhysicsWheel() {
    if (state_->world) state_->world->impl().RemoveWheel(*this);
}

void PhysicsWheel::OnEnable() {
    engine().Module<PhysicsWorld>().impl().AddWheel(*this);
    state_->extension = std::max(Finite(suspensionDistance), 0.0f);
}

void PhysicsWheel::OnDisable() {
    if (state_->world) state_->world->impl().RemoveWheel(*this);
}

float PhysicsWheel::rpm() const {
    return state_->omega * 60.0f / (2.0f * math::PI);
}

float PhysicsWheel::sprungMass() const {
    return state_->sprungMass;
}

bool PhysicsWheel::isGrounded() const {
    return state_->grounded;
}

bool PhysicsWheel::GetGroundHit(WheelHit& hit) const {
    if (!state_->grounded) return false;
    hit = state_->hit;
    return true;
}

void PhysicsWheel::GetWorldPose(Vec3& position, Quat& rotation) const {
    const Transform& t = transform();
    Vec3 c = IsFinite(center) ? center : Vec3(0.0f);
    position = t.TransformPoint(c) - t.up() * state_->extension;
    float steer = Finite(steerAngle);
    rotation = t.rotation() * AngleAxis(steer, kUp) * AngleAxis(state_->spinAngle * math::RAD2DEG, kRight);
}

RigidBody* PhysicsWheel::attachedRigidbody() const {
    if (state_->body) return state_->body;
    return object().GetComponentInParent<RigidBody>();
}

}  // namespace eng
