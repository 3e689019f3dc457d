#include "game/cameras/ProjectorSetup.h"

#include <cmath>
#include <glm/glm.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Projector.h"

namespace game {

bool ProjectorSetup::Apply() {
    auto* projector = GetComponent<eng::Projector>();
    if (!projector) {
        // Once per stretch without a projector, not once a frame.
        if (!reportedMissing_) eng::Log::Error("Projector component not found!");
        reportedMissing_ = true;
        applied_ = false;
        return false;
    }
    reportedMissing_ = false;
    const float farClip = projector->farClipPlane;
    // A zero (or negative) width or far clip has no rectangle to fit: the matching value the
    // projector already has is kept instead of dividing by zero.
    if (width > 0.0f && std::isfinite(length / width)) projector->aspectRatio = length / width;
    if (farClip > 0.0f && std::isfinite(farClip))
        projector->fieldOfView = glm::degrees(2.0f * std::atan(width * 0.5f / farClip));
    lastLength_ = length;
    lastWidth_ = width;
    lastFar_ = farClip;
    applied_ = true;
    return true;
}

void ProjectorSetup::OnFrame() {
    if (applied_) {
        const auto* projector = GetComponent<eng::Projector>();
        if (projector && length == lastLength_ && width == lastWidth_ && projector->farClipPlane == lastFar_)
            return;
    }
    Apply();
}

}  // namespace game
