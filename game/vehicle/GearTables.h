#pragma once
#include <vector>

namespace game {

// The speed bands of the gearbox (speed unit: twice metres per second). Entry i of each list
// belongs to the boundary between gear i - 1 and gear i; there are totalGears + 1 entries.
struct GearTables {
    std::vector<float> gearSpeed;     // where each gear tops out
    std::vector<float> gearMinSpeed;  // where each gear shifts down
    std::vector<float> speedFactors;  // engine pitch per unit of speed inside each gear
};

// Builds the tables for totalGears forward gears and the given top speed. totalGears below 1
// gives empty tables (the car then cannot be driven).
GearTables BuildGearTables(int totalGears, float maxSpeed);

}  // namespace game
