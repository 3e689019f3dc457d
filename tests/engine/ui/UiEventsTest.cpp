/*
 * Checks how touches and the mouse become UI events: which object a point hits, which handler
 * receives the press, and when a click, drag or hover follows. Tests feed positions through the
 * fixture's touch helpers or directly through input(), in which case a Frame() call has to follow
 * before results are read. Recorders append "name:event" strings to one shared trace, so its order
 * shows the order of delivery across widgets. Buttons, sliders, toggles and dropdowns are then
 * driven the same way and judged by their state and callbacks.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiTestFixture.h"

using namespace eng;
using uitest::EventRecorder;
using uitest::UiTest;
using Trace = std::vector<std::string>;

namespace {

// The trace without drag events (the recorder also handles drags).
Trace PressesOnly(Trace t) {
    // Matching the end of the string works for whatever name the recorder has: "A:drag" goes,
    // "A:down" stays.
    std::erase_if(t, [](const std::string& e) {
        return e.ends_with(":begin") || e.ends_with(":drag") || e.ends_with(":end");
    });
    return t;
}

class UiEventsTest : public UiTest {
  protected:
    // An image with a recorder, centred at (x, y) relative to the screen centre.
    EventRecorder* Target(SceneObject& parent, const std::string& name, float x, float y, float size = 100,
                          bool hover = false) {
        // The name serves both the object and its trace entries. With hover on, the trace also
        // gets enter and exit entries, which tests about presses leave out by default.
        Image* img = UiFactory::CreateImage(parent, name, {x, y}, {size, size});
        return img->object().AddComponent<EventRecorder>(&trace, name, hover);
    }
    // One counter for all counting buttons of a test, so a total of 2 may come from two different
    // buttons.
    int clicks = 0;
    Button* CountingButton(const std::string& name, float x, float y) {
        Button* b = UiFactory::CreateButton(*root, name, name, {x, y}, {200, 80});
        b->onClick.AddListener([this] { ++clicks; });
        return b;
    }
};

}  // namespace

TEST_F(UiEventsTest, HitsGoFrontToBack) {
    // Order -5 must outweigh the later creation, which would otherwise put it in front, as it does
    // for "Tie" below.
    Canvas* low = UiFactory::CreateCanvas(engine, "Low", -5);  // created later but sorted below
    Image* back = UiFactory::CreateImage(*root, "Back", {0, 0}, {400, 400});
    Image* front = UiFactory::CreateImage(*root, "Front", {0, 0}, {200, 200});
    UiFactory::CreateImage(front->object(), "FrontChild", {0, 0}, {50, 50});
    UiFactory::CreateImage(low->object(), "Below", {0, 0}, {600, 600});
    Canvas* top = UiFactory::CreateCanvas(engine, "Top", 10);
    UiFactory::CreateImage(top->object(), "Overlay", {300, 0}, {100, 100});
    Canvas* tie =
        UiFactory::CreateCanvas(engine, "Tie", 0);  // same order as "Canvas", created later: above it
    UiFactory::CreateImage(tie->object(), "TieImage", {0, 150}, {100, 100});

    auto names = [&](const Vec2& p) {
        Trace out;
        for (const UiHit& h : ui().RaycastAll(p)) out.push_back(h.object->name);
        return out;
    };
    // A child lies in front of its parent, a later sibling in front of an earlier one, and the
    // lower canvas comes last.
    EXPECT_EQ(names(At(0, 0)), (Trace{"FrontChild", "Front", "Back", "Below"}));
    // Front reaches 100 from the centre and Back 200, so at 150 Front drops out of the list.
    EXPECT_EQ(names(At(150, 0)), (Trace{"Back", "Below"}));
    // Below is 600 wide, so x = 300 is exactly on its edge, and the edge counts as inside.
    EXPECT_EQ(names(At(300, 0)), (Trace{"Overlay", "Below"}));
    // TieImage covers y from 100 to 200. Front ends at 100, so it is missing here.
    EXPECT_EQ(names(At(0, 160)), (Trace{"TieImage", "Back", "Below"}));
    EXPECT_EQ(names(At(900, 0)), Trace{});
    EXPECT_EQ(back->object().name, "Back");
    // The front-most search that pointers use stops early but must agree with the full list.
    for (const Vec2& p : {At(0, 0), At(150, 0), At(300, 0), At(0, 160), At(0, 290), At(900, 0)}) {
        const Trace all = names(p);
        SceneObject* top = ui().RaycastTop(p);
        EXPECT_EQ(top ? top->name : "", all.empty() ? "" : all.front()) << p.x << ", " << p.y;
    }
}

TEST_F(UiEventsTest, OnlyActiveEnabledRaycastTargetsAreHit) {
    UiFactory::CreateImage(*root, "Back", {0, 0}, {400, 400});
    struct Case {
        const char* what;
        std::function<void(Image&)> change;
    };
    const Case cases[] = {
        {"raycast target off", [](Image& i) { i.raycastTarget = false; }},
        {"object inactive", [](Image& i) { i.object().SetActive(false); }},
        {"graphic disabled", [](Image& i) { i.SetEnabled(false); }},
        {"parent inactive", [](Image& i) { i.transform().parent()->object().SetActive(false); }},
    };
    for (const Case& c : cases) {
        // A fresh group per case, because one of the changes switches off the image's parent.
        RectTransform* group =
            UiFactory::CreateRect(*root, std::string("Group ") + c.what, {0, 0}, {300, 300});
        Image* img = UiFactory::CreateImage(group->object(), c.what, {0, 0}, {100, 100});
        // Proves that the image is hit before the change, so the miss afterwards is due to the
        // change alone.
        ASSERT_EQ(ui().RaycastTop(At(0, 0)), &img->object()) << c.what;
        c.change(*img);
        EXPECT_EQ(ui().RaycastTop(At(0, 0))->name, "Back") << c.what;
        // Hidden so that nothing of this case can answer the raycasts of the next one.
        group->object().SetActive(false);
    }
    // With the canvas component off, even Back, which is itself still active, can no longer be
    // hit.
    canvas->SetEnabled(false);
    EXPECT_EQ(ui().RaycastTop(At(0, 0)), nullptr);
}

TEST_F(UiEventsTest, TapDeliversDownUpClickInOrder) {
    EventRecorder* rec = Target(*root, "A", 0, 0, 100, true);
    // A finger has no hover before it lands, so enter arrives in the same frame as the press; the
    // exit follows the click once the finger is gone.
    Touch(3, At(10, 10));
    EXPECT_EQ(trace, (Trace{"A:enter", "A:down"}));
    Lift(3, At(12, 10));
    EXPECT_EQ(trace, (Trace{"A:enter", "A:down", "A:up", "A:click", "A:exit"}));
    const PointerEvent& down = rec->events[1];
    EXPECT_EQ(down.pointerId, 3);
    EXPECT_EQ(down.position, At(10, 10));
    EXPECT_EQ(down.hitObject, &rec->object());
    EXPECT_EQ(down.pressObject, &rec->object());
    // Index 3 is the click in the trace above. It keeps where the press began, (10, 10), apart
    // from where it ended, (12, 10).
    const PointerEvent& click = rec->events[3];
    EXPECT_EQ(click.pressPosition, At(10, 10));
    EXPECT_EQ(click.position, At(12, 10));
}

TEST_F(UiEventsTest, ReleaseElsewhereCancelsTheClickButStillSendsUp) {
    Target(*root, "A", -200, 0);
    Target(*root, "B", 200, 0);
    Touch(0, At(-200, 0));
    Move(0, At(200, 0));
    Lift(0, At(200, 0));
    // Neither A (released off it) nor B (never pressed) is clicked; A learns it was let go.
    EXPECT_EQ(PressesOnly(trace), (Trace{"A:down", "A:up"}));

    trace.clear();
    Touch(0, At(-200, 0));
    Move(0, At(0, 300));
    Move(0, At(-190, 0));  // back over A before letting go
    Lift(0, At(-190, 0));
    // Leaving A on the way does not cancel the click; what counts is the object under the pointer
    // at release. The drag does not cancel it either, as A itself handled the drag.
    EXPECT_EQ(PressesOnly(trace), (Trace{"A:down", "A:up", "A:click"}));
}

TEST_F(UiEventsTest, DragBeginsPastTheThresholdAndEndsAtRelease) {
    EventRecorder* rec = Target(*root, "Knob", 0, 0, 400);
    ui().dragThreshold = 8.0f;
    Touch(1, At(0, 0));
    Move(1, At(5, 0));  // under the threshold: no drag yet
    EXPECT_EQ(trace, (Trace{"Knob:down"}));
    // 12 pixels from the press is past the threshold of 8, so begin and the first drag are both
    // sent for this one move.
    Move(1, At(12, 0));
    Move(1, At(12, 30));
    Lift(1, At(12, 30));
    EXPECT_EQ(trace, (Trace{"Knob:down", "Knob:begin", "Knob:drag", "Knob:drag", "Knob:up", "Knob:click",
                            "Knob:end"}));
    const PointerEvent& firstDrag = rec->events[2];
    // The delta runs from the previous position, 12 - 5 = 7, not from the press point. The 5
    // pixels moved below the threshold are not made up for.
    EXPECT_EQ(firstDrag.delta, Vec2(7, 0));
    EXPECT_EQ(firstDrag.pressPosition, At(0, 0));
    EXPECT_TRUE(firstDrag.dragging);
    EXPECT_EQ(rec->events[3].delta, Vec2(0, 30));
}

TEST_F(UiEventsTest, DragTakenByAParentCancelsTheChildClick) {
    // A scrolling list under a button: dragging moves the list and must not press the button.
    RectTransform* list = UiFactory::CreateRect(*root, "List", {0, 0}, {600, 600});
    auto* trigger = list->object().AddComponent<EventTrigger>();
    int drags = 0;
    // The trigger has no press or click entry, so presses stay with the button and drags go up to
    // the list.
    trigger->Add(PointerEventType::Drag, [&](const PointerEvent&) { ++drags; });
    Button* b = CountingButton("Item", 0, 0);
    b->object().transform().SetParent(&list->object().transform(), false);

    Touch(0, At(0, 0));
    Move(0, At(0, 30));
    Lift(0, At(0, 0));  // released over the button again
    // The lift happens 30 pixels away from the last move, so it brings a second drag before the
    // release.
    EXPECT_EQ(drags, 2);
    // Released over the button that was pressed, yet no click: the drag went to another object,
    // the list, and that ended the button's press.
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->pressed());

    Tap(0, At(0, 0));  // a plain tap still clicks
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventsTest, EventsBubbleToTheNearestHandlingAncestor) {
    EventRecorder* outer = Target(*root, "Outer", 0, 0, 500);
    EventRecorder* inner = Target(outer->object(), "Inner", 0, 0, 300);
    // A plain picture inside Inner: it is hit, Inner handles.
    Image* icon = UiFactory::CreateImage(inner->object(), "Icon", {0, 0}, {50, 50});
    Tap(0, At(0, 0));
    EXPECT_EQ(trace, (Trace{"Inner:down", "Inner:up", "Inner:click"}));
    // hitObject is what lay under the pointer, the icon; pressObject is the ancestor that took the
    // press.
    EXPECT_EQ(inner->events[0].hitObject, &icon->object());
    EXPECT_EQ(inner->events[0].pressObject, &inner->object());

    trace.clear();
    inner->SetEnabled(false);  // a disabled handler passes the event on
    Tap(0, At(0, 0));
    EXPECT_EQ(trace, (Trace{"Outer:down", "Outer:up", "Outer:click"}));
}

TEST_F(UiEventsTest, RaycastTargetOffLetsThePressThrough) {
    Target(*root, "Behind", 0, 0, 400);
    Image* glass = UiFactory::CreateImage(*root, "Glass", {0, 0}, {400, 400});
    glass->object().AddComponent<EventRecorder>(&trace, "Glass");
    Tap(0, At(0, 0));
    EXPECT_EQ(trace, (Trace{"Glass:down", "Glass:up", "Glass:click"}));
    trace.clear();
    // The recorder on Glass stays enabled, but the raycast now passes through to the sibling
    // behind. This differs from a disabled handler, where the object is still hit and the event
    // goes to an ancestor.
    glass->raycastTarget = false;
    Tap(0, At(0, 0));
    EXPECT_EQ(trace, (Trace{"Behind:down", "Behind:up", "Behind:click"}));
}

TEST_F(UiEventsTest, DisabledButtonSwallowsThePressAndDoesNothing) {
    Target(*root, "Behind", 0, 0, 400);
    Button* b = CountingButton("Off", 0, 0);
    // A button that is not interactable is still a raycast target, so it keeps blocking whatever
    // lies behind it.
    b->interactable = false;
    Touch(0, At(0, 0));
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(b->state(), SelectionState::Disabled);
    Lift(0, At(0, 0));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(trace.empty());  // nothing behind the button reacted either
    b->interactable = true;
    Tap(0, At(0, 0));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventsTest, TwoFingersEachReachTheirOwnWidget) {
    Button* gas = CountingButton("Gas", -600, 0);
    // Centred at 400 and 800 wide, the slider spans x from 0 to 800, so a position divided by 800
    // gives the value: 600 is 0.75 and 700 is 0.875.
    Slider* slider = UiFactory::CreateSlider(*root, "Steer", {400, 0}, {800, 60}, 0, 1, 0.5f);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });

    Touch(0, At(-600, 0));  // finger 0 holds the button
    EXPECT_TRUE(gas->pressed());
    Touch(1, At(400, 0));  // finger 1 presses the middle of the slider...
    Move(1, At(600, 0));   // ...and drags to three quarters
    Move(1, At(700, 0));
    EXPECT_TRUE(gas->pressed());
    EXPECT_NEAR(slider->value(), 0.875f, 1e-4f);
    EXPECT_TRUE(ui().IsPointerHeld(0));
    EXPECT_TRUE(ui().IsPointerHeld(1));
    Lift(1, At(700, 0));
    EXPECT_TRUE(gas->pressed());  // lifting the other finger leaves the button held
    EXPECT_EQ(clicks, 0);
    Lift(0, At(-600, 0));
    EXPECT_FALSE(gas->pressed());
    EXPECT_EQ(clicks, 1);
    // The press at 400 sets 0.5 again, and setting an equal value does not call the listeners; the
    // two moves do.
    ASSERT_EQ(values.size(), 2u);  // 0.5 was already the value at the press
    EXPECT_NEAR(values[0], 0.75f, 1e-4f);
    EXPECT_NEAR(values[1], 0.875f, 1e-4f);
}

TEST_F(UiEventsTest, AChangeMadeByOneFingerIsSeenByTheNextInTheSameFrame) {
    Button* close = CountingButton("Close", -500, 0);
    Image* curtain = UiFactory::CreateImage(*root, "Curtain", {300, 0}, {400, 400});
    Button* behind = CountingButton("Behind", 300, 0);
    // Moves the curtain in front of Behind, which was created after it and would otherwise cover
    // it.
    curtain->transform().SetAsLastSibling();
    close->onClick.AddListener([curtain] { curtain->object().SetActive(false); });
    Touch(0, At(-500, 0));
    // Both touch changes are queued before one Frame. They have to be handled in order, with the
    // click listener run before finger 1 is raycast, or finger 1 would still hit the curtain.
    input().TouchUp(0, At(-500, 0));   // lifting finger 0 hides the curtain...
    input().TouchDown(1, At(300, 0));  // ...as finger 1 lands where it was
    Frame();
    EXPECT_TRUE(behind->pressed());
}

TEST_F(UiEventsTest, MouseIsAPointerOfItsOwnBesideFingers) {
    Button* a = CountingButton("A", -300, 0);
    Button* b = CountingButton("B", 300, 0);
    // Uses input() directly so that the finger and the mouse go down in the same frame.
    input().TouchDown(0, At(-300, 0));
    input().SetMousePosition(At(300, 0));
    input().SetMouseButton(0, true);
    Frame();
    EXPECT_TRUE(a->pressed());
    EXPECT_TRUE(b->pressed());
    input().SetMouseButton(0, false);
    Frame();
    EXPECT_FALSE(b->pressed());
    EXPECT_TRUE(a->pressed());
    // The mouse release clicks B alone; A is still held by finger 0 and adds its click at the lift
    // below.
    EXPECT_EQ(clicks, 1);
    Lift(0, At(-300, 0));
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiEventsTest, MouseReleasedAndPressedBetweenTwoFramesEndsTheOldPress) {
    Button* a = CountingButton("A", -300, 0);
    Button* b = CountingButton("B", 300, 0);
    input().SetMousePosition(At(-300, 0));
    input().SetMouseButton(0, true);
    Frame();
    ASSERT_TRUE(a->pressed());
    // The button is down both before and after these calls, so comparing its state from frame to
    // frame would show no change. The release in between must still end the press on A, at the
    // position the mouse has when the frame runs.
    input().SetMouseButton(0, false);
    input().SetMousePosition(At(300, 0));
    input().SetMouseButton(0, true);
    Frame();
    EXPECT_FALSE(a->pressed());
    EXPECT_TRUE(b->pressed());
    EXPECT_EQ(clicks, 0);  // A was let go over B
    input().SetMouseButton(0, false);
    Frame();
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventsTest, MouseHoverEntersAndExits) {
    Button* b = CountingButton("Hover", 0, 0);
    // Records hover, unlike the default target, so the trace below holds enter and exit entries.
    Target(*root, "Spot", 500, 0, 100, true);
    input().SetMousePosition(At(0, 0));
    Frame();
    EXPECT_TRUE(b->hovered());
    EXPECT_EQ(b->state(), SelectionState::Highlighted);
    input().SetMousePosition(At(500, 0));
    Frame();
    EXPECT_FALSE(b->hovered());
    EXPECT_EQ(trace, (Trace{"Spot:enter"}));
    input().SetMousePosition(At(800, 0));
    Frame();
    EXPECT_EQ(trace, (Trace{"Spot:enter", "Spot:exit"}));
    // A widget that appears under a mouse held still, or stops taking it, is entered and
    // exited all the same.
    EventRecorder* late = Target(*root, "Late", 800, 0, 100, true);
    Frame();
    EXPECT_EQ(trace, (Trace{"Spot:enter", "Spot:exit", "Late:enter"}));
    late->object().GetComponent<Image>()->raycastTarget = false;
    Frame();
    EXPECT_EQ(trace, (Trace{"Spot:enter", "Spot:exit", "Late:enter", "Late:exit"}));
}

TEST_F(UiEventsTest, MouseSimulatingTouchIsNotCountedTwice) {
    // With this on, one mouse button can act as a mouse and as a finger at once; a single tap must
    // still give one down, up and click.
    input().simulateTouchWithMouse = true;
    Target(*root, "A", 0, 0);
    input().SetMousePosition(At(0, 0));
    input().SetMouseButton(0, true);
    Frame();
    input().SetMouseButton(0, false);
    // The second frame gives a repeated event that arrives late the chance to show up in the
    // trace.
    Frame(2);
    EXPECT_EQ(trace, (Trace{"A:down", "A:up", "A:click"}));
}

TEST_F(UiEventsTest, PointerOverControlQuery) {
    CountingButton("Pad", 0, 0);
    input().TouchDown(0, At(0, 0));
    input().TouchDown(1, At(500, 300));
    Frame();
    EXPECT_TRUE(ui().IsPointerOverControl(0));
    EXPECT_FALSE(ui().IsPointerOverControl(1));
    // An id that was not put down gets false as its answer, not an error.
    EXPECT_FALSE(ui().IsPointerOverControl(42));
    // The pad is 200 x 80, so it reaches 100 to the side and 40 up: (90, 30) is inside, (110, 30)
    // is not.
    EXPECT_TRUE(ui().IsPointOverControl(At(90, 30)));
    EXPECT_FALSE(ui().IsPointOverControl(At(110, 30)));
    Lift(0, At(0, 0));
    EXPECT_TRUE(ui().IsPointerOverControl(0));  // still answers in the frame it ended
    Frame();
    EXPECT_FALSE(ui().IsPointerOverControl(0));
}

TEST_F(UiEventsTest, RotatedButtonTakesPressesInsideItsTurnedShape) {
    Button* b = CountingButton("Turned", 0, 0);  // 200 x 80
    // Turned by 90 degrees it reaches 40 to the side and 100 up, so (90, 0) misses and (0, 90)
    // hits.
    b->transform().SetLocalEulerDegrees({0, 0, 90});
    Tap(0, At(90, 0));  // inside the unturned button, outside the turned one
    EXPECT_EQ(clicks, 0);
    Tap(0, At(0, 90));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventsTest, HiddenWhileHeldLetsGoWithoutClick) {
    Button* b = CountingButton("Gas", 0, 0);
    Touch(0, At(0, 0));
    ASSERT_TRUE(b->pressed());
    b->object().SetActive(false);
    // No frame has run since the button was hidden, so hiding it must drop the press by itself.
    EXPECT_FALSE(b->pressed());
    Lift(0, At(0, 0));
    b->object().SetActive(true);
    // The finger was lifted while the button was hidden; showing it again must not bring back the
    // press or a late click.
    Frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->pressed());
}

TEST_F(UiEventsTest, EventTriggerForwardsItsEntries) {
    RectTransform* wheel = UiFactory::CreateImage(*root, "Wheel", {0, 0}, {300, 300})->rectTransform();
    auto* trigger = wheel->object().AddComponent<EventTrigger>();
    Trace seen;
    for (PointerEventType t :
         {PointerEventType::PointerDown, PointerEventType::Drag, PointerEventType::PointerUp}) {
        // The type is captured by value, because the loop variable is gone by the time an event
        // arrives.
        trigger->Add(t, [&seen, t](const PointerEvent& e) {
            seen.push_back(std::to_string(static_cast<int>(t)) + "@" +
                           std::to_string(static_cast<int>(e.position.x)));
        });
    }
    Touch(0, At(0, 0));
    Move(0, At(50, 0));
    Lift(0, At(50, 0));
    // Entries read type number, then x. The screen centre is 960, so a move of 50 gives 1010. The
    // numbers pin the enum values of PointerDown, Drag and PointerUp, and changing those breaks
    // this line.
    EXPECT_EQ(seen, (Trace{"2@960", "6@1010", "3@1010"}));
}

TEST_F(UiEventsTest, ToggleFlipsOnClick) {
    Toggle* t = UiFactory::CreateToggle(*root, "Aid", "ABS", {0, 0}, {300, 60});
    std::vector<bool> values;
    t->onValueChanged.AddListener([&](bool on) { values.push_back(on); });
    // The toggle is 300 wide, so both points lie within it. It starts switched off, hence true
    // first and false second.
    Tap(0, At(-120, 0));  // on the box
    Tap(0, At(60, 0));    // on the label
    EXPECT_EQ(values, (std::vector<bool>{true, false}));
}

TEST_F(UiEventsTest, DropdownOpensAListAboveEverythingAndPicks) {
    Dropdown* d = UiFactory::CreateDropdown(*root, "Angle", {"150", "180", "270"}, {0, 200}, {300, 60});
    std::vector<int> picks;
    d->onValueChanged.AddListener([&](int v) { picks.push_back(v); });
    Canvas* over = UiFactory::CreateCanvas(engine, "Over", 100);
    // The banner covers y from -10 to 50, the very place of the third row, on a canvas of order
    // 100. The open list has to come out in front of it.
    UiFactory::CreateImage(over->object(), "Banner", {0, 20}, {1920, 60});  // would cover the last row

    Tap(0, At(0, 200));
    ASSERT_TRUE(d->expanded());
    // Rows are numbered from 0, so this is the third option, "270".
    SceneObject* row = d->list()->Find("Option 2");
    ASSERT_NE(row, nullptr);
    // Rows stack below the dropdown at its width and height, a line of the list's back
    // between neighbours.
    const Rect r = row->GetComponent<RectTransform>()->ScreenBounds();
    // Bottom edge of the third row: 540 is the screen centre, + 200 the dropdown's centre, - 30
    // its lower half, - 180 three rows of 60, + 1 the line between rows, which makes 531.
    EXPECT_NEAR(r.y, 540 + 200 - 30 - 180 + 1, 0.01f);
    // The list hides what lies under it and its texts are light on dark: readable.
    SceneObject* back = d->list()->Find("List Back");
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->GetComponent<Image>()->color.a, 1.0f);
    EXPECT_FLOAT_EQ(row->GetComponent<Image>()->color.a, 1.0f);
    const Text* label = row->Find("Text")->GetComponent<Text>();
    // The three channels add up to 3 at most, so a sum above 2 means a light colour.
    EXPECT_GT(label->color.r + label->color.g + label->color.b, 2.0f);
    EXPECT_NEAR(r.width, 300, 0.01f);
    // The row wins over the banner here; once the list has closed, the same point hits the banner.
    EXPECT_EQ(ui().RaycastTop(r.center()), row);

    Tap(0, r.center());
    EXPECT_EQ(picks, (std::vector<int>{2}));
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(d->captionText->text, "270");
    Frame();  // the closed list is gone for good
    ASSERT_NE(ui().RaycastTop(r.center()), nullptr);
    EXPECT_EQ(ui().RaycastTop(r.center())->name, "Banner");

    Tap(0, At(0, 200));
    ASSERT_TRUE(d->expanded());
    Tap(0, At(-700, -400));  // anywhere else closes it without a choice
    EXPECT_FALSE(d->expanded());
    // The count is unchanged from the first pick, so closing the list from outside did not call
    // the listener.
    EXPECT_EQ(picks.size(), 1u);
}
