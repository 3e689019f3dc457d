#pragma once
#include <nlohmann/json_fwd.hpp>

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace content {

struct DrivingWorldInfo;

// The regions of the world beyond the city grid, each from its own section of world.json.
// Each fills in what the rest of the scene needs to know of it in info.
void BuildHill(eng::Engine& engine, eng::SceneObject& root, const nlohmann::json& hill,
               DrivingWorldInfo& info);
void BuildHighway(eng::Engine& engine, eng::SceneObject& root, const nlohmann::json& highway,
                  DrivingWorldInfo& info);
void BuildHarbour(eng::Engine& engine, eng::SceneObject& root, const nlohmann::json& harbour,
                  DrivingWorldInfo& info);
void BuildLandmarks(eng::Engine& engine, eng::SceneObject& root, const nlohmann::json& landmarks,
                    DrivingWorldInfo& info);
// A concrete wall round the grass field, inset from its edge.
void BuildBoundary(eng::Engine& engine, eng::SceneObject& root, float inset, DrivingWorldInfo& info);

}  // namespace content
