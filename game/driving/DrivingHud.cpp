/*
 * Turns plain car and control numbers into what the driving HUD shows, without touching a widget
 * or keeping anything between calls. The speed that Speed returns is the input of SpeedNeedleZ,
 * and Lever followed by LeverValue snaps a slider to 0, 0.5 or 1. Where a result depends on the
 * past, as in BoostEdgeAlpha and TransmissionFor, the caller passes the earlier value back in.
 */
#include "game/driving/DrivingHud.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace game {

DrivingHud::SpeedReadout DrivingHud::Speed(float carSpeed) {
    SpeedReadout r;
    r.shown = eng::math::Finite(carSpeed) * DASHBOARD_FACTOR;
    // Far beyond any car's top speed; keeps the integer conversion defined.
    const float bounded = eng::math::Clamp(r.shown, -1.0e6f, 1.0e6f);
    r.whole = eng::math::RoundToInt(bounded);
    r.hundreds = r.whole / 100;
    r.tens = (r.whole / 10) % 10;
    r.units = r.whole % 10;
    return r;
}

float DrivingHud::SpeedNeedleZ(float shownSpeed) {
    return -eng::math::Clamp(eng::math::Finite(shownSpeed), 0.0f, SPEED_NEEDLE_END);
}

float DrivingHud::RevNeedleZ(float highEnginePitch, bool tessaroGames) {
    const float p = eng::math::Finite(highEnginePitch);
    // Pitch 0.5 to 2 is spread over 0 to 1. A pitch of 1.25 gives t = 0.5, so the needle stands at
    // -182.5 degrees, or at -187.5 with tessaroGames.
    const float t = eng::math::Clamp01(p >= 0.5f ? (std::min(p, 2.0f) - 0.5f) / 1.5f : 0.0f);
    return tessaroGames ? -325.0f * t - 25.0f : -235.0f * t - 65.0f;
}

std::string DrivingHud::GearLabel(bool isReverse, bool canControl, bool changingGear, int currentGear) {
    if (isReverse) return "R";
    if (!canControl || changingGear) return "N";
    return std::to_string(currentGear + 1);
}

DrivingHud::LeverPosition DrivingHud::Lever(float value) {
    if (value >= 0.7f) return LeverPosition::Upper;
    if (value <= 0.3f) return LeverPosition::Lower;
    return LeverPosition::Middle;
}

float DrivingHud::LeverValue(LeverPosition position) {
    switch (position) {
        case LeverPosition::Upper:
            return 1.0f;
        case LeverPosition::Lower:
            return 0.0f;
        case LeverPosition::Middle:
            break;
    }
    return 0.5f;
}

int DrivingHud::TransmissionFor(int controllerChoise, int previous) {
    switch (controllerChoise) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 3:
            return 2;
        default:
            return previous;
    }
}

float DrivingHud::BoostEdgeAlpha(float currentAlpha, bool boostingWhileMoving, float dt) {
    // A step of 0.02 s closes 4% of the remaining gap; the clamp keeps a very long step from
    // overshooting the target.
    return eng::math::Lerp(currentAlpha, boostingWhileMoving ? BOOST_EDGE_ALPHA : 0.0f,
                           eng::math::Clamp01(2.0f * dt));
}

}  // namespace game
