/*
 * Drives the drift scorer with hand-made car samples at a fixed step and checks points, grace
 * period, money and the texts on screen. Steps feeds one sample repeatedly and moves a shared
 * clock along, so consecutive calls form one continuous drive: a slide builds up the score, grip
 * runs down driftTime, and the cash-in turns the score into money. Other tests call CashIn,
 * CreditDriftMoney and SettleOnLeave directly to pin down what reaches the stored balance. The
 * store is kept by the engine, so it is shared by the scorers within a test.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/Store.h"
#include "engine/ui/Text.h"
#include "game/driving/DriftScoring.h"
#include "game/shell/InterfaceTexts.h"

using namespace eng;
using game::DriftScoring;

namespace {

constexpr float STEP = 0.02f;

class DriftScoringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        engine.BeginBatch();
        panel = engine.CreateObject("Drift Panel");
        popup = engine.CreateObject("Earning");
        popupLabel = engine.CreateObject("Label", popup)->AddComponent<Text>();
        // By position, 0 shows the running score with a number in brackets, 1 the money, 2 the
        // points and 3 the rating.
        for (int i = 0; i < 4; ++i) labels.push_back(engine.CreateObject("Drift Text")->AddComponent<Text>());
        engine.EndBatch();
        popup->SetActive(false);
        drift.driftPanel = panel;
        drift.earning = popup;
        drift.earningText = popupLabel;
        for (Text* t : labels) drift.driftTexts.emplace_back(t);
    }
    void TearDown() override { Log::SetEcho(true); }

    // A slip of 0.4 counts as a slide, and so does -0.3, while the 0.05 of Gripping does not.
    static DriftScoring::CarSample Sliding(float slip = 0.4f) {
        DriftScoring::CarSample s;
        s.exists = true;
        s.rearWheelContact = true;
        s.rearSidewaysSlip = slip;
        return s;
    }
    static DriftScoring::CarSample Gripping() { return Sliding(0.05f); }
    void Steps(const DriftScoring::CarSample& s, int n, const std::string& language = "English") {
        for (int i = 0; i < n; ++i) {
            // The clock is passed before it advances, so the first step sees exactly the value a
            // test has put there.
            drift.DriftUpdate(s, STEP, clock, language, false, engine.store());
            clock += STEP;
        }
    }

    Engine engine;
    DriftScoring drift;
    SceneObject* panel = nullptr;
    SceneObject* popup = nullptr;
    Text* popupLabel = nullptr;
    std::vector<Text*> labels;
    float clock = 0.0f;
};

}  // namespace

// 100 steps are 2 s, so 300 a second gives 600 and 75 a second gives 150. The grace counter
// driftTime stays full at 5 while the car slides.
TEST_F(DriftScoringTest, ASlideScoresThreeHundredPointsPerSecondAndNeutralSpinSeventyFive) {
    Steps(Sliding(), 100);
    EXPECT_NEAR(drift.driftScore, 600.0f, 0.01f);
    EXPECT_FLOAT_EQ(drift.driftTime, 5.0f);
    EXPECT_TRUE(panel->IsActiveSelf());

    // This scorer has no panel or labels assigned, and scoring has to work without them.
    DriftScoring spin;
    DriftScoring::CarSample s = Sliding();
    s.spinNeutral = true;
    for (int i = 0; i < 100; ++i) spin.DriftUpdate(s, STEP, 0.0f, "English", false, engine.store());
    EXPECT_NEAR(spin.driftScore, 150.0f, 0.01f);
}

TEST_F(DriftScoringTest, SlipOnlyCountsWithTheRearWheelOnTheGround) {
    DriftScoring::CarSample air = Sliding(0.9f);
    air.rearWheelContact = false;
    Steps(air, 50);
    EXPECT_EQ(drift.driftScore, 0.0f);
    EXPECT_FALSE(panel->IsActiveSelf());

    DriftScoring::CarSample burnout = air;  // neutral spin with the wheel up, steering held
    burnout.spinNeutral = true;
    burnout.steerInput = -0.3f;
    Steps(burnout, 50);
    EXPECT_NEAR(drift.driftScore, 75.0f, 0.01f);
    burnout.steerInput = 0.0f;  // steering centred: no drift
    const float before = drift.driftScore;
    // Centred steering ends the drift, so ten steps take 0.2 s off the grace counter.
    Steps(burnout, 10);
    EXPECT_FLOAT_EQ(drift.driftScore, before);
    EXPECT_LT(drift.driftTime, 5.0f);

    DriftScoring::CarSample negative = Sliding(-0.3f);  // the other way
    // Slip is judged by its size and not its sign, and a single sliding step refills the counter.
    Steps(negative, 1);
    EXPECT_FLOAT_EQ(drift.driftTime, 5.0f);
}

// The cash-in comes when the counter has dropped by 4 s, from 5 to 1, and not at zero: that is 200
// gripping steps of 0.02 s. The 600 points then go to driftResult, a tenth of them becomes money,
// and score and counter are reset.
TEST_F(DriftScoringTest, ADriftIsCashedInFourSecondsAfterTheSlide) {
    Steps(Sliding(), 100);
    Steps(Gripping(), 199);
    EXPECT_GT(drift.driftScore, 0.0f) << "not yet at 3.98 s";
    Steps(Gripping(), 1);
    EXPECT_EQ(drift.driftScore, 0.0f);
    EXPECT_FLOAT_EQ(drift.driftTime, 5.0f);
    EXPECT_NEAR(drift.driftMoney, 60.0f, 0.01f);
    EXPECT_NEAR(drift.driftResult, 600.0f, 0.1f);
    EXPECT_TRUE(popup->IsActiveSelf());
    EXPECT_EQ(popupLabel->text, "+60$");
    EXPECT_EQ(labels[1]->text, "$00,060");
    EXPECT_EQ(labels[2]->text, "00,600D");
    EXPECT_FALSE(panel->IsActiveSelf());
    Steps(Gripping(), 48);  // the cash-in step already counted down once
    EXPECT_TRUE(popup->IsActiveSelf());
    Steps(Gripping(), 1);
    EXPECT_FALSE(popup->IsActiveSelf()) << "the pop-up shows for one second";
    EXPECT_EQ(popupLabel->text, "");
    EXPECT_FALSE(drift.earningActive);
}

TEST_F(DriftScoringTest, GraceStandsStillInTheAirAndDuringTheFuelBreakAndASecondSlideContinues) {
    Steps(Sliding(), 50);
    DriftScoring::CarSample airborne = Gripping();
    airborne.isGround = false;
    // 300 steps are 6 s, longer than the 4 s grace, so a counter that kept running would have
    // cashed the drift in.
    Steps(airborne, 300);
    EXPECT_FLOAT_EQ(drift.driftTime, 5.0f);
    drift.isOutOfFuel = true;
    Steps(Gripping(), 300);
    EXPECT_FLOAT_EQ(drift.driftTime, 5.0f);
    EXPECT_GT(drift.driftScore, 0.0f);
    drift.isOutOfFuel = false;
    Steps(Gripping(), 150);
    EXPECT_NEAR(drift.driftTime, 2.0f, 1e-3f);
    Steps(Sliding(), 50);  // back into a slide within the grace period: the same drift goes on
    EXPECT_FLOAT_EQ(drift.driftTime, 5.0f);
    // One second of sliding before the break and one after it add up to 600, and the zero in
    // driftResult shows that no cash-in came between.
    EXPECT_NEAR(drift.driftScore, 600.0f, 0.01f);
    EXPECT_EQ(drift.driftResult, 0.0f);
}

// Scores of exactly 0, 1000, 10000 and 50000 belong to no band: DriftRating then returns false and
// leaves the string it was given alone. Null texts in the table mark those rows.
TEST_F(DriftScoringTest, RatingFollowsTheRunningScoreAndLanguage) {
    struct Case {
        float score;
        const char* english;
        const char* turkish;
    } cases[] = {
        {500, "EASY DRIFT!", "KOLAY DRIFT!"},
        {1000, nullptr, nullptr},
        {5000, "GOOD DRIFT!", "GÜZEL DRIFT!"},
        {10000, nullptr, nullptr},
        {15000, "GREAT DRIFT!", "HARİKA DRIFT!"},
        {25000, "SUPER DRIFT!", "SÜPER DRIFT!"},
        {35000, "AMAZING DRIFT!", "MUHTEŞEM DRIFT!"},
        {45000, "INSANE DRIFT!", "İNANILMAZ DRIFT!"},
        {50000, nullptr, nullptr},
        {50000.5f, "DRIFT KING!", "DRIFT KRALI!"},
        {0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        for (const char* language : {"English", "Turkish"}) {
            std::string rating = "previous";
            bool changed = game::InterfaceTexts::DriftRating(c.score, language, rating);
            const char* expected = std::string(language) == "English" ? c.english : c.turkish;
            EXPECT_EQ(changed, expected != nullptr) << c.score;
            EXPECT_EQ(rating, expected ? expected : "previous") << c.score << " " << language;
        }
    }
    // On the label: a score of exactly 1000 keeps the rating it had.
    labels[3]->text = "earlier";
    drift.driftScore = 1000.0f;
    Steps(Gripping(), 1, "Turkish");
    EXPECT_EQ(labels[3]->text, "earlier");
    drift.driftScore = 1200.0f;
    Steps(Gripping(), 1, "Turkish");
    EXPECT_EQ(labels[3]->text, "GÜZEL DRIFT!");
    EXPECT_EQ(labels[0]->text, "1,200 (4)");
}

TEST_F(DriftScoringTest, PanelPulsesBetweenOneAndOnePointOnce) {
    for (float t = 0.0f; t < 2.0f; t += 0.05f) {
        float s = DriftScoring::PanelPulse(t);
        EXPECT_GE(s, 1.0f);
        EXPECT_LE(s, 1.1f + 1e-6f);
    }
    EXPECT_FLOAT_EQ(DriftScoring::PanelPulse(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(DriftScoring::PanelPulse(0.5f), 1.1f);
    EXPECT_FLOAT_EQ(DriftScoring::PanelPulse(0.25f), 1.05f);
    drift.driftScore = 10.0f;
    // The update receives 0.5 as its time, where the pulse is at its widest, so one step must
    // leave the panel at 1.1.
    clock = 0.5f;
    Steps(Sliding(), 1);
    EXPECT_FLOAT_EQ(panel->transform().localScale().x, 1.1f);
}

// 600 does not beat 700 and leaves it standing; 900 replaces it in the store and in the scorer.
// Both amounts are added to driftResult, 600 + 900 = 1500, and the zero adds nothing.
TEST_F(DriftScoringTest, BestScoreIsStoredWhenCashedInAndOnlyWhenBetter) {
    engine.store().SetFloat("BestDriftScore", 700.0f);
    drift.bestDriftScore = 700.0f;
    drift.CashIn(600.0f, engine.store());
    EXPECT_FLOAT_EQ(engine.store().GetFloat("BestDriftScore"), 700.0f);
    drift.CashIn(900.0f, engine.store());
    EXPECT_FLOAT_EQ(engine.store().GetFloat("BestDriftScore"), 900.0f);
    EXPECT_FLOAT_EQ(drift.bestDriftScore, 900.0f);
    drift.CashIn(0.0f, engine.store());  // nothing to cash
    EXPECT_NEAR(drift.driftResult, 1500.0f, 1e-3f);
}

// The balance takes whole dollars while driftMoney keeps the fraction. 999.9 points are 99.99, so
// 99 are credited and 571 becomes 670; 10.2 points more bring the total to 101.01, and 101 less
// the 99 already credited leaves 2.
TEST_F(DriftScoringTest, CashingInCreditsWholeDollarsAtOnceAndSavingNeverPaysTwice) {
    engine.store().SetInt("CashMoney", 571);
    drift.CashIn(999.9f, engine.store());
    EXPECT_NEAR(drift.driftMoney, 99.99f, 1e-3f);
    EXPECT_EQ(engine.store().GetInt("CashMoney"), 670) << "credited in the step that shows it";
    EXPECT_EQ(drift.CreditDriftMoney(engine.store()), 0);
    EXPECT_EQ(drift.SettleOnLeave(engine.store()), 0);
    EXPECT_EQ(engine.store().GetInt("CashMoney"), 670) << "a save pays nothing twice";
    EXPECT_NEAR(drift.driftMoney, 99.99f, 1e-3f) << "the running total stays as it is";
    drift.CashIn(10.2f, engine.store());  // 101.01 in all: two more whole dollars
    EXPECT_EQ(engine.store().GetInt("CashMoney"), 672);
    EXPECT_EQ(drift.creditedMoney(), 101);
}

// 5000 points are 500 money, but only 47 fit under the 32-bit maximum. The next call still returns
// 0, because the part that did not fit counts as dealt with.
TEST_F(DriftScoringTest, MoneyNeverWrapsPastTheLargestBalance) {
    engine.store().SetInt("CashMoney", 2147483600);
    drift.CashIn(5000.0f, engine.store());
    EXPECT_EQ(engine.store().GetInt("CashMoney"), 2147483647);
    EXPECT_EQ(drift.CreditDriftMoney(engine.store()), 0) << "what the ceiling swallowed is not retried";
    EXPECT_EQ(engine.store().GetInt("CashMoney"), 2147483647);
}

// Leaving the scene: a drift in its grace is paid as if the grace had run out; a drift still
// sliding is not (its slide has not ended).
TEST_F(DriftScoringTest, LeavingCashesADriftInItsGraceButNotOneStillSliding) {
    struct Case {
        const char* what;
        int gripSteps;  // physics steps since the slide ended; -1: still sliding
        int paid;
    };
    const Case cases[] = {
        {"still sliding", -1, 0},
        {"0.02 s into the grace", 1, 60},
        {"2 s into the grace", 100, 60},
        {"3.9 s into the grace", 195, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one store, so the balance is put back each time, while the scorer is
        // new.
        engine.store().SetInt("CashMoney", 571);
        DriftScoring d;
        auto step = [&](const DriftScoring::CarSample& s) {
            d.DriftUpdate(s, STEP, 0.0f, "English", false, engine.store());
        };
        for (int i = 0; i < 100; ++i) step(Sliding());  // 600 points: 60 money
        // With -1 this loop does not run, which leaves the car sliding at the moment of leaving.
        for (int i = 0; i < c.gripSteps; ++i) step(Gripping());
        ASSERT_GT(d.driftScore, 0.0f) << "not yet cashed by its grace";
        d.SettleOnLeave(engine.store());
        EXPECT_EQ(engine.store().GetInt("CashMoney"), 571 + c.paid);
        EXPECT_EQ(d.driftScore > 0.0f, c.paid == 0);
        d.SettleOnLeave(engine.store());
        EXPECT_EQ(engine.store().GetInt("CashMoney"), 571 + c.paid) << "settling twice pays once";
    }
}

TEST_F(DriftScoringTest, WithoutTheCarNothingScoresButThePopUpStillTimesOut) {
    // Called directly, CashIn uses up no step, so the pop-up lasts the full 50 here: 49 keep it
    // open and one more closes it.
    drift.CashIn(100.0f, engine.store());
    ASSERT_TRUE(popup->IsActiveSelf());
    DriftScoring::CarSample none;
    Steps(none, 49);
    EXPECT_TRUE(popup->IsActiveSelf());
    Steps(none, 1);
    EXPECT_FALSE(popup->IsActiveSelf());
    EXPECT_EQ(drift.driftScore, 0.0f);
}
