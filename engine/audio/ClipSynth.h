#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"

namespace eng {

// The game's sounds, generated in code. Each call builds a fresh clip; SoundBank caches them.
// Loops (engine layers, skid, wind, music) start and end on the same phase so they loop
// without a click.
namespace ClipSynth {
inline constexpr int SAMPLE_RATE = 22050;

enum class EngineLayer { Idle, Low, High };
// Engine characters: 0 a small four-cylinder, 1 a straight six, 2 a V8, 3 a truck's diesel.
inline constexpr int ENGINE_VARIANTS = 4;
// One layer of an engine's note, built from the exhaust pulses of its cylinders in firing
// order with a little combustion noise. It loops seamlessly (whole engine cycles).
AudioClipPtr EngineNote(EngineLayer layer, int variant = 0);
// Starter motor, then the engine catching and settling (1.2 s).
AudioClipPtr EngineStart(int variant = 0);
// A suspension knock.
AudioClipPtr Bump();
AudioClipPtr Skid(bool softGround = false);
AudioClipPtr Wind();
AudioClipPtr BrakeSqueal();
// variant 0..2: different crunches.
AudioClipPtr Crash(int variant = 0);
AudioClipPtr GearClunk();
AudioClipPtr BlowOff();
AudioClipPtr ExhaustPop(int variant = 0);
AudioClipPtr ReverseBeep();
AudioClipPtr IndicatorTick();
AudioClipPtr Footstep(int variant = 0);
AudioClipPtr Click();
AudioClipPtr Rain();
// Weather ambiences, quiet loops of several seconds: a light breeze with birdsong, a cold
// whistling wind with gusts (snow), and a storm (heavy rain, wind and a roll of thunder).
AudioClipPtr Birds();
AudioClipPtr SnowWind();
AudioClipPtr Storm();
// index 0..2: quiet loops of a few bars.
AudioClipPtr Music(int index = 0);
}  // namespace ClipSynth

// Builds each named clip once and hands out the same one afterwards. Names: "engine idle 0",
// "engine low 0", "engine high 0", "engine start 0" (variants 0..3), "bump", "skid", "skid soft", "wind",
// "brake squeal", "crash 0".."crash 2", "gear clunk", "blow off", "exhaust pop 0".."exhaust pop 2", "reverse
// beep", "indicator tick", "footstep 0".."footstep 3", "click", "rain", "birds", "snow wind", "storm",
// "music 0".."music 2". Unknown names
// log a warning and return nullptr. Reach it through engine.Module<SoundBank>() (one per engine).
class SoundBank : public EngineModule {
  public:
    explicit SoundBank(Engine&) {}
    AudioClipPtr Get(const std::string& name);
    static std::vector<std::string> Names();

  private:
    std::map<std::string, AudioClipPtr> clips_;
};

}  // namespace eng
