/*
 * Drives the game from launch through the start scene and checks what is left behind: stored
 * values, the loading overlay's text and the active scene. The first test launches twice on one
 * store file to tell first-run writes from later ones. The other two watch the overlay, once frame
 * by frame during a real switch and once around a scene name that can't be loaded.
 */
#include <gtest/gtest.h>

#include "engine/store/Store.h"
#include "engine/ui/Text.h"
#include "game/shell/Loading.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

const char* kToGarage = R"(
wait 5.2
click Turkish
click Continue
wait 3.2
click Garage
wait 4
expect-scene Garage
)";

class StartFlow : public GameFixture {};

}  // namespace

TEST_F(StartFlow, FreshStoreToGarageWritesFirstRunValuesOnce) {
    std::string path = TempPath("store.db");
    Launch(path);
    ASSERT_TRUE(RunScript(kToGarage));
    eng::Store& s = store();
    EXPECT_EQ(s.GetInt("CashMoney"), 571);
    EXPECT_EQ(s.GetInt("Lock Vehicle 0"), 1);
    EXPECT_EQ(s.GetInt("Lock Vehicle 1"), 0);
    // Follows from the click on Turkish in the script.
    EXPECT_EQ(s.GetInt("Language"), 1);
    EXPECT_EQ(s.GetInt("ShouldLoadDefaults"), 1);
    struct IntKey {
        const char* key;
        int value;
    } ints[] = {{"DrawDistance", 500}, {"AntiAliasing", 2},    {"Graphics", 2},       {"Resolutions", 3},
                {"Controls", 1},       {"ColorCorrection", 1}, {"FrameRate", 0},      {"Shadows", 1},
                {"Interactions", 1},   {"ManuelBoost", 1},     {"ScreenWidth", 1280}, {"ScreenHeight", 720}};
    for (const IntKey& k : ints) EXPECT_EQ(s.GetInt(k.key), k.value) << k.key;
    EXPECT_FLOAT_EQ(s.GetFloat("GameMusic"), 1.0f);
    EXPECT_FLOAT_EQ(s.GetFloat("GameSound"), 1.0f);
    // Covers vehicles 0 to 32, with 33 checked below as the first one without a key. The fallback
    // of -1 makes a missing metallic key fail instead of passing as a stored 0.
    for (int n = 0; n <= 32; ++n) {
        EXPECT_FLOAT_EQ(s.GetFloat("Metallic Vehicle " + std::to_string(n), -1.0f), 0.0f) << n;
        EXPECT_FLOAT_EQ(s.GetFloat("Glossiness Vehicle " + std::to_string(n)), 0.9f) << n;
    }
    EXPECT_FALSE(s.HasKey("Glossiness Vehicle 33"));
    // Counted before DrawDistance is changed; that key already exists, so the change can't alter
    // the count.
    int keys = s.KeyCount();

    // Second launch on the same file: nothing is paid or rewritten.
    s.SetInt("DrawDistance", 750);
    Launch(path);
    ASSERT_TRUE(RunScript(kToGarage));
    // Asks for the store again, as s was taken before the second launch. 750 differs from the
    // first-run 500, so a rewrite would show.
    EXPECT_EQ(store().GetInt("CashMoney"), 571);
    EXPECT_EQ(store().GetInt("DrawDistance"), 750);
    EXPECT_EQ(store().KeyCount(), keys);
}

TEST_F(StartFlow, LoadingOverlayShowsRoundedProgressNeverAboveNinety) {
    Launch();
    ASSERT_TRUE(RunScript("wait 5.2\nclick English\nclick Continue\nwait 3.2\nclick Drive\n"));
    std::vector<std::string> seen;
    // Steps one frame at a time, for at most 360 frames, so that short-lived texts are caught. It
    // stops early once Main is active and the overlay is hidden; either alone is not enough.
    for (int i = 0; i < 60 * 6; ++i) {
        RunFrames(1);
        if (game::Loading* l = game::Loading::instance.Get(); l && l->object().IsActiveInTree()) {
            if (eng::Text* t = l->loadingText.Get()) {
                if (seen.empty() || seen.back() != t->text) seen.push_back(t->text);
            }
        }
        if (engine->scenes().activeSceneName() == "Main" && !game::Loading::instance->object().IsActiveSelf())
            break;
    }
    EXPECT_EQ(engine->scenes().activeSceneName(), "Main");
    ASSERT_FALSE(seen.empty());
    for (const std::string& s : seen) {
        // rfind from position 0 tests for a prefix. It has to hold before the next line cuts off
        // those nine characters, turning "Loading %45" into 45.
        ASSERT_EQ(s.rfind("Loading %", 0), 0u) << s;
        EXPECT_LE(std::stoi(s.substr(9)), 90) << s;
    }
    EXPECT_EQ(seen.back(), "Loading %90");
    EXPECT_FALSE(game::Loading::instance->object().IsActiveSelf());  // hidden once the switch is done
}

TEST_F(StartFlow, TurkishOverlayAndUnknownSceneLeavesNothingStuck) {
    Launch();
    store().SetInt("Language", 1);
    game::Loading::LoadScene("Nowhere");  // logged error; the start scene keeps running
    RunFrames(2);
    EXPECT_EQ(engine->scenes().activeSceneName(), "Start");
    ASSERT_TRUE(game::Loading::instance);
    EXPECT_FALSE(game::Loading::instance->object().IsActiveSelf());
    EXPECT_FALSE(engine->audioListener.paused);
    // A valid load after the failed one shows that loading still works. Only the prefix is
    // compared, so the percentage reached after two frames doesn't matter.
    game::Loading::LoadScene("Garage");
    RunFrames(2);
    EXPECT_EQ(game::Loading::instance->loadingText->text.rfind("YÜKLENİYOR %", 0), 0u)
        << game::Loading::instance->loadingText->text;
}
