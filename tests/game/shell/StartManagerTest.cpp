/*
 * Exercises the start screen's manager: DPI scaling, the loading bar, the first-run payment and
 * the choice of language. Each test has its own engine with an empty in-memory store and the
 * editor flag set. Labels and word lists go in through the manager's public fields, and results
 * are read from those fields, the labels and the store.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/Store.h"
#include "engine/ui/Text.h"
#include "game/shell/StartManager.h"

using namespace eng;

namespace {

class StartManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        engine.application.isEditor = true;
    }
    void TearDown() override { Log::SetEcho(true); }
    game::StartManager* Make() {
        engine.BeginBatch();
        auto* m = engine.CreateObject("m")->AddComponent<game::StartManager>();
        engine.EndBatch();
        return m;
    }
    Engine engine;
};

}  // namespace

TEST_F(StartManagerTest, DpiClassesAndFactor) {
    auto* m = Make();
    // The factor is target / dpi held between 0.2 and 1: 2000 dpi would give 350 / 2000 = 0.175
    // and is raised to 0.2, while 160 dpi would give 1.25 and is cut to 1. Zero, negative and NaN
    // readings take target 200 and factor 1.
    struct Case {
        float dpi, target, factor;
    } cases[] = {{420, 350, 350.0f / 420.0f},
                 {160, 200, 1.0f},
                 {280, 200, 200.0f / 280.0f},
                 {350, 300, 300.0f / 350.0f},
                 {2000, 350, 0.2f},
                 {0, 200, 1.0f},
                 {-5, 200, 1.0f},
                 {NAN, 200, 1.0f}};
    for (const Case& c : cases) {
        // This call also picks targetDPI from the reading, so the field is compared only after it.
        float f = m->DpiScaleFactor(c.dpi);
        EXPECT_NEAR(f, c.factor, 1e-5f) << c.dpi;
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_FLOAT_EQ(m->targetDPI, c.target) << c.dpi;
    }
}

TEST_F(StartManagerTest, LoadingBarTakesFiveSecondsAndMovesTwentyPointsPerSecond) {
    auto* m = Make();
    auto* label = engine.CreateObject("label")->AddComponent<Text>();
    m->loadingText = label;
    engine.Frame(0.2f);  // frame time 0.2 s: 4 points
    EXPECT_FLOAT_EQ(m->adTimer, 4.0f);
    EXPECT_EQ(label->text, "Loading %4");
    // With the frame above this makes 25 frames of 0.2 s, which is 5 s at 20 points per second and
    // brings the bar to 100.
    for (int i = 0; i < 24; ++i) engine.Frame(0.2f);
    EXPECT_FLOAT_EQ(m->adTimer, 100.0f);
    EXPECT_FALSE(m->shouldRunLoading);
    EXPECT_EQ(label->text, "Loading, Please wait!");
}

TEST_F(StartManagerTest, FirstRunDefaultsArePaidOnlyOncePerVisit) {
    engine.store().SetInt("CashMoney", 100);
    auto* m = Make();
    // The store has no ShouldLoadDefaults key yet, and the manager takes that as a first run.
    ASSERT_TRUE(m->shouldLoadDefaults);
    m->LoadingOpen();
    m->LoadingOpen();  // the player goes back and continues again
    // The first call adds 571 to the 100 already there; paying twice would give 1242.
    EXPECT_EQ(engine.store().GetInt("CashMoney"), 671);
    // The stored value and the field run opposite ways: 1 in the store means the defaults were
    // paid, while the field turns false.
    EXPECT_EQ(engine.store().GetInt("ShouldLoadDefaults"), 1);
    EXPECT_FALSE(m->shouldLoadDefaults);
}

TEST_F(StartManagerTest, LanguageChoiceStoresAndTranslatesMatchingPositionsOnly) {
    auto* m = Make();
    std::vector<Text*> texts;
    for (int i = 0; i < 3; ++i) {
        texts.push_back(engine.CreateObject("t")->AddComponent<Text>());
        texts.back()->text = "orig";
        m->languageText.emplace_back(texts.back());
    }
    m->languageEnglish = {"One", "Two", "Three"};
    m->languageTurkish = {"Bir", "İki"};  // one short: the third label is left alone
    // An unknown name is still stored as Turkish, although it changes no label.
    m->LoadedLanguage("Klingon");
    EXPECT_EQ(engine.store().GetInt("Language"), 1);
    EXPECT_EQ(m->language, "Turkish");
    EXPECT_EQ(texts[0]->text, "orig");  // the argument matches neither list
    m->LoadedLanguage("Turkish");
    EXPECT_EQ(texts[0]->text, "Bir");
    EXPECT_EQ(texts[1]->text, "İki");
    EXPECT_EQ(texts[2]->text, "orig");
    m->LoadedLanguage("English");
    EXPECT_EQ(engine.store().GetInt("Language"), 0);
    EXPECT_EQ(texts[0]->text, "One");
    // The English list has a third word, but the Turkish list has no partner for it, so this label
    // stays as it was in either language.
    EXPECT_EQ(texts[2]->text, "orig");
}
