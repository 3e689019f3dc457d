#pragma once
#include <string>
#include <vector>

#include "content/DataFile.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"

namespace eng {
class SceneObject;
}

// Small helpers shared by the parts of the world builder: reading the layout's optional numbers
// and points through the checked reader (a value of the wrong type is a load error, an absent
// one gives the fallback) and making the world's flat-shaded materials.
namespace content::world {

float Num(const DataValue& j, const char* key, float fallback);
// Leaves out untouched when the member is absent or broken.
bool Vec2Of(const DataValue& j, const char* key, eng::Vec2& out);
// A list of [x, z] pairs; broken entries are reported and skipped.
std::vector<eng::Vec2> Points2(const DataValue& j, const char* key);
eng::MaterialPtr Material(const std::string& name, const eng::Color& color, float glossiness = 0.2f,
                          const std::string& shader = "Standard");
// A static triangle mesh collider (ground pieces the cars drive on) with the given tag.
void MeshGround(eng::SceneObject& object, const std::vector<eng::Vec3>& positions,
                const std::vector<unsigned>& indices);

}  // namespace content::world
