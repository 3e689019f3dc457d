#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "content/cars/CarCatalogue.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace eng {
class PhysicsWheel;
class RigidBody;
}  // namespace eng

namespace game {
class MainManager;
class VehicleController;
class WheelAlignment;
}  // namespace game

namespace vehicle_test {

inline constexpr float FRAME = 1.0f / 60.0f;

// A clear straight of the physics test ground, about 500 m long: from (-165, -195) to
// (195, 165), heading 45 degrees. Nothing stands on it.
inline const eng::Vec3 STRAIGHT_START{-160.0f, 0.0f, -190.0f};
inline constexpr float STRAIGHT_HEADING = 45.0f;

// The physics test ground with a driving-scene manager (tagged "Manager") and, on demand, a
// car built from a catalogue entry. Frames run at 60 per second, so the 50 Hz physics steps
// fall into most frames one at a time.
class CarTestBed : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A spec with the car's code defaults (180 top speed, 6 gears, 2500 N·m, 4000 N·m brakes,
    // rear drive, Simulator) on a mid-sized body.
    static content::CarSpec DefaultSpec();
    // Builds the car at the position with the given heading (degrees) and, if wanted, roll.
    game::VehicleController* SpawnCar(const content::CarSpec& spec,
                                      const eng::Vec3& position = eng::Vec3(0.0f), float heading = 0.0f,
                                      float roll = 0.0f);
    // The manager is created in SetUp; without it the car is in its showroom setting.
    void RemoveManager();

    void RunFrames(int frames);
    void RunSeconds(float seconds);
    // Runs frames until the predicate holds (true) or the time runs out (false).
    bool RunUntil(const std::function<bool()>& done, float maxSeconds);
    // Runs frames, calling each after every frame, for the given time.
    void RunWatching(float seconds, const std::function<void()>& each);

    // While the car runs along the straight (from STRAIGHT_START at STRAIGHT_HEADING), puts it
    // back 380 m once it is 440 m down it, keeping its speed and heading: the ground is flat and
    // alike there, so a long run behaves as on an endless road. Call it after every frame.
    void KeepOnStraight();

    eng::PhysicsWheel* Wheel(int index) const;
    eng::RigidBody* Body() const;
    eng::Vec3 Position() const;
    float Heading() const;

    std::unique_ptr<eng::Engine> engine;
    game::MainManager* manager = nullptr;
    game::VehicleController* car = nullptr;
};

}  // namespace vehicle_test
