#include "content/DrivingWorldKit.h"

#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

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
    // The triangles go to square tiles of the ground plane by their centres, one collider per
    // tile: a ring road or a hillside as one shape has bounds over most of the world, so every
    // wheel's ray and every moving car's bounds would meet it everywhere. Tiling keeps the same
    // triangles (no seams) under the same object and tag.
    constexpr float TILE = 160.0f;  // m
    std::map<std::pair<int, int>, std::vector<unsigned>> tiles;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const unsigned a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        const eng::Vec3 centre = (positions[a] + positions[b] + positions[c]) / 3.0f;
        if (!eng::IsFinite(centre)) continue;
        const std::pair<int, int> key{static_cast<int>(std::floor(centre.x / TILE)),
                                      static_cast<int>(std::floor(centre.z / TILE))};
        auto& list = tiles[key];
        list.insert(list.end(), {a, b, c});
    }
    for (const auto& [key, tile] : tiles) {
        std::unordered_map<unsigned, unsigned> remap;
        std::vector<eng::Vec3> points;
        std::vector<unsigned> local;
        local.reserve(tile.size());
        for (unsigned i : tile) {
            auto [it, fresh] = remap.try_emplace(i, static_cast<unsigned>(points.size()));
            if (fresh) points.push_back(positions[i]);
            local.push_back(it->second);
        }
        object.AddComponent<eng::MeshCollider>()->SetMesh(points, local);
    }
}

}  // namespace content::world
