/*
 * Draws numbers from the single member generator, so the order of calls decides which value each
 * caller gets.
 */
#include "engine/core/Random.h"

namespace eng {

float Random::Range(float min, float max) {
    // Written as a negation so that a NaN bound also returns min.
    if (!(max > min)) return min;
    std::uniform_real_distribution<float> d(min, max);
    return d(gen_);
}

int Random::Range(int min, int max) {
    if (max <= min + 1) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(gen_);
}

float Random::Value() {
    return Range(0.0f, 1.0f);
}

}  // namespace eng
