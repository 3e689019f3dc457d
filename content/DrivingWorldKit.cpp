#include "content/DrivingWorldKit.h"

#include <cmath>
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace content::world {

// Where things may lie, in metres: well beyond the largest world, short of what breaks the
// float maths.
constexpr Range COORDINATE{-20000.0, 20000.0};

float Num(const DataValue& j, const char* key, float fallback) {
    return j.Optional(key).AsFloat(fallback, COORDINATE);
}

bool Vec2Of(const DataValue& j, const char* key, eng::Vec2& out) {
    const eng::Vec2 v = j.Optional(key).AsVec2(eng::Vec2(NAN), COORDINATE);
    if (!std::isfinite(v.x)) return false;
    out = v;
    return true;
}

std::vector<eng::Vec2> Points2(const DataValue& j, const char* key) {
    std::vector<eng::Vec2> out;
    for (const DataValue& p : j.Optional(key).AsList()) {
        const eng::Vec2 v = p.AsVec2(eng::Vec2(NAN), COORDINATE);
        if (std::isfinite(v.x)) out.push_back(v);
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
