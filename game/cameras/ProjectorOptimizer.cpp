/*
 * A routine started on enable counts frames and, when the current level's interval is up,
 * classifies the projector by squared distance and viewport position. A changed level is applied
 * and also sets the next interval, so a near projector can be checked often and a far or hidden
 * one seldom. OnCreate has to run first, because it caches the squared limits, the unwidened field
 * of view and the material to fade. While the level stays the same Evaluate writes nothing to the
 * projector.
 */
#include "game/cameras/ProjectorOptimizer.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Projector.h"

namespace game {

namespace {
// Share of the projector's strength at each visible level, and the blob shadow's full
// strength ("_Strength" is this times the share).
constexpr float MEDIUM_SCALE = 0.7f, LOW_SCALE = 0.4f;
constexpr float FULL_STRENGTH = 0.6f;
// Low quality widens the projection so its fading, blurrier spot still covers the car.
constexpr float LOW_FIELD_OF_VIEW = 1.1f;
// Viewport margin: a projector just off screen can still paint onto what is visible.
constexpr float VIEW_MIN = -0.2f, VIEW_MAX = 1.2f;
}  // namespace

void ProjectorOptimizer::OnCreate() {
    _projector = GetComponent<eng::Projector>();
    _mainCam = eng::Camera::main(engine());
    _camTransform = _mainCam ? &_mainCam->object() : nullptr;
    SettingsChanged();
    // The widening for Low multiplies this stored value and not the live one, so repeated level
    // changes do not widen the spot further and further.
    if (eng::Projector* p = _projector.Get()) _cachedFieldOfView = p->fieldOfView;
    if (autoSwitchShaders) SwitchShaders();
    if (eng::Projector* p = _projector.Get()) _projectorMaterial = p->material;
}

// Squaring the limits lets Classify compare squared lengths without a root: 8, 15 and 25 m become
// 64, 225 and 625.
void ProjectorOptimizer::SettingsChanged() {
    _sqrHighDist = highQualityDistance * highQualityDistance;
    _sqrMediumDist = mediumQualityDistance * mediumQualityDistance;
    _sqrCullDist = cullingDistance * cullingDistance;
}

void ProjectorOptimizer::SwitchShaders() {
    eng::Projector* p = _projector.Get();
    if (!p || !p->material) return;
    // The shader is changed on the projector's own material object, not on a copy, so whatever
    // else holds that material gets the lighter shader too.
    eng::Material& m = *p->material;
    if (m.shader() == "Projector/Light" && !mobileShaderLight.empty()) {
        m.SetShader(mobileShaderLight);
        eng::Log::Info("[ProjectorOptimizer] Light shader ? Mobile/Light");
    } else if (m.shader() == "Projector/Multiply" && !mobileShaderMultiply.empty()) {
        m.SetShader(mobileShaderMultiply);
        eng::Log::Info("[ProjectorOptimizer] Multiply shader ? Mobile/Multiply");
    }
}

// The interval outlives a disable: a projector last seen at Low waits that level's number of
// frames before its first check.
void ProjectorOptimizer::OnEnable() {
    _frameCounter = 0;
    loop_ = StartRoutine(EvaluationLoop());
}

void ProjectorOptimizer::OnDisable() {
    StopRoutine(loop_);
}

eng::Routine ProjectorOptimizer::EvaluationLoop() {
    for (;;) {
        // At or past the period: a period edited below the counter still evaluates.
        if (++_frameCounter >= _currentInterval) {
            _frameCounter = 0;
            Evaluate();
        }
        co_await eng::NextFrame();
    }
}

eng::Camera* ProjectorOptimizer::MainCamera() {
    eng::Camera* cam = _mainCam.Get();
    if (!cam || !cam->enabled() || !cam->object().IsActiveInTree()) {
        cam = eng::Camera::main(engine());
        _mainCam = cam;
        _camTransform = cam ? &cam->object() : nullptr;
    }
    return cam;
}

// Culling is tested first, so being out of view beats being near. With the default limits and the
// projector in view, 5 m gives High, 12 m (144) Medium, 20 m (400) Low and 30 m (900) Culled.
ProjectorOptimizer::QualityLevel ProjectorOptimizer::Classify() {
    eng::Camera* cam = MainCamera();
    if (!cam) return QualityLevel::High;
    const eng::Vec3 at = _projector ? _projector->transform().position() : transform().position();
    const eng::Vec3 d = at - cam->transform().position();
    const float sqr = glm::dot(d, d);
    bool outOfView = false;
    if (enableFrustumCulling) {
        const eng::Vec3 v = cam->WorldToViewportPoint(at);
        // The z test is needed because a point behind the camera can still land inside the x and y
        // range. Negating the whole inside test makes a NaN coordinate count as out of view.
        outOfView = !(v.x > VIEW_MIN && v.x < VIEW_MAX && v.y > VIEW_MIN && v.y < VIEW_MAX && v.z > 0.0f);
    }
    if ((enableCulling && sqr > _sqrCullDist) || outOfView) return QualityLevel::Culled;
    // With enableLOD off, only High and Culled are left.
    if (!enableLOD || sqr < _sqrHighDist) return QualityLevel::High;
    if (sqr < _sqrMediumDist) return QualityLevel::Medium;
    return QualityLevel::Low;
}

void ProjectorOptimizer::Evaluate() {
    // Classify answers High when there is no camera, so without this return a culled projector
    // would be switched back on.
    if (!MainCamera()) return;
    const QualityLevel level = Classify();
    if (level != _currentQuality) ApplyLevel(level);
}

void ProjectorOptimizer::ApplyLevel(QualityLevel level) {
    _currentQuality = level;
    eng::Projector* p = _projector.Get();
    if (level == QualityLevel::Culled) {
        // Strength and field of view stay as they were; whichever visible level comes next sets
        // them again.
        if (p) p->SetEnabled(false);
        _currentInterval = updateIntervalLow;
        return;
    }
    float scale = 1.0f, fov = _cachedFieldOfView;
    switch (level) {
        case QualityLevel::High:
            _currentInterval = updateIntervalHigh;
            break;
        case QualityLevel::Medium:
            _currentInterval = updateIntervalMedium;
            scale = MEDIUM_SCALE;
            break;
        default:
            _currentInterval = updateIntervalLow;
            scale = LOW_SCALE;
            fov = _cachedFieldOfView * LOW_FIELD_OF_VIEW;
            break;
    }
    if (!p) return;
    p->SetEnabled(true);
    p->fieldOfView = fov;
    if (eng::Material* m = _projectorMaterial.get()) {
        if (m->HasProperty("_Intensity")) m->SetFloat("_Intensity", scale);
        // This gives 0.6 at High, 0.42 at Medium and 0.24 at Low.
        if (m->HasProperty("_Strength")) m->SetFloat("_Strength", scale * FULL_STRENGTH);
    }
}

}  // namespace game
