/*
 * Drives widgets through script commands (click, press, release, drag) and checks what those
 * widgets received. A test places widgets under the fixture's root, runs a script through
 * Automation, then reads the clicks, frames and pointer ids that listeners collected in log, or
 * the strings and events of a recorder. The set-up has to call ui() before a script runs, because
 * that call registers the commands. Some tests change the scene at a chosen frame while the script
 * waits, which is how the retrying of click is exercised.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiTestFixture.h"

using namespace eng;
using uitest::EventRecorder;
using uitest::UiTest;

namespace {

// Runs an action once the given frame has come (a widget appearing during a loading screen).
class AtFrame : public Component {
  public:
    AtFrame(int frame, std::function<void()> action) : frame_(frame), action_(std::move(action)) {}
    void OnFrame() override {
        // At or after the frame rather than exactly on it, so the action still runs if the first
        // call comes later than frame_.
        if (action_ && engine().time.frameCount >= frame_) {
            // The action leaves the member before it runs, and action_ is nulled explicitly
            // because a moved-from std::function has an unspecified value. The check above then
            // fails on later frames, so the action runs once.
            auto a = std::move(action_);
            action_ = nullptr;
            a();
        }
    }

  private:
    int frame_;
    std::function<void()> action_;
};

// The members are public, not protected, because the setup lambdas of GiveUpCase call Watched from
// outside the class.
class UiCommandsTest : public UiTest {
  public:
    void SetUp() override {
        UiTest::SetUp();
        ui();  // registers the commands
    }
    // A press adds to downFrames and pointerIds together, so those two match index by index; a
    // release adds to upFrames.
    struct Seen {
        std::vector<std::string> clicks;
        std::vector<int> downFrames, upFrames, pointerIds;
    };
    // Logs the button's name on a click, not its label, so a script that used the label is still
    // checked against the name. The listeners write to the log member itself, so a test may reset
    // log between scripts.
    Button* Watched(const std::string& name, const std::string& label, float x, float y) {
        Button* b = UiFactory::CreateButton(*root, name, label, {x, y}, {240, 90});
        b->onClick.AddListener([this, name] { log.clicks.push_back(name); });
        auto* t = b->object().AddComponent<EventTrigger>();
        t->Add(PointerEventType::PointerDown, [this](const PointerEvent& e) {
            log.downFrames.push_back(engine.time.frameCount);
            log.pointerIds.push_back(e.pointerId);
        });
        t->Add(PointerEventType::PointerUp,
               [this](const PointerEvent&) { log.upFrames.push_back(engine.time.frameCount); });
        return b;
    }
    // The frame is compared with time.frameCount, so it is a point on the engine's count and not a
    // delay from this call.
    void Later(int frame, std::function<void()> action) {
        engine.CreateObject("Later")->AddComponent<AtFrame>(frame, std::move(action));
    }
    Seen log;
};

}  // namespace

TEST_F(UiCommandsTest, ClickFindsAWidgetByNameOrByLabel) {
    struct Case {
        const char* script;
        const char* clicked;
    };
    const Case cases[] = {
        {"click Garage", "Garage"},
        {"click GARAJ", "Garage"},
        {"click Exit Game", "Exit"},  // labels may contain blanks
        {"click Drive", "Drive"},
    };
    Watched("Garage", "GARAJ", -400, 0);
    // The label shares nothing with the name, so "click Drive" can match by name alone.
    Watched("Drive", "SUR", 0, 0);
    Watched("Exit", "Exit Game", 400, 0);
    for (const Case& c : cases) {
        // Emptied per script, so the comparison below also fails if a second widget was clicked or
        // one was clicked twice.
        log = {};
        Automation& a = RunScript(c.script);
        ASSERT_FALSE(a.failed()) << a.failure();
        EXPECT_EQ(log.clicks, std::vector<std::string>{c.clicked}) << c.script;
    }
}

TEST_F(UiCommandsTest, ClickPressesOneFrameAndReleasesTheNextOnTheScriptPointer) {
    Watched("A", "First", -300, 0);
    Watched("B", "Second", 300, 0);
    Automation& a = RunScript("click A\nclick Second");
    ASSERT_FALSE(a.failed()) << a.failure();
    EXPECT_EQ(log.clicks, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(log.downFrames.size(), 2u);
    ASSERT_EQ(log.upFrames.size(), 2u);
    EXPECT_EQ(log.upFrames[0], log.downFrames[0] + 1);
    EXPECT_EQ(log.upFrames[1], log.downFrames[1] + 1);
    EXPECT_GT(log.downFrames[1], log.upFrames[0]);  // the second press follows the first release
    EXPECT_EQ(log.pointerIds, (std::vector<int>{UiEvents::SCRIPT_POINTER_ID, UiEvents::SCRIPT_POINTER_ID}));
    EXPECT_TRUE(input().touches().empty());  // scripts do not pose as fingers
}

TEST_F(UiCommandsTest, ClickWaitsForAWidgetThatAppearsLater) {
    // The widget is made from a frame callback, so it does not exist when the script starts and
    // the click has to be retried.
    Later(40, [this] { Watched("Continue", "DEVAM", 0, -300); });
    Automation& a = RunScript("click Continue");
    ASSERT_FALSE(a.failed()) << a.failure();
    EXPECT_EQ(log.clicks, std::vector<std::string>{"Continue"});
    ASSERT_EQ(log.downFrames.size(), 1u);
    EXPECT_GE(log.downFrames[0], 40);
}

// One way for a click to fail: what becomes the test's name, setup builds the scene, and reason is
// a part of the expected failure text.
struct GiveUpCase {
    const char* what;
    std::function<void(UiCommandsTest&)> setup;
    const char* reason;
};

class ClickGivesUp : public UiCommandsTest, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(ClickGivesUp, NamingTheWidgetAndTheReason) {
    GetParam().setup(*this);
    Automation& a = engine.Module<Automation>();
    a.retryPatience = 0.5f;
    RunScript("log start\nclick Shop", 120);
    EXPECT_TRUE(a.failed());
    EXPECT_NE(a.failure().find("line 2"), std::string::npos) << a.failure();
    EXPECT_NE(a.failure().find("click \"Shop\""), std::string::npos) << a.failure();
    EXPECT_NE(a.failure().find(GetParam().reason), std::string::npos) << a.failure();
    // It kept trying for its patience, not a frame less.
    EXPECT_GE(engine.time.unscaledTime, 0.5);
    EXPECT_TRUE(log.clicks.empty());
}

INSTANTIATE_TEST_SUITE_P(
    UiCommands, ClickGivesUp,
    ::testing::Values(
        GiveUpCase{"absent", [](UiCommandsTest&) {},
                   "no active, interactable widget named or labelled \"Shop\""},
        GiveUpCase{"inactive",
                   [](UiCommandsTest& t) { t.Watched("Shop", "Shop", 0, 0)->object().SetActive(false); },
                   "no active, interactable"},
        GiveUpCase{"not interactable",
                   [](UiCommandsTest& t) { t.Watched("Shop", "Shop", 0, 0)->interactable = false; },
                   "no active, interactable"},
        GiveUpCase{"covered",
                   [](UiCommandsTest& t) {
                       t.Watched("Shop", "Shop", 0, 0);
                       // Order 50 puts this canvas in front of the one holding Shop, so the
                       // curtain is what a press at the button's centre would hit.
                       UiFactory::CreatePanel(UiFactory::CreateCanvas(t.engine, "Loading", 50)->object(),
                                              "Curtain");
                   },
                   "covered by \"Curtain\""},
        GiveUpCase{"a control inside it at its centre",
                   [](UiCommandsTest& t) {
                       // Buy is a 60 x 40 child in the middle of the 240 x 90 Shop. A press at
                       // Shop's centre would land on Buy, so it counts as covered although most of
                       // Shop is free.
                       Button* shop = t.Watched("Shop", "Shop", 0, 0);
                       UiFactory::CreateButton(shop->object(), "Buy", "Buy", {0, 0}, {60, 40});
                   },
                   "covered by \"Buy\""}),
    [](const ::testing::TestParamInfo<GiveUpCase>& info) {
        std::string n = info.param.what;
        // GoogleTest does not accept blanks in parameter names, so "not interactable" becomes
        // "notinteractable".
        std::erase(n, ' ');
        return n;
    });

TEST_F(UiCommandsTest, ClickWaitsUntilALoadingScreenLifts) {
    Watched("Garage", "GARAJ", 0, 0);
    Canvas* loading = UiFactory::CreateCanvas(engine, "LoadingLevel", 100);
    Panel* curtain = UiFactory::CreatePanel(loading->object(), "Curtain");
    auto* blocked = curtain->object().AddComponent<EventRecorder>(&trace, "Curtain");
    // Hiding the canvas object takes the curtain with it, and the waiting click can then reach
    // Garage.
    Later(30, [loading] { loading->object().SetActive(false); });
    Automation& a = RunScript("click Garage");
    ASSERT_FALSE(a.failed()) << a.failure();
    EXPECT_EQ(log.clicks, std::vector<std::string>{"Garage"});
    EXPECT_TRUE(blocked->events.empty());  // the loading screen was never pressed
    EXPECT_GE(log.downFrames.at(0), 30);
}

TEST_F(UiCommandsTest, PressHoldsUntilReleaseWhileOtherClicksGoThrough) {
    Button* gas = Watched("Gas", "GAS", -500, 0);
    Button* camera = Watched("Camera", "CAM", 500, 0);
    bool gasHeldAtCameraClick = false;
    // Samples the gas button at the very moment the camera click is delivered, which shows that
    // the two pointers overlap.
    camera->onClick.AddListener([&] { gasHeldAtCameraClick = gas->pressed(); });
    std::vector<bool> held;
    Automation& a = engine.Module<Automation>();
    a.LoadText("press Gas\nwait 0.25\nclick Camera\nwait 0.25\nrelease Gas");
    // Stepped by hand instead of through RunScript, so that the pressed state can be recorded
    // after each frame. The bound of 120 ends the loop if the script does not finish.
    for (int i = 0; i < 120 && !a.finished(); ++i) {
        a.Step();
        Frame();
        held.push_back(gas->pressed());
    }
    // One more frame after the script has finished, so that the release is seen by the button
    // before the last sample.
    Frame();
    held.push_back(gas->pressed());
    ASSERT_FALSE(a.failed()) << a.failure();
    EXPECT_TRUE(gasHeldAtCameraClick);
    // The two waits add up to 0.5 s, which is 30 frames; 29 leaves one frame of slack.
    EXPECT_GE(std::count(held.begin(), held.end(), true), 29);  // about half a second at 60 frames per second
    EXPECT_FALSE(held.back());
    EXPECT_EQ(log.clicks, (std::vector<std::string>{"Camera", "Gas"}));  // released over it: a click too
    ASSERT_EQ(log.pointerIds.size(), 2u);
    EXPECT_LT(log.pointerIds[0], UiEvents::SCRIPT_POINTER_ID);  // the held press has a pointer of its own
    EXPECT_EQ(log.pointerIds[1], UiEvents::SCRIPT_POINTER_ID);
}

TEST_F(UiCommandsTest, MisusedCommandsFailAtOnce) {
    Watched("Gas", "GAS", 0, 0);
    struct Case {
        const char* script;
        const char* message;
    };
    // A drag needs two numbers after the text: "10" alone lacks DY, and "ten" is not a number.
    const Case cases[] = {
        {"release Gas", "no press is held"},      {"press Gas\npress Gas", "already held"},
        {"drag Gas 10", "drag takes TEXT DX DY"}, {"drag Gas ten 5", "drag takes TEXT DX DY"},
        {"click", "click takes the name"},
    };
    for (const Case& c : cases) {
        Automation& a = RunScript(c.script, 30);
        EXPECT_TRUE(a.failed()) << c.script;
        EXPECT_NE(a.failure().find(c.message), std::string::npos) << a.failure();
    }
}

TEST_F(UiCommandsTest, DragMovesByReferencePixelsScaledToTheScreen) {
    SetScreen(1280, 720);  // 2/3 of the reference
    Image* wheel = UiFactory::CreateImage(*root, "Steering Wheel", {-300, -100}, {300, 300});
    auto* rec = wheel->object().AddComponent<EventRecorder>(&trace, "Wheel");
    // The last two words are the offset and the rest is the name, blanks included. The offset is
    // scaled by 2/3: 150 becomes 100 and -90 becomes -60 screen pixels.
    Automation& a = RunScript("drag Steering Wheel 150 -90");
    ASSERT_FALSE(a.failed()) << a.failure();
    ASSERT_FALSE(rec->events.empty());
    const Vec2 centre = wheel->rectTransform()->ScreenCenter();
    EXPECT_EQ(trace.front(), "Wheel:down");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Wheel:begin"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Wheel:end"), 1);
    EXPECT_GE(std::count(trace.begin(), trace.end(), "Wheel:drag"), 3);
    Vec2 moved(0.0f);
    for (size_t i = 0; i < trace.size(); ++i) {
        // The same index serves both lists because this recorder is the sole writer of trace here.
        if (trace[i] == "Wheel:drag") moved += rec->events[i].delta;
    }
    const PointerEvent& last = rec->events.back();
    EXPECT_NEAR(last.pressPosition.x, centre.x, 1e-3f);
    EXPECT_NEAR(last.pressPosition.y, centre.y, 1e-3f);
    EXPECT_NEAR(last.position.x - centre.x, 100.0f, 1e-3f);
    EXPECT_NEAR(last.position.y - centre.y, -60.0f, 1e-3f);
    // Every step of the way reached the handler as drag movement.
    EXPECT_NEAR(moved.x, 100.0f, 1e-3f);
    EXPECT_NEAR(moved.y, -60.0f, 1e-3f);
}

TEST_F(UiCommandsTest, FrontMostMatchWins) {
    // Both buttons are labelled "Play", so the label alone does not decide; the popup's order of 5
    // does.
    Watched("Left", "Play", -300, 0);
    Canvas* popup = UiFactory::CreateCanvas(engine, "Popup", 5);
    Button* front = UiFactory::CreateButton(popup->object(), "Right", "Play", {300, 0}, {200, 80});
    front->onClick.AddListener([this] { log.clicks.push_back("Right"); });
    Automation& a = RunScript("click Play");
    ASSERT_FALSE(a.failed()) << a.failure();
    EXPECT_EQ(log.clicks, std::vector<std::string>{"Right"});
    popup->object().SetActive(false);
    // The log is not cleared, so the second click is expected after the first one.
    RunScript("click Play");
    EXPECT_EQ(log.clicks, (std::vector<std::string>{"Right", "Left"}));
}
