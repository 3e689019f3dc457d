#pragma once
#include <cstdint>
#include <random>

namespace eng {

// The engine's seeded generator; a headless run with the same script and seed repeats exactly.
class Random {
  public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void Seed(uint64_t seed) { gen_.seed(seed); }
    // [min, max] for floats; [min, max) for integers (an empty range returns min).
    float Range(float min, float max);
    int Range(int min, int max);
    float Value();  // [0, 1]

  private:
    std::mt19937_64 gen_;
};

}  // namespace eng
