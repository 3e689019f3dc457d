#pragma once
#include <vector>

namespace eng {

// One point of a curve: the value at a time and the slopes (value per second) leaving it to
// the left and to the right.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

// A value over time through keyframes, cubic Hermite between neighbours. Before the first key
// it holds the first value, after the last the last; an empty curve reads 0. Keys are kept in
// time order whatever order they are added in.
class Curve {
  public:
    Curve() = default;
    Curve(std::initializer_list<Keyframe> keys);

    // A key with flat tangents (0 slope on both sides).
    void AddKey(float time, float value);
    void AddKey(const Keyframe& key);
    // Catmull-Rom slopes from the neighbours for every key; the end keys get the one-sided slope.
    void SmoothTangents();

    float Evaluate(float time) const;
    // Time of the last key (0 when empty).
    float length() const { return keys_.empty() ? 0.0f : keys_.back().time; }
    float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    bool empty() const { return keys_.empty(); }
    const std::vector<Keyframe>& keys() const { return keys_; }

  private:
    std::vector<Keyframe> keys_;
};

}  // namespace eng
