/*
 * Dents meshes at collision contacts by moving their vertices, and puts them back from a saved
 * copy. Start gives each listed renderer its own clone and stores the positions; each contact of a
 * collision then edits those positions. Resetting and measuring damage rely on the same saved
 * copy, reached through holders_, whose references are tested before the map's raw pointer keys
 * are used.
 */
#include "game/vehicle/DamageSystem.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collision.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace game {

namespace {
constexpr float ZERO_DIRECTION = 1e-5f;  // m; a vertex this close to the contact does not move
}

void DamageSystem::OnStart() {
    originalMeshData.clear();
    holders_.clear();
    for (const auto& part : deformableParts) {
        eng::SceneObject* o = part.Get();
        eng::MeshRenderer* r = o ? o->GetComponent<eng::MeshRenderer>() : nullptr;
        // A part listed twice is taken once; a second holder would dent its mesh twice for every
        // contact.
        if (!r || !r->mesh || originalMeshData.count(r)) continue;
        r->mesh = r->mesh->Clone();
        r->mesh->dynamic = true;
        originalMeshData[r] = r->mesh->positions;
        holders_.emplace_back(r);
    }
}

void DamageSystem::OnFrame() {
    if (engine().Module<eng::Input>().GetKeyDown("tab")) ResetAllMeshes();
}

void DamageSystem::ResetAllMeshes() {
    for (const auto& h : holders_) {
        eng::MeshRenderer* r = h.Get();
        if (!r || !r->mesh) continue;
        auto it = originalMeshData.find(r);
        if (it == originalMeshData.end()) continue;
        r->mesh->positions = it->second;
        // Normals follow from the positions, so they are rebuilt after the copy, before the mesh
        // is marked changed.
        r->mesh->RecalculateNormals();
        r->mesh->MarkChanged();
    }
}

void DamageSystem::OnCollision(const eng::Collision& collision) {
    const float speed = eng::Magnitude(collision.relativeVelocity);
    // Every contact gets the full speed, so one collision can move a vertex several times, each
    // move capped separately.
    for (const eng::ContactPoint& c : collision.contacts) DentAt(c.point, speed);
}

void DamageSystem::DentAt(const eng::Vec3& point, float impactSpeed) {
    // A broken impulse (not a number, infinite) or no impact at all dents nothing.
    if (!std::isfinite(impactSpeed) || impactSpeed <= 0.0f) return;
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return;
    // Written as a negation so that NaN is turned away along with zero and negatives; the radius
    // is a divisor below.
    if (!(deformRadius > 0.0f)) return;
    for (const auto& h : holders_) {
        eng::MeshRenderer* r = h.Get();
        if (!r || !r->mesh) continue;
        const eng::Transform& t = r->transform();
        const eng::Vec3 local = t.InverseTransformPoint(point);
        bool changed = false;
        for (eng::Vec3& v : r->mesh->positions) {
            // Measured in world space, so a scaled part keeps the same reach; the move itself is
            // made in the part's own frame.
            const float dist = eng::Magnitude(t.TransformPoint(v) - point);
            if (dist >= deformRadius) continue;
            // With the defaults, a vertex 0.25 m away hit at 1 m/s moves 0.5 * 1 * 0.01 = 0.005;
            // at 10 m/s the 0.05 is cut to 0.01.
            const float amount = eng::math::Clamp(
                (1.0f - dist / deformRadius) * impactSpeed * damageMultiplier, 0.0f, maxDeform);
            const eng::Vec3 away = v - local;
            const float len = eng::Magnitude(away);
            if (len <= ZERO_DIRECTION) continue;
            v -= away / len * amount;
            changed = true;
        }
        if (!changed) continue;
        r->mesh->RecalculateNormals();
        r->mesh->MarkChanged();
    }
}

float DamageSystem::LargestDent() const {
    float largest = 0.0f;
    for (const auto& h : holders_) {
        eng::MeshRenderer* r = h.Get();
        if (!r || !r->mesh) continue;
        auto it = originalMeshData.find(r);
        if (it == originalMeshData.end()) continue;
        const auto& now = r->mesh->positions;
        // Bounded by both lists, in case the renderer has since been given a mesh with another
        // vertex count.
        for (size_t i = 0; i < now.size() && i < it->second.size(); ++i)
            largest = std::max(largest, eng::Magnitude(now[i] - it->second[i]));
    }
    return largest;
}

}  // namespace game
