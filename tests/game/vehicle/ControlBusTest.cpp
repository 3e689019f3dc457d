/*
 * Sends text commands to a MainManager and checks the flags and axis values that result. The
 * fixture places one tagged manager in an engine scene: flags can be read straight after a
 * command, while the axes need physics steps before they move. Axis, key and inquiry texts enter
 * through three separate methods, and the table-driven tests pick one of them through a small
 * dispatcher. The last test also needs a car tagged "Player", because the aid switches change
 * fields on that car and not on the manager.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

using game::MainManager;

namespace {

class ControlBusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The echo setting belongs to the whole process, not to this engine, so TearDown has to
        // switch it back on for the tests that run afterwards.
        eng::Log::SetEcho(false);
        engine.BeginBatch();
        eng::SceneObject* o = engine.CreateObject("Main Manager");
        o->SetTag("Manager");
        bus = o->AddComponent<MainManager>();
        engine.EndBatch();
    }
    void TearDown() override { eng::Log::SetEcho(true); }
    // Runs n physics steps (one per 0.02 s frame).
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02f);
    }

    eng::Engine engine;
    // Points at the component created in SetUp; the fixture does not delete it.
    MainManager* bus = nullptr;
};

enum class Op { Axis, Key, Inquiry };

// Commands return nothing that is used here, so callers judge the outcome from the manager's
// public flags.
void Send(MainManager& m, Op op, const std::string& text) {
    switch (op) {
        case Op::Axis:
            m.GetAxis(text);
            break;
        case Op::Key:
            m.GetKey(text);
            break;
        case Op::Inquiry:
            m.GeyKeyInquiry(text);
            break;
    }
}

TEST_F(ControlBusTest, HoldCommandsRaiseTheirFlagOnPressAndDropItOnRelease) {
    struct Case {
        Op op;
        const char* press;
        const char* release;
        // A pointer to member lets one loop check a different flag in each row.
        bool MainManager::*flag;
    };
    const Case cases[] = {
        {Op::Axis, "Gas Active", "Gas Inactive", &MainManager::gas},
        {Op::Axis, "Reverse Active", "Reverse Inactive", &MainManager::reverse},
        {Op::Axis, "Left Active", "Left Inactive", &MainManager::left},
        {Op::Axis, "Right Active", "Right Inactive", &MainManager::right},
        {Op::Key, "Brake Active", "Brake Inactive", &MainManager::brake},
        {Op::Key, "Handbrake Active", "Handbrake Inactive", &MainManager::handbrake},
        {Op::Key, "Burnout Active", "Burnout Inactive", &MainManager::burnout},
        {Op::Key, "Boost Active", "Boost Inactive", &MainManager::boost},
        {Op::Key, "Run Active", "Run Inactive", &MainManager::run},
        {Op::Key, "Crouch Active", "Crouch Inactive", &MainManager::crouch},
        {Op::Key, "Jump Active", "Jump Inactive", &MainManager::jump},
    };
    // The repeated press separates a hold from a toggle: a toggle would be false again after the
    // second press. Each row ends with its flag released, so the rows can share one manager.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        Send(*bus, c.op, c.release);  // releasing an idle control changes nothing
        EXPECT_FALSE(bus->*(c.flag));
        Send(*bus, c.op, c.press);
        EXPECT_TRUE(bus->*(c.flag));
        Send(*bus, c.op, c.press);
        EXPECT_TRUE(bus->*(c.flag));
        Send(*bus, c.op, c.release);
        EXPECT_FALSE(bus->*(c.flag));
    }
}

TEST_F(ControlBusTest, InquiriesSetOneShotFlagsAndToggleTheRest) {
    struct Case {
        const char* text;
        bool MainManager::*flag;
        // True if a second inquiry clears the flag, false if the flag stays raised.
        bool toggles;
    };
    // Several texts resemble hold commands but act differently here: "Boost" flips the same flag
    // that "Boost Active" holds, and "Left" flips an indicator, not the steering flag.
    const Case cases[] = {
        {"Camera", &MainManager::kamera, false},
        {"Reset", &MainManager::reset, false},
        {"Ignition", &MainManager::ignition, false},
        {"Lights", &MainManager::lights, true},
        {"Slowy", &MainManager::slowy, true},
        {"Boost", &MainManager::boost, true},
        {"ShiftUp", &MainManager::shiftUp, true},
        {"ShiftDown", &MainManager::shiftDown, true},
        {"Left", &MainManager::leftindicator, true},
        {"Right", &MainManager::rightindicator, true},
        {"Middle", &MainManager::middleindicator, true},
    };
    // All flags start false, so the first inquiry raises either kind. The second tells them apart:
    // "Lights" expects !true, so false, while "Camera" expects !false, so true. No frame runs in
    // between, so only the inquiries act on the flags.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bus->GeyKeyInquiry(c.text);
        EXPECT_TRUE(bus->*(c.flag));
        bus->GeyKeyInquiry(c.text);
        EXPECT_EQ(bus->*(c.flag), !c.toggles);
    }
}

TEST_F(ControlBusTest, TextsOutsideAnOperationsOwnTableChangeNothing) {
    const Op ops[] = {Op::Axis, Op::Key, Op::Inquiry};
    // The list mixes an empty text, wrong case, a missing suffix and an unknown command with one
    // valid text for each operation. Of the 21 pairs, only three should set a flag.
    const char* texts[] = {"", "gas active", "Gas", "Brake Active", "Gas Active", "Camera", "Nitro Active"};
    for (Op op : ops) {
        for (const char* t : texts) {
            // A new manager for each pair keeps a flag set by one text from showing up in the
            // check of the next.
            MainManager fresh;
            // A command belongs to exactly one operation; the others ignore it.
            bool belongs = (op == Op::Axis && std::string(t) == "Gas Active") ||
                           (op == Op::Key && std::string(t) == "Brake Active") ||
                           (op == Op::Inquiry && std::string(t) == "Camera");
            Send(fresh, op, t);
            bool anySet = fresh.gas || fresh.reverse || fresh.left || fresh.right || fresh.brake ||
                          fresh.handbrake || fresh.burnout || fresh.boost || fresh.kamera || fresh.reset ||
                          fresh.ignition || fresh.lights || fresh.leftindicator || fresh.rightindicator ||
                          fresh.middleindicator;
            EXPECT_EQ(anySet, belongs) << "operation " << static_cast<int>(op) << " text '" << t << "'";
        }
    }
}

// An axis moves 0.08 per 0.02 s step, which is 4 per second. Twelve steps give 0.96, and the
// thirteenth would give 1.04 but stops at 1. The way back also takes 13 steps and ends at exactly
// 0, without passing it.
TEST_F(ControlBusTest, AxesTakeAQuarterSecondOfStepsEachWay) {
    bus->GetAxis("Gas Active");
    Steps(12);  // 0.24 s: not yet there
    EXPECT_NEAR(bus->vertical, 0.96f, 1e-4f);
    Steps(1);
    EXPECT_FLOAT_EQ(bus->vertical, 1.0f);
    bus->GetAxis("Gas Inactive");
    Steps(13);
    EXPECT_FLOAT_EQ(bus->vertical, 0.0f);

    bus->GetAxis("Left Active");
    Steps(13);
    EXPECT_FLOAT_EQ(bus->horizontal, -1.0f);
}

// Opposite commands are held together, each in its own flag. Releasing the winner lets the one
// still held take over without a new press.
TEST_F(ControlBusTest, GasWinsOverReverseAndLeftOverRight) {
    bus->GetAxis("Reverse Active");
    bus->GetAxis("Gas Active");
    bus->GetAxis("Right Active");
    bus->GetAxis("Left Active");
    Steps(20);
    EXPECT_FLOAT_EQ(bus->vertical, 1.0f);
    EXPECT_FLOAT_EQ(bus->horizontal, -1.0f);
    bus->GetAxis("Gas Inactive");
    bus->GetAxis("Left Inactive");
    // Going from 1 to -1 covers a distance of 2, which is 25 steps at 0.08 each, so 60 steps leave
    // a wide margin.
    Steps(60);
    EXPECT_FLOAT_EQ(bus->vertical, -1.0f);
    EXPECT_FLOAT_EQ(bus->horizontal, 1.0f);
}

TEST_F(ControlBusTest, ResetControlsReleasesTheDrivingHoldsOnly) {
    for (const char* t : {"Gas Active", "Reverse Active", "Left Active", "Right Active"}) bus->GetAxis(t);
    for (const char* t : {"Brake Active", "Handbrake Active", "Burnout Active", "Boost Active", "Run Active"})
        bus->GetKey(t);
    bus->GeyKeyInquiry("Lights");
    bus->ResetControls();
    EXPECT_FALSE(bus->gas || bus->reverse || bus->left || bus->right || bus->brake || bus->handbrake ||
                 bus->burnout || bus->boost);
    // Running and the lights are not driving holds, so both must survive the reset.
    EXPECT_TRUE(bus->run);
    EXPECT_TRUE(bus->lights);
}

TEST_F(ControlBusTest, AidSwitchNamesInvertTheSwitchOnThePlayersCar) {
    engine.BeginBatch();
    eng::SceneObject* o = engine.CreateObject("Car");
    // WheelSystem acts on the car with this tag, so the car must be in the scene before the first
    // key is sent.
    o->SetTag("Player");
    auto* car = o->AddComponent<game::VehicleController>();
    engine.EndBatch();
    struct Case {
        const char* key;
        bool game::VehicleController::*flag;
    };
    const Case cases[] = {
        {"setAntiLockBrake", &game::VehicleController::setAntiLockBrake},
        {"setElectronicStability", &game::VehicleController::setElectronicStability},
        {"setSteerHelper", &game::VehicleController::setSteerHelper},
        {"setTractionHelper", &game::VehicleController::setTractionHelper},
        {"setDriftHelper", &game::VehicleController::setDriftHelper},
        {"setTurnHelper", &game::VehicleController::setTurnHelper},
    };
    // Comparing with the value read beforehand makes the check independent of whether an aid
    // starts on or off. The second call puts the switch back.
    for (const Case& c : cases) {
        bool before = car->*(c.flag);
        bus->WheelSystem(c.key);
        EXPECT_EQ(car->*(c.flag), !before) << c.key;
        bus->WheelSystem(c.key);
        EXPECT_EQ(car->*(c.flag), before) << c.key;
    }
    bool abs = car->setAntiLockBrake;
    // Only the first letter differs from a valid key, so this shows that keys are matched by case.
    bus->WheelSystem("SetAntiLockBrake");  // not a key
    EXPECT_EQ(car->setAntiLockBrake, abs);
}

}  // namespace
