#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace eng {
class SceneObject;
class Store;
class Text;
}  // namespace eng

namespace game {

// Drift scoring and earnings of the driving scene: while the rear of the car slides a score
// grows; four seconds after the slide a tenth of it becomes money, the best drift is kept in
// the store and a pop-up shows the money. The whole dollars of that money are added to
// "CashMoney" in the same step that shows them, so no way out of the scene and no crash can lose
// them. The driving-scene manager derives from this and feeds it one sample of the car per
// physics step.
class DriftScoring {
  public:
    float driftScore = 0.0f;   // score of the drift in progress
    float driftTime = 5.0f;    // seconds of grace before the drift in progress is cashed in
    float driftMoney = 0.0f;   // money earned by every drift since the scene started
    float driftResult = 0.0f;  // sum of the cashed drift scores since the scene started
    float bestDriftScore = 0.0f;
    bool earningActive = false;
    float earningTimer = 0.0f;  // seconds left for the pop-up
    eng::Ref<eng::SceneObject> earning;
    eng::Ref<eng::Text> earningText;
    eng::Ref<eng::SceneObject> driftPanel;
    // 0 running score, 1 money of the scene, 2 total score, 3 rating.
    std::vector<eng::Ref<eng::Text>> driftTexts;
    bool isOutOfFuel = false;  // the fuel break freezes the grace timer

    static constexpr float GRACE_SECONDS = 5.0f;
    static constexpr float CASH_IN_AT = 1.0f;  // grace left when the drift is cashed in
    static constexpr float SLIP_THRESHOLD = 0.25f;
    static constexpr float POINTS_PER_SECOND = 300.0f;
    static constexpr float NEUTRAL_SPIN_POINTS_PER_SECOND = 75.0f;
    static constexpr float EARNING_SECONDS = 1.0f;

    // What the scoring reads from the car in one physics step.
    struct CarSample {
        bool exists = false;
        bool rearWheelContact = false;  // wheel 3 touches the ground
        float rearSidewaysSlip = 0.0f;  // wheel 3's sideways slip
        bool spinNeutral = false;
        float steerInput = 0.0f;
        bool isGround = true;
    };

    // One physics step: display, scoring, pop-up timer and panel visibility. time is the game
    // clock in seconds (for the panel's pulse).
    void DriftUpdate(const CarSample& car, float dt, float time, const std::string& language,
                     bool tessaroGames, eng::Store& store);
    // A drift of score s ends: money (credited at once), totals, pop-up and best score.
    void CashIn(float s, eng::Store& store);
    // The scene is being left: a drift whose slide has ended but whose grace is still open is
    // cashed in now, as if its grace had run out. A drift still sliding is not cashed: the slide
    // has not ended. Then credits whatever is still owed. Returns the dollars credited.
    int SettleOnLeave(eng::Store& store);
    void TurnOffEarning();
    // Adds to "CashMoney" the whole dollars of driftMoney not credited yet (one transaction on
    // the store's file), so saving twice never pays twice. Returns the dollars added.
    int CreditDriftMoney(eng::Store& store);
    int creditedMoney() const { return creditedMoney_; }

    // Label formats.
    // "12,346 (5)", or "12,346" with tessaroGames: at least four digits.
    static std::string FormatRunningScore(float score, float graceSeconds, bool tessaroGames);
    // "+235$" for a score of 2345: a tenth of the score, halves rounded up.
    static std::string FormatEarning(float score);
    // "$00,123" for 123.4: at least five digits.
    static std::string FormatSceneMoney(float money);
    // "01,234D" for 1234: at least five digits.
    static std::string FormatTotalScore(float total);
    // Digits of a whole number with "," between thousands, zero-padded to minDigits.
    static std::string GroupThousands(long long value, int minDigits);
    // Uniform scale of the drift panel at game time t: 1 .. 1.1, period one second.
    static float PanelPulse(float time);

  private:
    void Display(float time, const std::string& language, bool tessaroGames);
    void Score(const CarSample& car, float dt, eng::Store& store);

    int creditedMoney_ = 0;  // whole dollars of driftMoney already added to "CashMoney"
    bool sliding_ = false;   // the last scoring step found the car drifting
};

}  // namespace game
