/*
 * Checks the texts the interface shows in English and Turkish: dropdown options, the steering
 * angle label, camera titles and plain label lists. The functions under test are called directly
 * on widgets that List and UiFactory build on one canvas, with no driving scene around them. What
 * matters throughout is which texts change and which stay: a translation keeps the chosen option,
 * and entries it does not cover keep their text.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/Store.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/shell/GameSettings.h"
#include "game/shell/InterfaceTexts.h"

using namespace eng;
using game::InterfaceTexts;

namespace {

// GameSettings asks its subclass for an engine and a camera list; this one hands over the test's
// engine and no cameras, which is enough to hold the dropdowns to be translated.
class SettingsPanel : public game::GameSettings {
  public:
    explicit SettingsPanel(Engine& e) : engine_(e) {}

  protected:
    Engine& SettingsEngine() override { return engine_; }
    std::vector<Camera*> SettingsCameras() override { return {}; }

  private:
    Engine& engine_;
};

class InterfaceTextsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        canvas = &UiFactory::CreateCanvas(engine, "Canvas")->object();
    }
    void TearDown() override { Log::SetEcho(true); }
    Dropdown* List(const std::vector<std::string>& options, int value) {
        return UiFactory::CreateDropdown(*canvas, "List", options, {0, 0}, {300, 60}, value);
    }
    // The caption is a text of its own beside the option list, so it can differ from the chosen
    // option until it is refreshed.
    std::string Caption(Dropdown* d) { return d->captionText.Get()->text; }

    Engine engine;
    SceneObject* canvas = nullptr;
};

}  // namespace

TEST_F(InterfaceTextsTest, StoredLanguageNonZeroIsTurkish) {
    EXPECT_EQ(InterfaceTexts::LanguageFromStore(0), "English");
    EXPECT_EQ(InterfaceTexts::LanguageFromStore(1), "Turkish");
    EXPECT_EQ(InterfaceTexts::LanguageFromStore(-3), "Turkish");
}

TEST_F(InterfaceTextsTest, SettingsListsTakeTurkishTextsAndAlwaysRefreshTheirCaptions) {
    for (const char* language : {"English", "Turkish"}) {
        SCOPED_TRACE(language);
        // Panel and lists are built anew for each language, because translating overwrites the
        // option texts.
        SettingsPanel panel(engine);
        Dropdown* graphics = List({"LOW", "MEDIUM", "HIGH"}, 2);
        Dropdown* aa = List({"0x", "2x", "4x", "8x"}, 1);
        Dropdown* controls = List({"ARROWS", "WHEEL", "AUTO", "SENSOR"}, 3);
        Dropdown* cc = List({"NO", "YES", "EXTRA"}, 2);  // an option beyond the fixed list keeps its text
        // A marker in the captions shows whether they are rewritten. The chosen value does not
        // change, and in English the options keep their texts too, so the refresh cannot depend on
        // either of them changing.
        for (Dropdown* d : {graphics, aa, controls, cc}) d->captionText.Get()->text = "stale";
        panel.graphics = graphics;
        panel.antiAliasing = aa;
        panel.controls = controls;
        panel.colorCorrection = cc;
        InterfaceTexts::TranslateSettingsLists(panel, language);
        bool turkish = std::string(language) == "Turkish";
        EXPECT_EQ(Caption(graphics), turkish ? "YÜKSEK (50 - 60 FPS)" : "HIGH");
        EXPECT_EQ(Caption(aa), turkish ? "2x ÇOKLU ÖRNEKLEME (60 FPS)" : "2x");
        EXPECT_EQ(Caption(controls), turkish ? "SENSÖR" : "SENSOR");
        EXPECT_EQ(Caption(cc), "EXTRA");
        // Options other than the chosen one are translated as well.
        EXPECT_EQ(cc->options()[1], turkish ? "EVET (40 FPS)" : "YES");
        EXPECT_EQ(controls->options()[0], turkish ? "OKLAR (SAĞ-SOL)" : "ARROWS");
        EXPECT_EQ(graphics->value(), 2) << "translating keeps the choice";
    }
}

TEST_F(InterfaceTextsTest, WheelAndSteeringListsInTurkish) {
    Dropdown* engineList = List({"Sound 0", "Sound 1", "Sound 2"}, 0);
    Dropdown* drive = List({"FWD", "RWD", "4WD"}, 1);
    Dropdown* steering = List({"150", "180", "270", "360", "450", "540"}, 0);
    // English leaves the sound names as the list has them; Turkish replaces the options in place
    // and keeps their number in brackets.
    InterfaceTexts::TranslateWheelLists(engineList, drive, "English");
    EXPECT_EQ(engineList->options()[2], "Sound 2");
    InterfaceTexts::TranslateWheelLists(engineList, drive, "Turkish");
    InterfaceTexts::TranslateSteeringList(steering, "Turkish");
    EXPECT_EQ(engineList->options(),
              (std::vector<std::string>{"Motor Sesi (0)", "Motor Sesi (1)", "Motor Sesi (2)"}));
    EXPECT_EQ(drive->options()[1], "Arkadan Çekişli (RWD)");
    EXPECT_EQ(steering->options()[5], "Direksiyon Açısı (540)");
    InterfaceTexts::TranslateWheelLists(nullptr, nullptr, "Turkish");  // lists absent from the scene
}

// 90 is padded to 090, while 1080 keeps its four digits. A half goes to the even neighbour, so
// 150.5 gives 150 and not 151.
TEST_F(InterfaceTextsTest, SteeringAngleLabelHasAtLeastThreeDigits) {
    struct Case {
        float angle;
        const char* language;
        const char* label;
    } cases[] = {
        {150.0f, "English", "+ Steering Angle : 150°+"},
        {180.0f, "Turkish", "+ Direksiyon Açısı : 180°+"},
        {90.0f, "English", "+ Steering Angle : 090°+"},
        {540.0f, "Turkish", "+ Direksiyon Açısı : 540°+"},
        {1080.0f, "English", "+ Steering Angle : 1080°+"},
        {150.5f, "English", "+ Steering Angle : 150°+"},  // halves to even
    };
    for (const Case& c : cases) EXPECT_EQ(InterfaceTexts::SteeringAngleLabel(c.angle, c.language), c.label);
}

// English goes through the lookup as well: the rig Photo Camera is titled Photograph Camera. A
// name the lookup does not know comes back unchanged in both languages.
TEST_F(InterfaceTextsTest, CameraTitlesByRigName) {
    struct Case {
        const char* rig;
        const char* english;
        const char* turkish;
    } cases[] = {
        {"Normal Camera", "Normal Camera", "Standart Kamera"},
        {"Overhead Camera", "Overhead Tilt Camera", "Üstten Eğim Kamerası"},
        {"Drift Camera", "Drift Camera", "Sürüklenme Kamerası"},
        {"Interior Camera", "Interior Camera", "İç Kamera"},
        {"Action Camera", "Action Camera", "Aksiyon Kamerası"},
        {"Cinematic Camera", "Cinematic Camera", "Sinematik Kamera"},
        {"Photo Camera", "Photograph Camera", "Fotoğraf Kamerası"},
        {"Orbit Camera", "360 Orbit Camera", "360 Yörünge Kamerası"},
        {"Closer Camera", "360 Closer Camera", "360 Yakın Çekim Kamerası"},
        {"Mystery Camera", "Mystery Camera", "Mystery Camera"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InterfaceTexts::CameraTitle(c.rig, "English"), c.english);
        EXPECT_EQ(InterfaceTexts::CameraTitle(c.rig, "Turkish"), c.turkish);
    }
}

// The Turkish list covers two of the three labels, so the third keeps its scene text. An unknown
// language changes nothing, which leaves the Turkish texts standing until English is asked for.
TEST_F(InterfaceTextsTest, LabelsFollowTheLanguageAndShortListsTranslateWhatTheyCover) {
    std::vector<Ref<Text>> labels;
    for (int i = 0; i < 3; ++i) {
        labels.emplace_back(UiFactory::CreateText(*canvas, "L", "scene", {0, 0}, {100, 40}));
    }
    std::vector<std::string> english{"Pause", "Resume", "Garage"};
    std::vector<std::string> turkish{"Duraklat", "Devam"};
    InterfaceTexts::TranslateLabels(labels, english, turkish, "Turkish");
    EXPECT_EQ(labels[0].Get()->text, "Duraklat");
    EXPECT_EQ(labels[1].Get()->text, "Devam");
    EXPECT_EQ(labels[2].Get()->text, "scene");
    InterfaceTexts::TranslateLabels(labels, english, turkish, "Klingon");
    EXPECT_EQ(labels[0].Get()->text, "Duraklat");
    InterfaceTexts::TranslateLabels(labels, english, turkish, "English");
    EXPECT_EQ(labels[1].Get()->text, "Resume");
}
