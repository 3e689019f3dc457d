/*
 * Scales a button from the size saved in OnStart, not from its current one, so repeated presses
 * never accumulate.
 */
#include "game/controls/TouchScale.h"

#include "engine/core/Transform.h"

namespace game {

void TouchScale::OnStart() {
    initialScale = transform().localScale();
}

void TouchScale::ButtonDown() {
    transform().SetLocalScale(initialScale * scaleDownMultiplier);
}

void TouchScale::ButtonUp() {
    transform().SetLocalScale(initialScale);
}

}  // namespace game
