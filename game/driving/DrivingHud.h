#pragma once
#include <string>

namespace game {

// The number work of the driving HUD: speed digits and needles, the gear label, the
// three-position gear lever and the boost screen edge. The driving-scene manager puts the
// results on its widgets every frame.
class DrivingHud {
  public:
    // carSpeed is in the car's speed unit; the dashboard shows 1.4 times it.
    static constexpr float DASHBOARD_FACTOR = 1.4f;
    static constexpr float SPEED_NEEDLE_END = 330.0f;  // degrees
    static constexpr float BOOST_EDGE_ALPHA = 0.65f;

    struct SpeedReadout {
        float shown = 0.0f;  // S, the dashboard speed
        int whole = 0;       // N, S rounded with halves to even
        int hundreds = 0;    // N / 100; more than one digit above 999
        int tens = 0;
        int units = 0;
    };
    static SpeedReadout Speed(float carSpeed);
    // z rotation of the speed needle: -S held to 0..-330 degrees.
    static float SpeedNeedleZ(float shownSpeed);
    // z rotation of the rev needle from the pitch of the car's high engine sound.
    static float RevNeedleZ(float highEnginePitch, bool tessaroGames);
    // "R" in reverse, "N" with the engine off or mid-shift, else the gear number from 1.
    static std::string GearLabel(bool isReverse, bool canControl, bool changingGear, int currentGear);

    enum class LeverPosition { Lower, Middle, Upper };
    // The lever snaps: at least 0.7 is the upper position (reverse), at most 0.3 the lower
    // (drive), anything between the middle (automatic).
    static LeverPosition Lever(float value);
    static float LeverValue(LeverPosition position);
    // Which scheme's lever decides for all: scheme 0 -> 0, 1 -> 1, 3 -> 2; others keep previous.
    static int TransmissionFor(int controllerChoise, int previous);
    // Alpha of the boost edge after one step toward 0.65 (boosting while moving) or 0.
    static float BoostEdgeAlpha(float currentAlpha, bool boostingWhileMoving, float dt);
};

}  // namespace game
