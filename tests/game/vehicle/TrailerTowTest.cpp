// The hauler and its trailer on the physics test ground: coupling, a lane change and a hard
// stop at speed, and the truck being moved outright.
#include <cmath>
#include <nlohmann/json.hpp>

#include "content/cars/CarCatalogue.h"
#include "content/cars/TrailerTemplate.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/TrailerHitch.h"
#include "game/vehicle/TrailerTruck.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"
#include "tests/game/vehicle/CarTestBed.h"

using game::TrailerHitch;
using game::TrailerTruck;
using vehicle_test::CarTestBed;
using vehicle_test::STRAIGHT_HEADING;
using vehicle_test::STRAIGHT_START;

namespace {

// The jack-knife bound of the lane change: the trailer may swing this far off the truck's line.
constexpr float MAX_HITCH_ANGLE = 20.0f;  // degrees
// Trailer roll and pitch bound, degrees: upright means its up axis stays this close to vertical.
constexpr float MAX_TILT = 12.0f;

content::CarSpec Hauler() {
    for (const content::CarCatalogueEntry& e : content::LoadCarCatalogue()) {
        if (!e.spec.trailer.empty()) return e.spec;
    }
    ADD_FAILURE() << "no catalogue car tows a trailer";
    return {};
}

eng::Vec3 Along(float metres) {
    return STRAIGHT_START + eng::AngleAxis(STRAIGHT_HEADING, eng::kUp) * eng::kForward * metres;
}

float YawOf(const eng::Transform& t) {
    const eng::Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * eng::math::RAD2DEG;
}

class TrailerTowTest : public CarTestBed {
  protected:
    // 20 m into the straight, so the trailer clears the ground's boundary wall behind it.
    void SpawnHauler() {
        SpawnCar(Hauler(), Along(20.0f), STRAIGHT_HEADING);
        hitch = car->GetComponent<TrailerHitch>();
        ASSERT_NE(hitch, nullptr);
        trailer = hitch->Couple();
        ASSERT_NE(trailer, nullptr);
        RunSeconds(1.0f);
    }
    eng::RigidBody* TrailerBody() const { return trailer->carRigidbody.Get(); }
    // Signed angle between the truck's heading and the trailer's, degrees.
    float HitchAngle() const {
        float a = YawOf(trailer->transform()) - YawOf(car->transform());
        while (a > 180.0f) a -= 360.0f;
        while (a < -180.0f) a += 360.0f;
        return a;
    }
    float TrailerTilt() const {
        const float up = eng::math::Clamp(trailer->transform().up().y, -1.0f, 1.0f);
        return std::acos(up) * eng::math::RAD2DEG;
    }
    float ForwardSpeed(const eng::RigidBody& b) const {
        return glm::dot(b.velocity(), car->transform().forward());
    }
    float TrailerBrake() const {
        auto* w = trailer->wheelColliders[0].Get();
        return w ? w->wheelCollider->brakeTorque : -1.0f;
    }

