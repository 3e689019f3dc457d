#pragma once
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Collider;
class MeshRenderer;
class SceneObject;
}  // namespace eng

namespace game {

// Dents the car's body where it is hit: on every collision the vertices of the deformable parts
// near a contact point move toward it, by an amount that grows with the impact speed and is
// capped per contact point. Tab (or ResetAllMeshes) restores the undamaged shape exactly.
// Each car dents private copies of its meshes, never the template's.
class DamageSystem : public eng::Component {
  public:
    eng::Ref<eng::Collider> mainCollider;
    std::vector<eng::Ref<eng::SceneObject>> deformableParts;
    float damageMultiplier = 0.01f;  // m of dent per m/s of impact speed
    float deformRadius = 0.5f;       // m around a contact point within which vertices move
    float maxDeform = 0.01f;         // m, largest move of one vertex per contact point and collision
    // Undamaged vertex positions (in each part's own frame) by the renderer that holds the mesh.
    std::map<eng::MeshRenderer*, std::vector<eng::Vec3>> originalMeshData;

    void ResetAllMeshes();
    // Dents every deformable part toward a world point for an impact speed in m/s.
    void DentAt(const eng::Vec3& point, float impactSpeed);
    // The largest distance of any vertex from its undamaged place, m (telemetry's damage).
    float LargestDent() const;

    void OnStart() override;
    void OnFrame() override;
    void OnCollision(const eng::Collision& collision) override;

  private:
    std::vector<eng::Ref<eng::MeshRenderer>> holders_;  // keeps the map's keys checkable
};

}  // namespace game
