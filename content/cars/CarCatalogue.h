#pragma once
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/render/Color.h"

namespace content {

// One car of the catalogue as the data file describes it. Lengths in metres, masses in kg,
// speeds in the car's speed unit (twice metres per second), torques in newton-metres.
struct CarSpec {
    std::string name;
    std::string style = "coupe";  // body shape family: kei, hatch, wagon, sedan, coupe, ...
    int driveType = 1;            // 0 front, 1 rear, 2 four-wheel drive
    int controllerType = 0;       // handling preset 0..7
    float maxSpeed = 180.0f;
    float maxReverseSpeed = 40.0f;
    float engineTorque = 2500.0f;
    float brakeTorque = 4000.0f;
    int totalGears = 6;
    float steeringSensitivity = 100.0f;
    float mass = 1300.0f;
    float grip = 1.0f;       // the tyres' grip, a factor on the handling preset's friction, > 0
    float speedDrag = 2.0f;  // factor of the speed-dependent air drag, >= 0

    float length = 4.4f;
    float width = 1.8f;
    float height = 1.3f;
    float wheelbase = 2.6f;
    float track = 1.55f;
    float groundClearance = 0.12f;
    float wheelRadius = 0.33f;
    float wheelWidth = 0.24f;
    float suspensionTravel = 0.15f;
    float centerOfMassHeight = 0.36f;  // above the ground

    // Body proportions as fractions of the body's length and height.
    float cabinStart = 0.34f;   // where the windscreen starts, from the nose
    float cabinLength = 0.36f;  // roof length
    float cabinHeight = 0.42f;  // cabin height over the whole height
    float noseHeight = 0.4f;    // bonnet line over the body height
    float tailHeight = 0.5f;    // boot line over the body height

    eng::Color bodyColor{0.8f, 0.1f, 0.1f, 1.0f};
    eng::Color trimColor{0.1f, 0.1f, 0.1f, 1.0f};
    eng::Color rimColor{0.8f, 0.8f, 0.8f, 1.0f};
    eng::Color glassColor{0.1f, 0.16f, 0.22f, 1.0f};
    int rimDesign = 0;  // 0 spokes, 1 mesh, 2 dish, 3 turbine, 4 star, 5 split

    // Figures the garage shows.
    float garageTopSpeed = 200.0f;
    float garageTorque = 3000.0f;
    // Default tuning (garage sliders): height, angle, damper, offset, size, camber.
    float tuningHeight = 0.0f, tuningAngle = 0.0f, tuningDamper = 0.0f;
    float tuningOffset = 1.0f, tuningSize = 1.0f, tuningCamber = 0.0f;

    // Object template of the trailer the car tows when driven ("" tows nothing).
    std::string trailer;

    // Wheel radii in the car's wheel order: front left, front right, rear left, rear right.
    std::vector<float> wheelRadii;
};

// Reads one catalogue entry. Fields that are absent keep their defaults; a field of the wrong
// type, a non-finite number or an unknown name is an error. Returns false with error set.
bool ParseCarSpec(const nlohmann::json& entry, CarSpec& out, std::string& error);

// Checks the values a drivable car needs (gears, top speed, steering sensitivity, four wheels
// with positive radii, positive sizes and mass). Returns false with an error that names the car
// and the field.
bool ValidateCarSpec(const CarSpec& spec, std::string& error);

// The catalogue in its fixed order (index = the car's number in the store). Entries that fail
// to parse keep their position with valid == false, so later indices do not shift.
struct CarCatalogueEntry {
    CarSpec spec;
    bool valid = false;
    std::string error;
};
std::vector<CarCatalogueEntry> LoadCarCatalogue(const nlohmann::json& document);
// The catalogue of assets/cars.json.
std::vector<CarCatalogueEntry> LoadCarCatalogue();

inline constexpr int CAR_CATALOGUE_SIZE = 33;

}  // namespace content
