/*
 * Puts every look setting, the sun included, back to its default.
 */
#include "engine/render/RenderSettings.h"

namespace eng {

void RenderSettings::Reset() {
    *this = RenderSettings();
}

}  // namespace eng
