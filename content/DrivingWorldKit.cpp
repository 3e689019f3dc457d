#include "content/DrivingWorldKit.h"

#include <cmath>
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace content::world {

float Num(const nlohmann::json& j, const char* key, float fallback) {
    if (j.is_object() && j.contains(key) && j[key].is_number()) {
        const float v = j[key].get<float>();
        if (std::isfinite(v)) return v;
    }
    return fallback;
}

bool Vec2Of(const nlohmann::json& j, const char* key, eng::Vec2& out) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_array() || j[key].size() < 2 ||
        !j[key][0].is_number() || !j[key][1].is_number()) {
        return false;
    }
    out = {j[key][0].get<float>(), j[key][1].get<float>()};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

std::vector<eng::Vec2> Points2(const nlohmann::json& j, const char* key) {
    std::vector<eng::Vec2> out;
    if (!j.is_object() || !j.contains(key) || !j[key].is_array()) return out;
    for (const auto& p : j[key]) {
        if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) continue;
        const eng::Vec2 v{p[0].get<float>(), p[1].get<float>()};
        if (std::isfinite(v.x) && std::isfinite(v.y)) out.push_back(v);
    }
    return out;
}

eng::MaterialPtr Material(const std::string& name, const eng::Color& color, float glossiness,
                          const std::string& shader) {
    auto m = std::make_shared<eng::Material>(shader);
    m->doubleSided = true;
    m->name = name;
    m->SetColor(color);
    if (m->HasProperty("_Glossiness")) m->SetFloat("_Glossiness", glossiness);
    if (m->HasProperty("_Metallic")) m->SetFloat("_Metallic", 0.0f);
    return m;
}

void MeshGround(eng::SceneObject& object, const std::vector<eng::Vec3>& positions,
                const std::vector<unsigned>& indices) {
    auto* collider = object.AddComponent<eng::MeshCollider>();
    collider->SetMesh(positions, indices);
}

}  // namespace content::world
