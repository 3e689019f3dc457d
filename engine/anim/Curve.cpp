/*
 * Samples a value over time from a key list kept sorted on insertion. Construction and both ways
 * of adding run through one AddKey, so the finite check and the ordering hold for every key.
 * Evaluate needs that order for its binary search. SmoothTangents stores slopes taken from the
 * present neighbours, so keys added later call for running it again.
 */
#include "engine/anim/Curve.h"

#include <algorithm>
#include <cmath>

namespace eng {

Curve::Curve(std::initializer_list<Keyframe> keys) {
    for (const Keyframe& k : keys) AddKey(k);
}

void Curve::AddKey(float time, float value) {
    AddKey(Keyframe{time, value, 0.0f, 0.0f});
}

void Curve::AddKey(const Keyframe& key) {
    if (!std::isfinite(key.time) || !std::isfinite(key.value)) return;
    // A key at a time already in use goes after the others there, which lets two keys form a step.
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    keys_.insert(at, key);
}

void Curve::SmoothTangents() {
    const size_t n = keys_.size();
    if (n < 2) return;
    auto slope = [this](size_t a, size_t b) {
        const float dt = keys_[b].time - keys_[a].time;
        return dt > 0.0f ? (keys_[b].value - keys_[a].value) / dt : 0.0f;
    };
    for (size_t i = 0; i < n; ++i) {
        const float s = i == 0 ? slope(0, 1) : (i == n - 1 ? slope(n - 2, n - 1) : slope(i - 1, i + 1));
        keys_[i].inTangent = keys_[i].outTangent = s;
    }
}

float Curve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    // Negated so that a NaN time also ends here instead of reaching the search.
    if (!(time > keys_.front().time)) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // With both ends handled above, next is neither begin nor end, so next - 1 is valid.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0.0f) return b.value;
    const float s = (time - a.time) / span;
    const float s2 = s * s, s3 = s2 * s;
    // Hermite basis; the slopes are per second, so they scale with the span.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace eng
