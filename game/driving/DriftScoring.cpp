/*
 * Turns sliding into points, and points into money once the slide has been over for long enough.
 * DriftUpdate runs one step: it refreshes the labels, lets Score add points or run down the grace
 * time, then times the pop-up and shows or hides the panel. When the grace time is used up, CashIn
 * moves the running score into the scene totals and has CreditDriftMoney pay the whole units into
 * the store. SettleOnLeave does the last of this when the scene is left.
 */
#include "game/driving/DriftScoring.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/store/Store.h"
#include "engine/ui/Text.h"
#include "game/shell/InterfaceTexts.h"

namespace game {

namespace {

// Labels round to the nearest whole number with halves to even (the default rounding mode).
long long RoundHalfEven(double v) {
    // Converting a non-finite or out-of-range double to an integer is undefined, hence the zero
    // here and the clamp below, whose limit lies just inside the 64-bit range.
    if (!std::isfinite(v)) return 0;
    constexpr double LIMIT = 9.0e18;
    return static_cast<long long>(std::nearbyint(std::clamp(v, -LIMIT, LIMIT)));
}

eng::Text* TextAt(const std::vector<eng::Ref<eng::Text>>& texts, size_t i) {
    return i < texts.size() ? texts[i].Get() : nullptr;
}

}  // namespace

std::string DriftScoring::GroupThousands(long long value, int minDigits) {
    const bool negative = value < 0;
    // Negating after the conversion to unsigned also works for the smallest long long, whose
    // positive counterpart does not fit the signed type.
    std::string digits = std::to_string(negative ? -static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value));
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes in wherever the number of digits left is a multiple of three. Padding comes
        // first, so 42 with five digits becomes 00042 and then 00,042.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// The grace time is cut, not rounded: a score of 950.4 with 3.7 seconds left reads "0,950 (3)".
std::string DriftScoring::FormatRunningScore(float score, float graceSeconds, bool tessaroGames) {
    std::string text = GroupThousands(RoundHalfEven(score), 4);
    if (tessaroGames) return text;
    const long long grace =
        std::isfinite(graceSeconds) ? static_cast<long long>(std::trunc(graceSeconds)) : 0;
    return text + " (" + std::to_string(grace) + ")";
}

std::string DriftScoring::FormatEarning(float score) {
    // The pop-up shows +235$ for 2345 points, so this one label rounds halves away from zero.
    const double money = static_cast<double>(score) / 10.0;
    const long long whole = std::isfinite(money) ? static_cast<long long>(std::round(money)) : 0;
    return "+" + std::to_string(whole) + "$";
}

std::string DriftScoring::FormatSceneMoney(float money) {
    return "$" + GroupThousands(RoundHalfEven(money), 5);
}

std::string DriftScoring::FormatTotalScore(float total) {
    return GroupThousands(RoundHalfEven(total), 5) + "D";
}

float DriftScoring::PanelPulse(float time) {
    const float x = eng::math::Clamp01(eng::math::PingPong(time * 2.0f, 1.0f));
    // Smoothstep eases the scale between 1 and 1.1, and one full pulse takes a second: time 0.25
    // gives x = 0.5 and a scale of 1.05, time 0.5 gives the peak of 1.1.
    return 1.0f + 0.1f * (3.0f * x * x - 2.0f * x * x * x);
}

void DriftScoring::DriftUpdate(const CarSample& car, float dt, float time, const std::string& language,
                               bool tessaroGames, eng::Store& store) {
    // The labels are written before this step is scored, so they show the score as the previous
    // step left it.
    if (driftScore > 0.0f) {
        Display(time, language, tessaroGames);
    }
    if (car.exists) Score(car, dt, store);
    if (earningActive) {
        earningTimer -= dt;
        if (earningTimer <= 1e-4f) {  // the same allowance for summed float steps as the grace
            TurnOffEarning();
            earningActive = false;
        }
    }
    if (eng::SceneObject* panel = driftPanel.Get()) panel->SetActive(driftScore > 0.0f);
}

void DriftScoring::Display(float time, const std::string& language, bool tessaroGames) {
    std::string rating;
    if (eng::Text* label = TextAt(driftTexts, 3);
        label && InterfaceTexts::DriftRating(driftScore, language, rating)) {
        label->text = rating;
    }
    if (eng::SceneObject* panel = driftPanel.Get()) {
        const float s = PanelPulse(time);
        panel->transform().SetLocalScale({s, s, s});
    }
    if (eng::Text* label = TextAt(driftTexts, 0))
        label->text = FormatRunningScore(driftScore, driftTime, tessaroGames);
}

void DriftScoring::Score(const CarSample& car, float dt, eng::Store& store) {
    // Slip counts only while the rear wheels touch something; a car in the air gets 0 here.
    const float slip = car.rearWheelContact ? car.rearSidewaysSlip : 0.0f;
    const bool drifting = std::fabs(slip) > SLIP_THRESHOLD || (car.spinNeutral && car.steerInput != 0.0f);
    sliding_ = drifting;
    if (drifting) {
        driftScore += dt * (car.spinNeutral ? NEUTRAL_SPIN_POINTS_PER_SECOND : POINTS_PER_SECOND);
        // Any sliding step refills the grace time, so short breaks between slides keep one drift
        // going.
        driftTime = GRACE_SECONDS;
        return;
    }
    // The countdown stands still while the car is off the ground or out of fuel; the score is then
    // kept, not lost.
    if (driftScore > 0.0f && car.isGround && !isOutOfFuel) {
        driftTime -= dt;
        // 200 float steps of 0.02 s leave 1.0000038 s: allow for the rounding so the drift is
        // cashed in on the step that ends the fourth second.
        if (driftTime <= CASH_IN_AT + 1e-4f) CashIn(driftScore, store);
    }
}

void DriftScoring::CashIn(float s, eng::Store& store) {
    // Written as a negation so that a NaN score is turned away along with zero and negative ones.
    if (!(s > 0.0f)) return;
    driftMoney += s / 10.0f;
    driftResult += s;
    // Must follow the addition to driftMoney, as the amount owed is worked out from that total.
    CreditDriftMoney(store);
    eng::SceneObject* popup = earning.Get();
    eng::Text* label = earningText.Get();
    if (popup && label) {
        popup->SetActive(true);
        label->text = FormatEarning(s);
        earningTimer = EARNING_SECONDS;
        earningActive = true;
    }
    if (s > bestDriftScore) {
        bestDriftScore = s;
        store.SetFloat("BestDriftScore", bestDriftScore);
    }
    if (eng::Text* t = TextAt(driftTexts, 1)) t->text = FormatSceneMoney(driftMoney);
    if (eng::Text* t = TextAt(driftTexts, 2)) t->text = FormatTotalScore(driftResult);
    // Emptying the score is what keeps the same drift from being cashed in again on the next step.
    driftScore = 0.0f;
    driftTime = GRACE_SECONDS;
}

void DriftScoring::TurnOffEarning() {
    eng::SceneObject* popup = earning.Get();
    eng::Text* label = earningText.Get();
    if (!popup || !label) return;
    popup->SetActive(false);
    label->text.clear();
}

int DriftScoring::SettleOnLeave(eng::Store& store) {
    // A drift still sliding at the last scored step is not cashed in. The credit call below runs
    // either way, which gives an earlier failed payment another try.
    if (driftScore > 0.0f && !sliding_) CashIn(driftScore, store);
    return CreditDriftMoney(store);
}

int DriftScoring::CreditDriftMoney(eng::Store& store) {
    // Works from running totals, so fractions carry over: 234.5 earned pays 234, and when the
    // total reaches 300.7 the next payment is 300 - 234 = 66.
    const double earned = std::isfinite(driftMoney) ? std::trunc(static_cast<double>(driftMoney)) : 0.0;
    const double owed =
        std::min(earned - creditedMoney_, static_cast<double>(std::numeric_limits<int>::max()));
    if (!(owed >= 1.0)) return 0;
    // The balance is a 32-bit integer in the store: AddInt saturates rather than wraps. What the
    // ceiling swallowed counts as credited, so it is not retried on every save.
    const eng::Store::IntChange change = store.AddInt("CashMoney", static_cast<int>(owed));
    // creditedMoney_ is left unchanged on failure, so the amount stays owed and the next call
    // includes it.
    if (!change.done) {
        eng::Log::Error("Drift money of " + std::to_string(static_cast<int>(owed)) +
                        " could not be added to the balance; it is retried when the scene is left");
        return 0;
    }
    const int added = change.after - change.before;
    if (added < static_cast<int>(owed))
        eng::Log::Warning("Money balance is at its ceiling; " +
                          std::to_string(static_cast<int>(owed) - added) +
                          " of the drift money could not be added");
    creditedMoney_ += static_cast<int>(owed);
    return added;
}

}  // namespace game
