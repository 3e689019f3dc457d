#pragma once

namespace eng {

// Game clocks. All values in seconds. The host feeds one frame time per frame; the engine caps
// it, so a stall or a suspended process never makes timers jump.
struct Time {
    float frameTime = 0.0f;          // scaled; equals physicsStep inside physics steps
    float unscaledFrameTime = 0.0f;  // real frame time after the cap
    float physicsStep = 0.02f;       // physics step
    float timeScale = 1.0f;          // 0 pauses scaled time; 0.1 is the fuel break's slow motion
    // Scaled time stands still while set, whatever timeScale holds; timeScale is kept, so the pace
    // chosen before (the fuel break's tenth, the pause's half) comes back when it clears.
    bool hold = false;
    float maxFrameTime = 1.0f / 3.0f;
    int maxPhysicsStepsPerFrame = 8;  // bound per frame; the remainder is dropped, not carried
    double time = 0.0;                // scaled time since start
    double unscaledTime = 0.0;        // real time since start (sum of capped frame times)
    double realTime = 0.0;
    double physicsTime = 0.0;
    int frameCount = 0;
    bool inPhysicsStep = false;
    // Set by the engine's step accumulator at the start of each frame.
    int physicsStepsThisFrame = 0;      // 0..maxPhysicsStepsPerFrame
    int physicsStepIndex = 0;           // the running step, 0-based, inside physics steps
    float physicsInterpolation = 1.0f;  // share of a step left over after this frame's steps,
                                        // 0..1: where shown poses sit between the last two

    // Starts a frame of the given real duration (seconds, clamped to [0, maxFrameTime]).
    void BeginFrame(float realDelta);
};

}  // namespace eng
