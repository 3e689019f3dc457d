// The trailer's rules read from the towing truck: its drive, its brakes and its grip.
#include <gtest/gtest.h>

#include "game/vehicle/TrailerTruck.h"
#include "game/vehicle/VehicleController.h"

using game::TrailerTruck;
using game::VehicleController;

// Checks the trailer's brake and drive rules as plain functions of the truck's state: a bare
// VehicleController gets its fields by hand, and no engine or physics runs. The brake cases derive
// from a torque of 7500: a third, 2500, under the handbrake and a fifth, 1500, under the foot
// brake, with a fixed 100 when rolling without throttle.
TEST(TrailerTruckTest, BrakesFollowTheTrucksControls) {
    VehicleController truck;
    truck.brakeTorque = 7500.0f;
    const struct {
        bool handbrake, brake, reverse, automatic, changing;
        float motor, expected;
    } cases[] = {
        {true, true, false, true, false, 1.0f, 2500.0f},   // handbrake first
        {false, false, false, true, false, 0.0f, 100.0f},  // rolling brake
        {false, false, false, true, true, 0.0f, 0.0f},     // mid-shift, no brake
        {false, false, false, true, false, 0.5f, 0.0f},    // throttle, no brake
        {false, true, true, true, false, -1.0f, 0.0f},     // reversing with automatic gears
        {false, true, true, false, false, -1.0f, 1500.0f}, {false, true, false, true, false, 0.0f, 1500.0f},
    };
    // One truck serves all cases, so each pass sets all six inputs and nothing carries over from
    // the case before.
    for (const auto& c : cases) {
        truck.handbrakeKey = c.handbrake;
        truck.brakeKey = c.brake;
        truck.isReverse = c.reverse;
        truck.automaticGear = c.automatic;
        truck.changingGear = c.changing;
        truck.motorInput = c.motor;
        EXPECT_FLOAT_EQ(TrailerTruck::BrakeTorque(truck), c.expected)
            << c.handbrake << c.brake << c.reverse << c.automatic << c.changing << " " << c.motor;
    }
}

TEST(TrailerTruckTest, DriveIsAQuarterOfTheTrucksAndStopsWhenAWheelSpins) {
    VehicleController truck;
    truck.engineTorque = 4000.0f;
    truck.maxSpeed = 140.0f;
    truck.maxReverseSpeed = 30.0f;
    truck.carSpeed = 50.0f;
    truck.motorInput = 1.0f;
    truck.currentGear = 0;
    // Read from the truck's own curve, so the expected torque follows the curve if its default
    // changes.
    const float divisor = truck.gearTorqueCurve.Evaluate(0.0f);
    EXPECT_FLOAT_EQ(TrailerTruck::DriveTorque(truck, 100.0f, 100.0f, 100.0f), 0.25f * 4000.0f / divisor);
    EXPECT_EQ(TrailerTruck::DriveTorque(truck, 100.0f, 3100.0f, 100.0f), 0.0f);  // front pair spinning
    EXPECT_EQ(TrailerTruck::DriveTorque(truck, 100.0f, 100.0f, 3100.0f), 0.0f);
    truck.carSpeed = 141.0f;
    EXPECT_EQ(TrailerTruck::DriveTorque(truck, 100.0f, 100.0f, 100.0f), 0.0f);
    // Back under the limit, since 141 would have cut the drive by itself.
    truck.carSpeed = 10.0f;
    truck.isReverse = true;
    truck.motorInput = -1.0f;
    // Reverse gives half the engine torque, signed by the input and without the gear divisor: -1 *
    // 4000 * 0.5.
    EXPECT_FLOAT_EQ(TrailerTruck::DriveTorque(truck, 100.0f, 100.0f, 100.0f), -2000.0f);
    EXPECT_EQ(TrailerTruck::DriveTorque(truck, 3100.0f, 100.0f, 100.0f), 0.0f);
    // Just over the reverse limit of 30, though far below the forward one.
    truck.carSpeed = 31.0f;
    EXPECT_EQ(TrailerTruck::DriveTorque(truck, 100.0f, 100.0f, 100.0f), 0.0f);
}
