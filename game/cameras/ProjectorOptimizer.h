#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace eng {
class Camera;
class Projector;
class SceneObject;
}  // namespace eng

namespace game {

// Keeps a texture projector (a car's blob shadow, a light spot) cheap: swaps its shader for
// the lighter one, and every few frames looks at how far it is from the main camera and
// whether the camera sees it, fading it and widening it a little with distance and switching
// it off when far away or out of view.
class ProjectorOptimizer : public eng::Component {
  public:
    enum class QualityLevel { High = 0, Medium = 1, Low = 2, Culled = 3 };

    std::string mobileShaderLight;     // replaces "Projector/Light"; empty keeps it
    std::string mobileShaderMultiply;  // replaces "Projector/Multiply"; empty keeps it
    float highQualityDistance = 8.0f;  // metres from the camera: full quality closer than this
    float mediumQualityDistance = 15.0f;
    float cullingDistance = 25.0f;  // switched off beyond this
    int updateIntervalHigh = 1;     // frames between evaluations at each level
    int updateIntervalMedium = 3;
    int updateIntervalLow = 6;  // also while switched off
    bool enableLOD = true;
    bool enableCulling = true;
    bool enableFrustumCulling = true;
    bool autoSwitchShaders = true;

    eng::Ref<eng::Projector> _projector;
    eng::Ref<eng::Camera> _mainCam;
    eng::Ref<eng::SceneObject> _camTransform;
    eng::MaterialPtr _projectorMaterial;
    int _currentInterval = 1;
    int _frameCounter = 0;
    float _cachedFieldOfView = 0.0f;  // degrees: the projector's at creation
    float _sqrHighDist = 0.0f, _sqrMediumDist = 0.0f, _sqrCullDist = 0.0f;
    QualityLevel _currentQuality = QualityLevel::High;

    // Recomputes the squared distances; call after editing the three distances.
    void SettingsChanged();
    // The level the projector deserves now (High without a main camera).
    QualityLevel Classify();
    // Classifies and applies a new level; does nothing without a main camera.
    void Evaluate();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    eng::Routine EvaluationLoop();
    void SwitchShaders();
    void ApplyLevel(QualityLevel level);
    // The main camera, taken again when the one held stopped drawing (the driving scene
    // switches between camera rigs, each its own main camera).
    eng::Camera* MainCamera();

    eng::RoutineHandle loop_;
};

}  // namespace game
