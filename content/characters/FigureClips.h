#pragma once
#include "engine/anim/AnimationClip.h"

namespace content {

// The walkers' clips, keyed on the rig of BuildHumanoidFigure in code. Moving clips carry
// their travel as root motion (forward, metres per cycle) for figures driven by it.
struct FigureClips {
    eng::AnimationClipPtr idle, walk, trot, run, crouch, crouchWalk, jump, fall, land, sit;
};

// Builds the set once per process and hands out the same clips afterwards (clips are never
// edited after keying, so every figure may share them).
const FigureClips& WalkerClips();

// Walking speeds the moving clips are keyed for, m/s.
inline constexpr float WALK_CLIP_SPEED = 1.5f;
inline constexpr float TROT_CLIP_SPEED = 3.2f;
inline constexpr float RUN_CLIP_SPEED = 5.5f;
inline constexpr float CROUCH_WALK_CLIP_SPEED = 1.2f;

}  // namespace content
