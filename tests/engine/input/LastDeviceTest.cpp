/*
 * Feeds single presses into the input module and checks which device it then reports as last used,
 * how many uses it has counted, and whether the last one was a steering key. A table covers one
 * press of each kind on a fresh module; a second test follows a sequence on one module, where
 * releases and repeats matter.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace {

// Which device each kind of press makes the last one used, and which presses say nothing
// about how the player drives.
TEST(LastDevice, EachPressNamesItsDeviceAndPausingOrScreenshotsCountForNone) {
    struct Case {
        const char* what;
        std::function<void(eng::Input&)> press;
        // None together with counted false means the press leaves the module as it started.
        eng::InputDevice device;
        bool counted;
        bool steeringKey;
    };
    const Case cases[] = {
        {"W", [](eng::Input& i) { i.SetKey("w", true); }, eng::InputDevice::Keyboard, true, false},
        {"A", [](eng::Input& i) { i.SetKey("a", true); }, eng::InputDevice::Keyboard, true, true},
        {"Right", [](eng::Input& i) { i.SetKey("right", true); }, eng::InputDevice::Keyboard, true, true},
        {"finger",
         [](eng::Input& i) {
             i.TouchDown(0, {10, 10});
         },
         eng::InputDevice::Touch, true, false},
        {"button", [](eng::Input& i) { i.SetControllerButton("a", true); }, eng::InputDevice::Controller,
         true, false},
        {"stick", [](eng::Input& i) { i.SetControllerAxis("leftx", 0.8f); }, eng::InputDevice::Controller,
         true, false},
        {"stick nudge", [](eng::Input& i) { i.SetControllerAxis("leftx", 0.2f); }, eng::InputDevice::None,
         false, false},
        {"Escape", [](eng::Input& i) { i.SetKey("escape", true); }, eng::InputDevice::None, false, false},
        {"F12", [](eng::Input& i) { i.SetKey("f12", true); }, eng::InputDevice::None, false, false},
        {"mouse", [](eng::Input& i) { i.SetMouseButton(0, true); }, eng::InputDevice::None, false, false},
    };
    for (const Case& c : cases) {
        // A new engine and input for each case start with no device and a count of zero, so a use
        // left by one case cannot hide a miss in the next.
        eng::Engine engine;
        eng::Input input(engine);
        c.press(input);
        EXPECT_EQ(input.lastDevice(), c.device) << c.what;
        // The stick counts at 0.8 but not at 0.2, so a small deflection does not take over as the
        // last device.
        EXPECT_EQ(input.deviceUses(), c.counted ? 1 : 0) << c.what;
        EXPECT_EQ(input.lastDeviceIsSteeringKey(), c.steeringKey) << c.what;
    }
}

TEST(LastDevice, HeldKeysCountOncePerPressAndTheLatestDeviceWins) {
    eng::Engine engine;
    eng::Input input(engine);
    input.SetKey("w", true);
    input.SetKey("w", true);  // still held: no second press
    EXPECT_EQ(input.deviceUses(), 1);
    input.TouchDown(1, {5, 5});
    EXPECT_EQ(input.lastDevice(), eng::InputDevice::Touch);
    // The release adds no use, but without it the next call would be a held key again. The count
    // goes 1 for the first press, 2 for the finger, 3 for this second press.
    input.SetKey("w", false);
    input.SetKey("w", true);
    EXPECT_EQ(input.lastDevice(), eng::InputDevice::Keyboard);
    EXPECT_EQ(input.deviceUses(), 3);
}

}  // namespace
