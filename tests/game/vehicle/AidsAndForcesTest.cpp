// The forces and aids that shape each preset, judged by what they do to the car; each case
// also runs with its force or aid switched off, which must make the difference disappear.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::VehicleController;
using vehicle_test::CarTestBed;
using vehicle_test::STRAIGHT_HEADING;
using vehicle_test::STRAIGHT_START;

namespace {

class AidsAndForcesTest : public CarTestBed {
  protected:
    void Fresh(const std::function<void(VehicleController&)>& setup = {}) {
        if (car) {
            engine->Destroy(&car->object());
            RunFrames(1);
        }
        SpawnCar(DefaultSpec(), STRAIGHT_START, STRAIGHT_HEADING);
        RunSeconds(0.5f);
        if (setup) setup(*car);
    }
};

TEST_F(AidsAndForcesTest, TheBodyLeansOutOfATurnAndNotWithoutItsGain) {
    for (float gain : {3.0f, 0.0f}) {
        SCOPED_TRACE(gain);
        Fresh([&](VehicleController& c) { c.chassisHorizontalLean = gain; });
        manager->GetAxis("Gas Active");
        RunSeconds(3.0f);
        manager->GetAxis("Gas Inactive");
        manager->GetAxis("Right Active");
        float widest = 0.0f;
        RunWatching(1.5f, [&] { widest = std::max(widest, std::fabs(car->horizontalLean)); });
        manager->GetAxis("Right Inactive");
        if (gain > 0.0f) {
            EXPECT_GT(widest, 0.5f);
        } else {
            EXPECT_LT(widest, 1e-3f);
        }
    }
}

TEST_F(AidsAndForcesTest, AntiRollBarsHoldTheBodyFlatterInATurn) {
    float roll[2] = {};
    int k = 0;
    for (float stiffness : {15000.0f, 0.0f}) {
        Fresh([&](VehicleController& c) { c.suspensionProfile = 1.0f; });
        manager->GetAxis("Gas Active");
        RunSeconds(3.0f);
        manager->GetAxis("Right Active");
        RunWatching(2.0f, [&] {
            car->antiRoll = stiffness;  // the suspension mapping rewrites it every step
            float z =
                std::fabs(eng::math::Repeat(car->transform().eulerDegrees().z + 180.0f, 360.0f) - 180.0f);
            roll[k] = std::max(roll[k], z);
        });
        manager->GetAxis("Right Inactive");
        manager->GetAxis("Gas Inactive");
        ++k;
    }
    EXPECT_LT(roll[0], 0.8f * roll[1]) << "with " << roll[0] << " degrees against " << roll[1];
}

}  // namespace
