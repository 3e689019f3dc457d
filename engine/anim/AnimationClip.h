#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Curve.h"
#include "engine/core/Math.h"

namespace eng {

// How a clip's time runs past its end.
enum class WrapMode {
    Loop,          // starts over
    Once,          // plays to the end, then the state stops
    ClampForever,  // holds the last frame and keeps its weight
    PingPong,      // runs back and forth
};

// The local pose of one bone over time: Euler angles in degrees (x pitch, y yaw, z roll,
// composed as everywhere in the engine) and, when set, a local position in metres.
struct BoneTrack {
    std::string bone;  // name of the bone's object below the animated object
    Curve rotX, rotY, rotZ;
    Curve posX, posY, posZ;
    bool hasRotation = false;
    bool hasPosition = false;

    // Keys at time t: a rotation (degrees) and optionally a position.
    void Rotation(float t, const Vec3& eulerDegrees);
    void Position(float t, const Vec3& position);
    Quat SampleRotation(float t) const;
    Vec3 SamplePosition(float t) const;
};

// A named animation: bone tracks and, optionally, the figure's travel (root motion) as a
// position over time in the figure's own frame (z forward), metres.
class AnimationClip {
  public:
    explicit AnimationClip(std::string name = "", float length = 1.0f);

    std::string name;
    float length = 1.0f;  // s, > 0
    WrapMode wrapMode = WrapMode::Loop;
    std::vector<BoneTrack> tracks;
    Curve rootX, rootY, rootZ;
    bool hasRootMotion = false;

    // The track of a bone, added on first use.
    BoneTrack& Track(const std::string& bone);
    // Keys the root travel at time t.
    void RootPosition(float t, const Vec3& position);
    Vec3 SampleRoot(float t) const;
    // Root travel from clip time `from` to `from + advance` (advance may span several loops or
    // run backwards), in the figure's frame.
    Vec3 RootDelta(float from, float advance, WrapMode wrap) const;
    // Maps a running time onto the clip by the wrap mode.
    float WrapTime(float time, WrapMode wrap) const;
    // Smooths every curve's tangents (Catmull-Rom); call after keying.
    void Smooth();
};

using AnimationClipPtr = std::shared_ptr<AnimationClip>;

}  // namespace eng