    TrailerHitch* hitch = nullptr;
    TrailerTruck* trailer = nullptr;
};

TEST(TrailerCatalogueTest, TheHaulerTowsTheBoxTrailerAndAnUnknownTrailerIsRefused) {
    EXPECT_EQ(Hauler().trailer, content::BOX_TRAILER_TEMPLATE);
    content::CarSpec spec;
    std::string error;
    const auto entry = nlohmann::json::parse(R"({"name": "Test Truck", "trailer": "Flatbed 9"})");
    EXPECT_FALSE(content::ParseCarSpec(entry, spec, error));
    EXPECT_NE(error.find("trailer"), std::string::npos) << error;
    const auto wrongType = nlohmann::json::parse(R"({"name": "Test Truck", "trailer": 3})");
    EXPECT_FALSE(content::ParseCarSpec(wrongType, spec, error));
}

TEST_F(TrailerTowTest, CouplesBehindTheTruckAndRestsOnItsWheels) {
    SpawnHauler();
    EXPECT_EQ(hitch->Couple(), trailer) << "coupling twice keeps the one trailer";
    EXPECT_LT(hitch->HitchGap(), 0.03f);
    EXPECT_LT(std::fabs(HitchAngle()), 1.0f);
    EXPECT_LT(TrailerTilt(), 2.0f);
    int grounded = 0;
    for (const auto& w : trailer->wheelColliders) grounded += w->wheelCollider->isGrounded() ? 1 : 0;
    EXPECT_EQ(grounded, 4);
    // The truck's wheel tuning reaches the trailer's wheels.
    car->allWheelColliders[0]->wheelSize = 1.2f;
    RunFrames(2);
    EXPECT_FLOAT_EQ(trailer->wheelColliders[3]->wheelSize, 1.2f);
    // Standing still the box is behind the truck, not beside it.
    const eng::Vec3 back = trailer->transform().position() - car->transform().position();
    EXPECT_LT(glm::dot(back, car->transform().forward()), -5.0f);
}

TEST_F(TrailerTowTest, FollowsThroughALaneChangeAtSpeedAndBrakesWithTheTruck) {
    SpawnHauler();
    // Under way at 100 km/h with the throttle held.
    Body()->SetVelocity(car->transform().forward() * 28.0f);
    hitch->PlaceBehind();
    manager->GetAxis("Gas Active");
    RunSeconds(1.0f);
    const float startSpeed = car->carSpeed;
    float maxAngle = 0.0f, maxTilt = 0.0f, maxGap = 0.0f, lateral = 0.0f;
    bool finite = true;
    const eng::Vec3 start = car->transform().position();
    const eng::Vec3 side = eng::AngleAxis(STRAIGHT_HEADING + 90.0f, eng::kUp) * eng::kForward;
    auto watch = [&] {
        maxAngle = std::max(maxAngle, std::fabs(HitchAngle()));
        maxTilt = std::max(maxTilt, TrailerTilt());
        maxGap = std::max(maxGap, hitch->HitchGap());
        lateral = std::max(lateral, std::fabs(glm::dot(car->transform().position() - start, side)));
        finite = finite && eng::IsFinite(trailer->transform().position()) &&
                 eng::IsFinite(TrailerBody()->velocity()) && eng::IsFinite(trailer->transform().up());
    };
    // One lane over and back: right, left through the middle, right to straighten.
    const struct {
        const char* on;
        const char* off;
        float seconds;
    } moves[] = {{"Right Active", "Right Inactive", 0.4f},
                 {"Left Active", "Left Inactive", 0.8f},
                 {"Right Active", "Right Inactive", 0.4f},
                 {nullptr, nullptr, 1.5f}};
    for (const auto& m : moves) {
        if (m.on) manager->GetAxis(m.on);
        RunWatching(m.seconds, watch);
        if (m.off) manager->GetAxis(m.off);
    }
    EXPECT_GT(startSpeed, 50.0f) << "the run must be at speed to mean anything";
    EXPECT_GT(lateral, 1.5f) << "the truck must actually have changed lane";

    // Hard stop: the trailer's wheels brake with the truck's and the pair stops together.
    manager->GetAxis("Gas Inactive");
    manager->GetKey("Brake Active");
    const float before = ForwardSpeed(*TrailerBody());
    RunWatching(0.5f, watch);
    const float trailerBrake = TrailerBrake();
    const float trailerDecel = (before - ForwardSpeed(*TrailerBody())) / 0.5f;
    const bool stopped = RunUntil(
        [&] {
            watch();
            return car->carSpeed < 1.0f;
        },
        10.0f);
    RunWatching(1.0f, watch);

    EXPECT_TRUE(finite);
    EXPECT_TRUE(stopped);
    EXPECT_LT(maxAngle, MAX_HITCH_ANGLE) << "jack-knifed";
    EXPECT_LT(maxTilt, MAX_TILT) << "the trailer rolled over";
    EXPECT_LT(maxGap, 0.1f) << "the hitch let go";
    EXPECT_FLOAT_EQ(trailerBrake, car->brakeTorque / 5.0f);
    EXPECT_GT(trailerDecel, 3.0f) << "m/s^2 the trailer slowed by in the first half second of braking";
    EXPECT_LT(eng::Magnitude(TrailerBody()->velocity()), 1.0f);
}

TEST_F(TrailerTowTest, ComesBackBehindTheTruckWhenTheTruckIsMovedOutright) {
    SpawnHauler();
    // The reset key's righting lifts the truck; a fall puts it back at its start: both move it at
    // once, far more than the joint could pull the trailer.
    car->transform().SetPosition(car->transform().position() + car->transform().forward() * 30.0f +
                                 eng::Vec3(0.0f, 1.5f, 0.0f));
    RunFrames(2);  // at least one physics step
    EXPECT_LT(hitch->HitchGap(), 0.1f);
    RunSeconds(2.0f);
    EXPECT_LT(hitch->HitchGap(), 0.03f);
    EXPECT_LT(std::fabs(HitchAngle()), 2.0f);
    EXPECT_LT(TrailerTilt(), 3.0f);
    EXPECT_TRUE(eng::IsFinite(trailer->transform().position()));
}

TEST_F(TrailerTowTest, TheTrailerGoesWithItsTruck) {
    SpawnHauler();
    eng::Ref<eng::SceneObject> trailerObject(&trailer->object());
    engine->Destroy(&car->object());
    RunFrames(2);
    EXPECT_FALSE(trailerObject.Get());
}

}  // namespace
