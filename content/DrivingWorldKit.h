#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"

namespace eng {
class SceneObject;
}

// Small helpers shared by the parts of the world builder: reading the layout's numbers and
// points defensively and making the world's flat-shaded materials.
namespace content::world {

float Num(const nlohmann::json& j, const char* key, float fallback);
bool Vec2Of(const nlohmann::json& j, const char* key, eng::Vec2& out);
// A list of [x, z] pairs; malformed entries are skipped.
std::vector<eng::Vec2> Points2(const nlohmann::json& j, const char* key);
eng::MaterialPtr Material(const std::string& name, const eng::Color& color, float glossiness = 0.2f,
                          const std::string& shader = "Standard");
// A static triangle mesh collider (ground pieces the cars drive on) with the given tag.
void MeshGround(eng::SceneObject& object, const std::vector<eng::Vec3>& positions,
                const std::vector<unsigned>& indices);

}  // namespace content::world
