#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/controls/GearShifter.h"
#include "game/controls/HydraulicAnalog.h"
#include "game/controls/SlideThrottle.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

class DrivingControls : public GameFixture {
  protected:
    game::MainManager* Open(int controls, int language = 0) {
        Launch(":memory:", "Start");
        SeedStore({{"Language", language}, {"Controls", controls}, {"CashMoney", 571}});
        EXPECT_TRUE(engine->scenes().LoadScene("Main"));
        RunFrames(2);
        manager = engine->FindComponent<game::MainManager>();
        return manager;
    }
    game::VehicleController& Car() { return *manager->vehicle.Get(); }
    template <class T>
    T* Active() {
        for (T* c : engine->FindComponents<T>()) {
            if (c->object().IsActiveInTree()) return c;
        }
        return nullptr;
    }
    // A finger on the gate's knob wherever it rests, moved by (dx, dy) canvas units in five steps.
    std::string KnobDrag(float dx, float dy) {
        auto* gate = Active<game::HybridGearController>();
        const eng::RectTransform* knob = gate->gearKnob.Get();
        const eng::Vec2 from = knob->ScreenCenter();
        const float k = knob->scaleFactor();
        auto at = [](eng::Vec2 p) { return std::to_string(int(p.x)) + " " + std::to_string(int(p.y)); };
        std::string script = "touch down 6 " + at(from) + "\n";
        for (int i = 1; i <= 5; ++i) {
            script += "wait 0.02\ntouch move 6 " + at(from + eng::Vec2(dx, dy) * (k * i / 5.0f)) + "\n";
        }
        return script + "touch up 6 " + at(from + eng::Vec2(dx, dy) * k) + "\n";
    }
    game::MainManager* manager = nullptr;
};

}  // namespace

TEST_F(DrivingControls, GateFlicksShiftTheCarAndItsRowsPickTheDirection) {
    ASSERT_NE(Open(0), nullptr);
    // The opening and the gate's unlock delay. Each flick is checked once the car's 0.25 s change
    // is done, before the automatic box may choose again for the speed.
    ASSERT_TRUE(RunScript("wait 3\n"));
    ASSERT_NE(Active<game::HybridGearController>(), nullptr);
    EXPECT_EQ(Car().currentGear, 0);
    ASSERT_TRUE(RunScript("drag Gear Gate 70 0\nwait 0.3\n"));
    EXPECT_EQ(Car().currentGear, 1);
    ASSERT_TRUE(RunScript("drag Gear Gate 70 0\nwait 0.3\n"));
    EXPECT_EQ(Car().currentGear, 2);
    ASSERT_TRUE(RunScript("drag Gear Gate -70 0\nwait 0.3\n"));
    EXPECT_EQ(Car().currentGear, 1);
    // A small sideways move is no flick.
    ASSERT_TRUE(RunScript("wait 0.3\ndrag Gear Gate 30 0\n"));
    EXPECT_FALSE(Car().changingGear);
    EXPECT_FALSE(Active<game::HybridGearController>()->isShiftingUp);
    // Down into Reverse: the car backs up on the pedal.
    ASSERT_TRUE(RunScript("drag Gear Gate 0 -90\nwait 0.5\n"));
    EXPECT_TRUE(manager->isReverse);
    // Back up to Drive from the knob's resting place at the bottom of the gate.
    ASSERT_TRUE(RunScript(KnobDrag(0, 170) + "wait 0.5\n"));
    EXPECT_FALSE(manager->isReverse);
}

TEST_F(DrivingControls, TheSlideThrottleDrivesTheTiltScheme) {
    ASSERT_NE(Open(3), nullptr);
    ASSERT_TRUE(RunScript("wait 3\n"));
    game::SlideThrottle* throttle = Active<game::SlideThrottle>();
    ASSERT_NE(throttle, nullptr);
    const eng::Vec2 at = throttle->object().GetComponent<eng::RectTransform>()->ScreenCenter();
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y) - 60;
    const int up = static_cast<int>(engine->screen.height * 0.4f);
    ASSERT_TRUE(RunScript("touch down 4 " + std::to_string(x) + " " + std::to_string(y) +
                          "\nwait 0.1\ntouch move 4 " + std::to_string(x) + " " + std::to_string(y + up) +
                          "\nwait 4\n"));
    EXPECT_NEAR(throttle->currentThrottle, 0.8f, 0.05f);
    EXPECT_GT(Car().carSpeed, 20.0f);
    ASSERT_TRUE(RunScript("touch up 4 " + std::to_string(x) + " " + std::to_string(y + up) + "\nwait 2\n"));
    EXPECT_EQ(throttle->currentThrottle, 0.0f);
}

TEST_F(DrivingControls, HydraulicsThrowTheCarUpOncePerCooldownAndALongPressFiresOnce) {
    ASSERT_NE(Open(0), nullptr);
    ASSERT_TRUE(RunScript("wait 3\n"));
    game::HydraulicAnalog* jump = Active<game::HydraulicAnalog>();
    ASSERT_NE(jump, nullptr);
    auto* body = manager->spawnedVehicle.Get()->GetComponent<eng::RigidBody>();
    ASSERT_NE(body, nullptr);
    const float restY = body->transform().position().y;
    ASSERT_TRUE(RunScript("click Hydraulics\nwait 0.15\n"));
    EXPECT_FALSE(jump->canJump);
    EXPECT_GT(body->transform().position().y, restY + 0.05f);
    ASSERT_TRUE(RunScript("wait 3\n"));
    EXPECT_TRUE(jump->canJump);

    // Holding the lights button for a second switches the hazard lights, once per hold.
    EXPECT_FALSE(manager->middleindicator);
    ASSERT_TRUE(RunScript("press Lights\nwait 0.6\nrelease Lights\nwait 0.5\n"));
    EXPECT_FALSE(manager->middleindicator);
    ASSERT_TRUE(RunScript("press Lights\nwait 3\nrelease Lights\nwait 0.2\n"));
    EXPECT_TRUE(manager->middleindicator);
}

TEST_F(DrivingControls, TheTuningPageSetsTheCarsAidsAndShowsWhatTheCarHas) {
    ASSERT_NE(Open(0, 1), nullptr);
    ASSERT_TRUE(RunScript("wait 3\n"));
    ASSERT_EQ(manager->wheelSystemToggle.size(), 6u);
    game::VehicleController& car = Car();
    // The page opened with the car's own values.
    for (int i = 0; i < 6; ++i) ASSERT_NE(manager->wheelSystemSlider[i].Get(), nullptr);
    EXPECT_FLOAT_EQ(manager->wheelSystemSlider[4]->value(), car.driftHelper);
    EXPECT_EQ(manager->wheelSystemToggle[1]->isOn(), car.setElectronicStability);
    // Moving a control reaches the car at once.
    manager->wheelSystemSlider[2]->SetValue(0.5f);
    EXPECT_FLOAT_EQ(car.steerHelper, 0.5f);
    EXPECT_EQ(manager->wheelSystemValue[2]->text, "0.5");
    const bool stability = car.setElectronicStability;
    manager->wheelSystemToggle[1]->SetIsOn(!stability);
    EXPECT_EQ(car.setElectronicStability, !stability);
    // A preset chosen on the page comes back into the rows.
    car.tractionHelper = 0.33f;
    manager->WheelSystem("callingData");
    EXPECT_FLOAT_EQ(manager->wheelSystemSlider[3]->value(), 0.33f);
    EXPECT_EQ(manager->wheelSystemValue[3]->text, "0.3");
}
