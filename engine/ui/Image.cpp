/*
 * Turns fillAmount into a drawable share: 1.3 reads as 1, -0.2 as 0, and NaN or infinity as 0 with
 * one warning per image.
 */
#include "engine/ui/Image.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace eng {

float Image::fill() const {
    if (!std::isfinite(fillAmount)) {
        if (!warned_) {
            warned_ = true;
            Log::Warning("Image \"" + object().name + "\": fill amount is not a number; showing it empty");
        }
        return 0.0f;
    }
    return math::Clamp01(fillAmount);
}

}  // namespace eng
