/*
 * Plays the game's advertising from the start scene to the fuel break and judges it by pixels,
 * once for each language. Launch starts the game on an in-memory store that holds the language,
 * and the one test then walks through consent form, house card, banners and refuelling panel, each
 * stage building on the one before. For each stage a picture is taken, a label or scene object
 * gives its rectangle on screen, and a colour test must match a minimum share of that rectangle.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/Game.h"
#include "engine/core/Engine.h"
#include "engine/host/Options.h"
#include "engine/store/Store.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ads/AdManager.h"
#include "tests/render/RenderFixture.h"

using render_test::Picture;

namespace {

constexpr int W = 1280, H = 720;

bool White(const eng::Color& c) {
    return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f;
}
// Green is held between 0.5 and 0.85, which shuts out red below and bright yellow above: 1.0,
// 0.75, 0.1 passes. White fails on its blue.
bool Amber(const eng::Color& c) {
    return c.r > 0.8f && c.g > 0.5f && c.g < 0.85f && c.b < 0.3f;
}
// The house strips' and cards' dark blue.
bool Navy(const eng::Color& c) {
    // Black does not count, because blue has to exceed red: 0.05, 0.08, 0.15 passes, 0, 0, 0 does
    // not.
    return c.r < 0.2f && c.g < 0.2f && c.b > c.r && c.b < 0.3f;
}

// Share of pixels inside a screen rectangle (window pixels, origin bottom left) that match.
template <class F>
double ShareIn(const Picture& p, const eng::Rect& r, F f) {
    // Rectangles count y upwards and pictures downwards, so the top edge becomes the first row: in
    // a picture 720 high, y 600 with height 60 gives rows 60 to 120.
    render_test::Box box{static_cast<int>(r.x), static_cast<int>(p.height - (r.y + r.height)),
                         static_cast<int>(r.x + r.width), static_cast<int>(p.height - r.y)};
    return render_test::ShareInBox(p, box, f);
}

// One run's expectations. The number goes into the store under "Language", and each string is the
// beginning of a label that must then be on screen.
struct Language {
    const char* name;
    int store;
    const char* consentTitle;
    const char* consentButton;
    const char* headline;
    const char* refuelling;
};
constexpr Language LANGUAGES[] = {
    {"english", 0, "Your privacy matters to us", "Consent", "SIDESLIP GARAGE", "Getting Fuel, please wait."},
    {"turkish", 1, "Gizliliğiniz bizim için önemli", "Kabul et", "SIDESLIP GARAJI", "YAKIT ALINIYOR"},
};

class AdRender : public render_test::RenderFixture, public ::testing::WithParamInterface<Language> {
  protected:
    // The language has to be in the store before the start scene loads, so the store is replaced
    // and filled first. If the window does not open, it returns before the engine is configured.
    bool Launch(const Language& language) {
        if (!Open(W, H)) return false;
        eng::Options options;
        options.width = W;
        options.height = H;
        options.settings = {{"ads.outcome", "fill"}, {"ads.latency", "0.1"}, {"consent.geography", "eea"}};
        content::ConfigureEngine(*engine, options);
        engine->SetStore(eng::Store::Open(":memory:"));
        engine->store().SetInt("Language", language.store);
        content::RegisterGame(*engine);
        return engine->scenes().LoadScene("Start");
    }
    eng::Text* Label(const std::string& prefix) {
        for (eng::Text* t : engine->FindComponents<eng::Text>()) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test; hidden labels are passed over.
            if (t->visible() && t->text.rfind(prefix, 0) == 0) return t;
        }
        return nullptr;
    }
    eng::Rect Bounds(eng::Text* t) { return t->rectTransform()->ScreenBounds(); }
};

}  // namespace

TEST_P(AdRender, ConsentFormHouseCardWithItsCloseControlBannersAndTheFuelBreakPanel) {
    const Language& l = GetParam();
    if (!Launch(l)) GTEST_SKIP() << "no display";
    // Goes into each picture's name, so that the second language does not overwrite the pictures
    // of the first.
    const std::string n = l.name;

    ASSERT_TRUE(RunScript("wait 1\nscreenshot ads-consent-" + n + "\n"));
    Picture consent = Load("ads-consent-" + n);
    eng::Text* title = Label(l.consentTitle);
    ASSERT_NE(title, nullptr) << "no consent form";
    EXPECT_GT(ShareIn(consent, Bounds(title), White), 0.02);
    eng::Text* agree = Label(l.consentButton);
    ASSERT_NE(agree, nullptr);
    // The amber plate belongs to the label's parent, so its rectangle is measured and not that of
    // the text. The limit of 0.4 leaves room for the lettering on it.
    EXPECT_GT(
        ShareIn(
            consent,
            agree->object().transform().parent()->object().GetComponent<eng::RectTransform>()->ScreenBounds(),
            Amber),
        0.4)
        << "the consent button's plate";

    // The app-open ad comes once the network has started; its close control after the countdown.
    ASSERT_TRUE(RunScript("consent accept\nwait 4\nscreenshot ads-card-" + n + "\n"));
    Picture card = Load("ads-card-" + n);
    eng::Text* headline = Label(l.headline);
    ASSERT_NE(headline, nullptr) << "no house card";
    EXPECT_GT(ShareIn(card, Bounds(headline), White), 0.02);
    eng::SceneObject* close = engine->Find("House Ads/Ad Card/Card/Close Ad");
    ASSERT_NE(close, nullptr) << "no close control";
    EXPECT_GT(ShareIn(card, close->GetComponent<eng::RectTransform>()->ScreenBounds(), White), 0.03)
        << "the close cross";

    ASSERT_TRUE(RunScript("ads close\nwait 0.3\n"));
    game::AdManager* ads = game::AdManager::adManagerInstance.Get();
    ASSERT_NE(ads, nullptr);
    ads->DisplayBanner("Banner Top Show");
    ads->DisplayBanner("Banner Bottom Show");
    RunFrames(2);
    Picture banner = Shot("ads-banner-" + n);
    for (const char* strip : {"House Ads/Banner Top", "House Ads/Banner Bottom"}) {
        eng::SceneObject* s = engine->Find(strip);
        ASSERT_NE(s, nullptr) << strip;
        const eng::Rect r = s->GetComponent<eng::RectTransform>()->ScreenBounds();
        EXPECT_GT(ShareIn(banner, r, Navy), 0.4) << strip;
        // Lettering covers little of a wide strip, hence the low limit: on a strip of 1280 by 100
        // pixels it asks for more than 640 white ones.
        EXPECT_GT(ShareIn(banner, r, White), 0.005) << strip << ": its headline";
    }

    // The fuel break in the driving scene, at the refuelling step.
    engine->scenes().LoadScene("Main");
    // The scene change may take some frames, so this steps one at a time and gives up after 600.
    // The ad manager fetched above is used again afterwards and must outlive the change.
    for (int i = 0; i < 600 && engine->scenes().activeSceneName() != "Main"; ++i) RunFrames(1);
    ASSERT_TRUE(RunScript("wait 3\n"));
    ads->adDisplayDuration = 4.9f;
    ASSERT_TRUE(RunScript("wait 1.5\nscreenshot ads-fuel-" + n + "\n"));
    Picture fuel = Load("ads-fuel-" + n);
    eng::Text* refuelling = Label(l.refuelling);
    ASSERT_NE(refuelling, nullptr) << "no refuelling text";
    EXPECT_GT(ShareIn(fuel, Bounds(refuelling), White), 0.02);
    EXPECT_FLOAT_EQ(engine->time.timeScale, 0.1f);
}

// The language name becomes part of the test's name, where GoogleTest accepts no spaces or
// punctuation, and it must be unique in the table.
INSTANTIATE_TEST_SUITE_P(BothLanguages, AdRender, ::testing::ValuesIn(LANGUAGES),
                         [](const auto& info) { return std::string(info.param.name); });
