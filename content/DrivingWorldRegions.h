#pragma once

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace content {

struct DrivingWorldInfo;
class DataValue;

// The regions of the world beyond the city grid, each from its own section of world.json.
// Each fills in what the rest of the scene needs to know of it in info. A section may be left
// out (that region is not built); one of the wrong shape is a load error.
void BuildHill(eng::Engine& engine, eng::SceneObject& root, const DataValue& hill, DrivingWorldInfo& info);
void BuildHighway(eng::Engine& engine, eng::SceneObject& root, const DataValue& highway,
                  DrivingWorldInfo& info);
void BuildHarbour(eng::Engine& engine, eng::SceneObject& root, const DataValue& harbour,
                  DrivingWorldInfo& info);
void BuildLandmarks(eng::Engine& engine, eng::SceneObject& root, const DataValue& landmarks,
                    DrivingWorldInfo& info);
// A concrete wall round the grass field, inset from its edge.
void BuildBoundary(eng::Engine& engine, eng::SceneObject& root, float inset, DrivingWorldInfo& info);

}  // namespace content
