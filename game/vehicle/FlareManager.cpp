/*
 * Sets each lamp flare's brightness every frame from a single camera, by inverse distance and a
 * linear falloff with the viewing angle. Start collects the cameras and records each flare's own
 * brightness; later frames multiply that record, not the previous result, so the fade does not
 * compound. Flares too dim to see are switched off but still computed, which lets them come back.
 */
#include "game/vehicle/FlareManager.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "game/driving/MainManager.h"

namespace game {

namespace {
constexpr float VISIBLE_BRIGHTNESS = 0.01f;  // below it the flare is switched off
constexpr float MIN_DISTANCE = 0.01f;        // m; a camera inside the lamp sees it at this range
}  // namespace

void FlareManager::OnCreate() {
    if (eng::SceneObject* m = engine().FindByTag("Manager")) mainManager = m->GetComponent<MainManager>();
    frontInitialBrightness.assign(frontFlares.size(), 0.0f);
    backInitialBrightness.assign(backFlares.size(), 0.0f);
}

void FlareManager::OnStart() {
    activeCameras.clear();
    if (MainManager* m = mainManager.Get()) {
        activeCameras = m->gameCameras;
    } else {
        // Without a manager the cameras are listed once, here; one created later is not
        // considered.
        for (eng::Camera* c : eng::Camera::allCameras(engine())) activeCameras.emplace_back(c);
    }
    frontInitialBrightness.assign(frontFlares.size(), 0.0f);
    backInitialBrightness.assign(backFlares.size(), 0.0f);
    // Must run before the first fade: a later reading would record an already faded brightness as
    // the original.
    for (size_t i = 0; i < frontFlares.size(); ++i)
        if (eng::LensFlare* f = frontFlares[i].Get()) frontInitialBrightness[i] = f->brightness;
    for (size_t i = 0; i < backFlares.size(); ++i)
        if (eng::LensFlare* f = backFlares[i].Get()) backInitialBrightness[i] = f->brightness;
}

eng::Camera* FlareManager::GetActiveCamera(const std::vector<eng::Ref<eng::Camera>>& cams) {
    for (const auto& c : cams) {
        eng::Camera* cam = c.Get();
        // List order is the priority when several cameras are on.
        if (cam && cam->enabled() && cam->object().IsActiveInTree()) return cam;
    }
    return nullptr;
}

float FlareManager::Brightness(float distance, float angleDegrees, float distanceMultiplier, float fadeAngle,
                               float original) {
    // The negated test also stops NaN, and keeps the division by fadeAngle valid.
    if (!(fadeAngle > 0.0f)) return 0.0f;  // no fade cone: nothing shows
    const float d = std::max(eng::math::Finite(distance), MIN_DISTANCE);
    // With a multiplier of 4 and a fade angle of 90, a camera 8 m away at 45 degrees gets 4 / 8 *
    // 0.5 = 0.25 of the original. Past 90 degrees the clamp gives 0.
    return distanceMultiplier / d * eng::math::Clamp01((fadeAngle - angleDegrees) / fadeAngle) * original;
}

void FlareManager::UpdateFlareEffect(eng::LensFlare& lf, float originalBrightness, const eng::Camera& cam,
                                     bool isReverse) {
    const eng::Vec3 toCamera = cam.transform().position() - lf.transform().position();
    // The axis comes from this component's object, not from the flare, so turning a lamp alone
    // does not turn its beam.
    const eng::Vec3 axis = isReverse ? -transform().forward() : transform().forward();
    const float d = eng::Magnitude(toCamera);
    float angle = 0.0f;
    // A zero vector has no direction; the angle then stays 0, as if seen head-on.
    if (d > 0.0f && eng::Magnitude(axis) > 0.0f) {
        angle = eng::Angle(toCamera, axis);
    }
    lf.brightness = Brightness(d, angle, distanceMultiplier, fadeAngle, originalBrightness);
    const bool shown = lf.brightness > VISIBLE_BRIGHTNESS;
    if (lf.enabled() != shown) lf.SetEnabled(shown);
}

void FlareManager::OnFrame() {
    if (activeCameras.empty()) return;
    eng::Camera* cam = GetActiveCamera(activeCameras);
    // With no usable camera the flares keep their last brightness.
    if (!cam) return;
    for (size_t i = 0; i < frontFlares.size(); ++i) {
        eng::LensFlare* f = frontFlares[i].Get();
        // A flare added after start has no recorded brightness; it gets 0 and is switched off.
        if (f)
            UpdateFlareEffect(*f, i < frontInitialBrightness.size() ? frontInitialBrightness[i] : 0.0f, *cam,
                              false);
    }
    for (size_t i = 0; i < backFlares.size(); ++i) {
        eng::LensFlare* f = backFlares[i].Get();
        if (f)
            UpdateFlareEffect(*f, i < backInitialBrightness.size() ? backInitialBrightness[i] : 0.0f, *cam,
                              true);
    }
}

}  // namespace game
