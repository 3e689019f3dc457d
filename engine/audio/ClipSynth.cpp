#include "engine/audio/ClipSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Log.h"

namespace eng {

namespace {
constexpr float PI = 3.14159265358979f;
constexpr float TAU = 2.0f * PI;
constexpr int SR = ClipSynth::SAMPLE_RATE;

using Buffer = std::vector<float>;

// Small deterministic noise source, so every run makes the same sounds.
struct Noise {
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed * 2654435761u + 1u) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// One-pole low-pass; cutoff in Hz.
struct LowPass {
    float a, y = 0.0f;
    explicit LowPass(float cutoff) : a(1.0f - std::exp(-TAU * cutoff / SR)) {}
    float operator()(float x) { return y += a * (x - y); }
};

// Band-pass biquad (constant peak gain), centre in Hz, q around 1..20.
struct BandPass {
    float b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    BandPass(float centre, float q) { Set(centre, q); }
    void Set(float centre, float q) {
        float w = TAU * std::clamp(centre, 10.0f, SR * 0.45f) / SR, alpha = std::sin(w) / (2.0f * q);
        float a0 = 1.0f + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0f * std::cos(w) / a0;
        a2 = (1.0f - alpha) / a0;
    }
    float operator()(float x) {
        float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

Buffer Make(float seconds) {
    return Buffer(static_cast<size_t>(std::max(seconds, 0.001f) * SR), 0.0f);
}

// Scales to a peak of the given level, so nothing clips and clips sit at known loudness. A
// car's fourteen sources share one output: its clips' levels are kept low enough that all of
// them at once stay below full scale.
void Normalize(Buffer& b, float peak) {
    float m = 0.0f;
    for (float v : b) m = std::max(m, std::abs(v));
    if (m < 1e-9f) return;
    for (float& v : b) v *= peak / m;
}

// Short ramps at both ends against clicks.
void Fade(Buffer& b, float inSeconds, float outSeconds) {
    size_t in = std::min(b.size(), static_cast<size_t>(inSeconds * SR));
    size_t out = std::min(b.size(), static_cast<size_t>(outSeconds * SR));
    for (size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / in;
    for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / out;
}

// Makes a buffer loop seamlessly: its tail is blended into its head and then dropped.
void MakeLoop(Buffer& b, float crossSeconds) {
    size_t n = std::min(b.size() / 3, static_cast<size_t>(crossSeconds * SR));
    if (n == 0) return;
    size_t len = b.size() - n;
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / n;
        b[i] = b[i] * t + b[len + i] * (1.0f - t);
    }
    b.resize(len);
}

AudioClipPtr Finish(const std::string& name, Buffer& b, float peak) {
    Normalize(b, peak);
    return AudioClip::FromFloats(name, SR, b);
}

float Env(float t, float attack, float decay) {
    if (t < 0) return 0.0f;
    return (attack > 0 && t < attack) ? t / attack : std::exp(-(t - attack) / std::max(decay, 1e-4f));
}

// A loop of filtered noise: skid, wind, rain and the weather ambiences.
struct LoopShape {
    const char* name;
    float seconds;       // before the crossfade takes its share off the end
    std::uint32_t seed;  // of the loop's own noise, so each loop sounds the same every run
    float crossSeconds;  // of the tail blended into the head
    float peak;          // 0..1 after normalising
};

// sample(t, noise) gives each sample in turn, t in seconds from the start; overlay(b) may add
// events (calls, knocks) to the whole buffer before the tail is folded into the head.
template <class Sample, class Overlay>
AudioClipPtr NoiseLoop(const LoopShape& shape, Sample sample, Overlay overlay) {
    Buffer b = Make(shape.seconds);
    Noise noise(shape.seed);
    for (size_t i = 0; i < b.size(); ++i) b[i] = sample(static_cast<float>(i) / SR, noise);
    overlay(b);
    MakeLoop(b, shape.crossSeconds);
    return Finish(shape.name, b, shape.peak);
}

template <class Sample>
AudioClipPtr NoiseLoop(const LoopShape& shape, Sample sample) {
    return NoiseLoop(shape, sample, [](Buffer&) {});
}
// How one engine sounds: its cylinders, where each fires in the cycle and how its exhaust rings.
struct EngineCharacter {
    int cylinders;
    float firing[8];    // firing points, share of the two-turn cycle
    float strength[8];  // relative strength of each cylinder's pulse
    float crankHz[3];   // crank turns per second at pitch 1: idle, low, high layer
    float resonanceHz;  // exhaust ring of one pulse
    float pulseDecay;   // s
    float lowPassHz;    // tone of the pipe
    float noise;        // share of combustion roar
    float knock;        // diesel injection clatter, 0 for petrol engines
};

// 0: a small four-cylinder, 1: a straight six, 2: a cross-plane V8 (uneven pulses per bank
// give its lope), 3: a truck's diesel six (low revs, knock).
const EngineCharacter ENGINE_CHARACTERS[ClipSynth::ENGINE_VARIANTS] = {
    {4,
     {0.0f, 0.25f, 0.5f, 0.75f},
     {1.0f, 0.92f, 0.97f, 0.9f},
     {14.0f, 40.0f, 75.0f},
     420.0f,
     0.004f,
     2600.0f,
     0.9f,
     0.0f},
    {6,
     {0.0f, 1.0f / 6, 2.0f / 6, 0.5f, 4.0f / 6, 5.0f / 6},
     {1.0f, 0.95f, 0.98f, 0.94f, 0.99f, 0.93f},
     {12.0f, 36.0f, 68.0f},
     330.0f,
     0.005f,
     2200.0f,
     0.7f,
     0.0f},
    {8,
     {0.0f, 0.118f, 0.25f, 0.382f, 0.5f, 0.618f, 0.75f, 0.882f},
     {1.0f, 0.7f, 0.95f, 0.75f, 0.9f, 0.68f, 1.0f, 0.8f},
     {10.0f, 30.0f, 58.0f},
     190.0f,
     0.007f,
     1500.0f,
     0.8f,
     0.0f},
    {6,
     {0.0f, 1.0f / 6, 2.0f / 6, 0.5f, 4.0f / 6, 5.0f / 6},
     {1.0f, 0.9f, 0.96f, 0.88f, 0.97f, 0.9f},
     {9.0f, 22.0f, 38.0f},
     140.0f,
     0.009f,
     1300.0f,
     0.6f,
     0.6f},
};

constexpr float ENGINE_LAYER_PEAK = 0.2f;  // three layers at full volume stay below 0.6
// The high layer is the engine under load: driven into a soft limit, its pulses fill more of
// each cycle, so at a lower peak it is still louder than the low layer (the engine turning over
// with the throttle shut) and a pull is heard over a coast, as on a real car. A drive of 1 would
// leave it clean; the lower peak keeps every source of a car together below full scale.
constexpr float ENGINE_LOAD_DRIVE = 3.0f;
constexpr float ENGINE_LOAD_PEAK = 0.16f;

}  // namespace

namespace ClipSynth {

AudioClipPtr EngineNote(EngineLayer layer, int variant) {
    variant = std::clamp(variant, 0, ENGINE_VARIANTS - 1);
    const EngineCharacter& e = ENGINE_CHARACTERS[variant];
    const int li = static_cast<int>(layer);
    // Crankshaft turns per second at pitch 1; the car raises the pitch with the revs (0.75 to
    // 1.75), so the low and high layers together cover the rev range.
    const float crankHz = e.crankHz[li];
    // One engine cycle is two turns of the crank, in which every cylinder fires once. Whole
    // cycles per loop keep the loop seamless; the cycle frequency is nudged so that the loop is
    // a whole number of samples too.
    const float cycleHz0 = 0.5f * crankHz;
    const int cycles = std::max(4, static_cast<int>(std::lround(1.6f * cycleHz0)));
    const int loopSamples = static_cast<int>(std::lround(cycles * SR / cycleHz0));
    const double cycleHz = static_cast<double>(cycles) * SR / loopSamples;
    const int crossCycles = std::max(1, static_cast<int>(std::lround(0.08 * cycleHz)));
    const int crossSamples = static_cast<int>(std::lround(crossCycles * SR / cycleHz));
    Buffer b(static_cast<size_t>(loopSamples + crossSamples), 0.0f);

    // Firing points within the cycle (0..1) and each cylinder's strength: small differences
    // between cylinders give the note its sub-harmonics (the lope of a V8, the clatter of a
    // diesel) instead of a pure tone.
    const int n = e.cylinders;
    const float brightness = layer == EngineLayer::High ? 1.5f : (layer == EngineLayer::Low ? 1.0f : 0.7f);
    const float resonance = e.resonanceHz * (0.8f + 0.25f * brightness);
    const float decay = e.pulseDecay / brightness;  // s, how long one exhaust pulse rings
    Noise noise(static_cast<std::uint32_t>(101 + li * 13 + variant * 7));
    LowPass breath(900.0f + 900.0f * brightness), tail(e.lowPassHz * brightness), dc(8.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / SR;
        const double cycle = t * cycleHz;
        const float phase = static_cast<float>(cycle - std::floor(cycle));
        float pulses = 0.0f, gate = 0.0f;
        for (int k = 0; k < n; ++k) {
            float since = phase - e.firing[k];
            if (since < 0.0f) since += 1.0f;
            const float tau = since / static_cast<float>(cycleHz);  // seconds since cylinder k fired
            const float env = std::exp(-tau / decay);
            const float strength = e.strength[k];
            pulses +=
                strength * env *
                (std::sin(TAU * resonance * tau) + 0.8f * std::sin(TAU * 0.5f * resonance * tau + 0.3f));
            gate += strength * std::exp(-tau / (0.5f * decay));
            if (e.knock > 0.0f) pulses += e.knock * strength * std::exp(-tau / 0.0008f) * noise.Next();
        }
        // Combustion roar: noise shaped by the firing pulses, plus a little steady hiss.
        const float roar = breath(noise.Next()) * (0.35f * gate + 0.06f) * e.noise * brightness;
        float v = tail(pulses + roar);
        v -= dc(v);
        b[i] = v;
    }
    // The periodic part repeats exactly after loopSamples; the blend only smooths the noise.
    for (int i = 0; i < crossSamples; ++i) {
        const float w = static_cast<float>(i) / crossSamples;
        b[static_cast<size_t>(i)] =
            b[static_cast<size_t>(i)] * w + b[static_cast<size_t>(loopSamples + i)] * (1.0f - w);
    }
    b.resize(static_cast<size_t>(loopSamples));
    if (layer == EngineLayer::High) {
        // Sample by sample, so the loop stays seamless.
        Normalize(b, 1.0f);
        const float norm = std::tanh(ENGINE_LOAD_DRIVE);
        for (float& v : b) v = std::tanh(ENGINE_LOAD_DRIVE * v) / norm;
    }
    const char* names[3] = {"engine idle ", "engine low ", "engine high "};
    return Finish(names[li] + std::to_string(variant), b,
                  layer == EngineLayer::High ? ENGINE_LOAD_PEAK : ENGINE_LAYER_PEAK);
}

AudioClipPtr EngineStart(int variant) {
    variant = std::clamp(variant, 0, ENGINE_VARIANTS - 1);
    const EngineCharacter& e = ENGINE_CHARACTERS[variant];
    // The starter turns the engine over for 0.6 s, then it catches and settles to idle.
    Buffer b = Make(1.2f);
    Noise noise(static_cast<std::uint32_t>(211 + variant));
    LowPass body(1200.0f), dc(8.0f);
    double crank = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / SR;
        const bool caught = t > 0.6f;
        const float crankHz = caught ? e.crankHz[0] * (1.0f + 1.5f * std::exp(-(t - 0.6f) / 0.15f)) : 4.0f;
        crank += crankHz / SR;
        const float phase =
            static_cast<float>((crank * 0.5 * e.cylinders) - std::floor(crank * 0.5 * e.cylinders));
        const float tau = phase / (0.5f * crankHz * e.cylinders);
        float v = std::exp(-tau / (caught ? e.pulseDecay : 0.02f)) *
                  std::sin(TAU * (caught ? e.resonanceHz : 180.0f) * tau) * (caught ? 1.0f : 0.4f);
        v += (caught ? 0.0f : 0.25f) * std::sin(TAU * 620.0f * t);  // starter motor whine
        v += 0.15f * body(noise.Next());
        v -= dc(v);
        b[i] = v * Env(t, 0.01f, 10.0f);
    }
    Fade(b, 0.005f, 0.15f);
    return Finish("engine start " + std::to_string(variant), b, 0.3f);
}

AudioClipPtr Bump() {
    Buffer b = Make(0.35f);
    Noise noise(61u);
    LowPass lp(260.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / SR;
        b[i] = (std::sin(TAU * 70.0f * t) + 2.0f * lp(noise.Next())) * Env(t, 0.002f, 0.06f);
    }
    Fade(b, 0.001f, 0.03f);
    return Finish("bump", b, 0.3f);
}

AudioClipPtr Skid(bool soft) {
    BandPass squeal(soft ? 300.0f : 1500.0f, soft ? 1.2f : 6.0f);
    LowPass gravel(soft ? 700.0f : 4000.0f);
    const LoopShape shape{soft ? "skid soft" : "skid", 2.2f, soft ? 23u : 29u, 0.2f, 0.3f};
    return NoiseLoop(shape, [&](float t, Noise& noise) {
        if (!soft)
            squeal.Set(1500.0f + 120.0f * std::sin(TAU * 3.0f * t) + 60.0f * std::sin(TAU * 7.3f * t), 6.0f);
        float n = noise.Next();
        float tone = soft ? 0.0f : 0.35f * std::sin(TAU * 1150.0f * t + 2.0f * std::sin(TAU * 5.0f * t));
        return squeal(n) * 2.0f + gravel(n) * (soft ? 1.2f : 0.2f) + tone;
    });
}

AudioClipPtr Wind() {
    LowPass lp(500.0f), lp2(900.0f);
    return NoiseLoop({"wind", 4.2f, 31u, 0.4f, 0.3f}, [&](float t, Noise& noise) {
        float gust = 0.7f + 0.3f * std::sin(TAU * 0.25f * t) * std::sin(TAU * 0.6f * t + 1.0f);
        return (lp(noise.Next()) + 0.3f * lp2(noise.Next())) * gust;
    });
}

AudioClipPtr BrakeSqueal() {
    Buffer b = Make(1.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / SR;
        // 2800 Hz with a 6 Hz vibrato; whole cycles of both in one second.
        float ph = TAU * 2800.0f * t + 3.0f * std::sin(TAU * 6.0f * t);
        b[i] = std::sin(ph) + 0.3f * std::sin(2.0f * ph);
    }
    return Finish("brake squeal", b, 0.12f);
}

AudioClipPtr Crash(int variant) {
    variant = std::clamp(variant, 0, 2);
    Buffer b = Make(0.9f + 0.2f * variant);
    Noise noise(static_cast<std::uint32_t>(41 + variant));
    LowPass body(1800.0f + 600.0f * variant), thumpLp(120.0f);
    const float ring[3] = {420.0f + 70.0f * variant, 1130.0f - 40.0f * variant, 2390.0f + 90.0f * variant};
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / SR;
        float crunch = body(noise.Next()) * Env(t, 0.002f, 0.12f + 0.05f * variant);
        float thump = thumpLp(noise.Next()) * 8.0f * Env(t, 0.001f, 0.08f) +
                      std::sin(TAU * 55.0f * t) * Env(t, 0.002f, 0.1f);
        float metal = 0.0f;
        for (int k = 0; k < 3; ++k)
            metal += std::sin(TAU * ring[k] * t) * Env(t, 0.001f, 0.25f / (k + 1)) * 0.25f;
        // Debris: a few late rattles.
        float rattle = (noise.Next() > 0.995f ? noise.Next() : 0.0f) * Env(t - 0.1f, 0.0f, 0.3f);
        b[i] = crunch * 1.5f + thump + metal + rattle;
    }
    Fade(b, 0.001f, 0.05f);
    return Finish("crash " + std::to_string(variant), b, 0.35f);
}

AudioClipPtr GearClunk() {
    Buffer b = Make(0.18f);
    Noise noise(53u);
    LowPass lp(600.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / SR;
        b[i] = std::sin(TAU * 90.0f * t) * Env(t, 0.002f, 0.04f) +
               lp(noise.Next()) * 3.0f * Env(t, 0.0005f, 0.02f) +
               0.3f * std::sin(TAU * 1800.0f * t) * Env(t, 0.0f, 0.006f);
    }
    Fade(b, 0.0005f, 0.02f);
    return Finish("gear clunk", b, 0.25f);
}

AudioClipPtr BlowOff() {
    Buffer b = Make(0.7f);
    Noise noise(59u);
    BandPass bp(5000.0f, 2.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / SR;
        bp.Set(5200.0f - 3800.0f * (t / 0.7f), 2.0f);  // the hiss falls as the valve closes
        b[i] = bp(noise.Next()) * Env(t, 0.01f, 0.25f);
    }
    Fade(b, 0.005f, 0.08f);
    return Finish("blow off", b, 0.25f);
}

AudioClipPtr ExhaustPop(int variant) {
    variant = std::clamp(variant, 0, 2);
    Buffer b = Make(0.2f);
    Noise noise(static_cast<std::uint32_t>(61 + variant));
    LowPass lp(900.0f + 400.0f * variant);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / SR;
        b[i] = lp(noise.Next()) * 4.0f * Env(t, 0.0005f, 0.03f) +
               std::sin(TAU * (70.0f + 15.0f * variant) * t) * Env(t, 0.001f, 0.05f);
    }
    Fade(b, 0.0005f, 0.03f);
    return Finish("exhaust pop " + std::to_string(variant), b, 0.3f);
}

AudioClipPtr ReverseBeep() {
    Buffer b = Make(1.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / SR;
        float gate = t < 0.5f ? std::min({1.0f, t / 0.005f, (0.5f - t) / 0.005f}) : 0.0f;
        b[i] = std::sin(TAU * 1000.0f * t) * gate;
    }
    return Finish("reverse beep", b, 0.12f);
}

AudioClipPtr IndicatorTick() {
    Buffer b = Make(0.06f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / SR;
        b[i] = (std::sin(TAU * 2400.0f * t) + 0.5f * std::sin(TAU * 800.0f * t)) * Env(t, 0.0005f, 0.008f);
    }
    Fade(b, 0.0f, 0.01f);
    return Finish("indicator tick", b, 0.15f);
}

AudioClipPtr Footstep(int variant) {
    variant = std::clamp(variant, 0, 3);
    Buffer b = Make(0.16f);
    Noise noise(static_cast<std::uint32_t>(71 + variant));
    LowPass lp(500.0f + 150.0f * variant);
    BandPass grit(2500.0f + 300.0f * variant, 1.5f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / SR;
        float n = noise.Next();
        b[i] = lp(n) * 3.0f * Env(t, 0.004f, 0.03f) + grit(n) * 0.5f * Env(t - 0.01f, 0.002f, 0.02f);
    }
    Fade(b, 0.001f, 0.03f);
    return Finish("footstep " + std::to_string(variant), b, 0.5f);
}

AudioClipPtr Click() {
    Buffer b = Make(0.03f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / SR;
        b[i] = std::sin(TAU * 1500.0f * t) * Env(t, 0.0005f, 0.006f);
    }
    Fade(b, 0.0f, 0.005f);
    return Finish("click", b, 0.5f);
}

AudioClipPtr Rain() {
    LowPass lp(3000.0f);
    BandPass drops(4000.0f, 3.0f);
    return NoiseLoop({"rain", 3.2f, 83u, 0.3f, 0.45f}, [&](float, Noise& noise) {
        float n = noise.Next();
        float drip = noise.Next() > 0.997f ? 1.0f : 0.0f;
        return lp(n) * 0.6f + drops(drip * 30.0f);
    });
}

// A breeze under a few birds: each call a run of short rising or falling whistles with a
// fast flutter, kept clear of the loop's seam.
AudioClipPtr Birds() {
    // Two poles keep the breeze a soft rush well below the calls.
    LowPass breeze(320.0f), breeze2(320.0f);
    auto breezeAt = [&](float t, Noise& noise) {
        float swell = 0.6f + 0.4f * std::sin(TAU * t / 6.0f);
        return breeze2(breeze(noise.Next())) * 1.4f * swell;
    };
    struct Call {
        float start;  // s
        int notes;
        float from, to;  // Hz at the start and end of each note
        float gap;       // s between notes
    };
    const Call calls[] = {{0.4f, 3, 3400.0f, 4300.0f, 0.16f}, {1.3f, 2, 5200.0f, 3900.0f, 0.12f},
                          {2.2f, 4, 2900.0f, 3600.0f, 0.11f}, {3.4f, 2, 4600.0f, 5400.0f, 0.2f},
                          {4.1f, 3, 3800.0f, 3100.0f, 0.14f}, {5.1f, 2, 4200.0f, 4900.0f, 0.13f}};
    auto sing = [&](Buffer& b) {
        for (const Call& c : calls) {
            for (int k = 0; k < c.notes; ++k) {
                const float start = c.start + static_cast<float>(k) * c.gap, length = 0.075f;
                const size_t first = static_cast<size_t>(start * SR);
                const size_t count = static_cast<size_t>(length * SR);
                double phase = 0.0;
                for (size_t j = 0; j < count && first + j < b.size(); ++j) {
                    float u = static_cast<float>(j) / static_cast<float>(count);
                    float hz = c.from + (c.to - c.from) * u;
                    phase += TAU * hz / SR;
                    float flutter = 0.75f + 0.25f * std::sin(TAU * 38.0f * u * length);
                    b[first + j] += 0.3f * std::sin(static_cast<float>(phase)) * std::sin(PI * u) * flutter;
                }
            }
        }
    };
    return NoiseLoop({"birds", 6.3f, 89u, 0.3f, 0.3f}, breezeAt, sing);
}

// Cold wind: a low rush with a whistle that wanders in pitch and swells with the gusts.
AudioClipPtr SnowWind() {
    LowPass rush(260.0f), air(1400.0f);
    BandPass whistle(700.0f, 9.0f);
    return NoiseLoop({"snow wind", 6.4f, 97u, 0.5f, 0.35f}, [&](float t, Noise& noise) {
        float gust = 0.55f + 0.45f * std::pow(0.5f + 0.5f * std::sin(TAU * t / 3.2f - 1.2f), 2.0f);
        whistle.Set(620.0f + 260.0f * std::sin(TAU * t / 6.4f) + 90.0f * std::sin(TAU * 0.9f * t), 9.0f);
        float n = noise.Next();
        return (rush(n) * 1.2f + whistle(n) * 1.6f * gust + air(n) * 0.08f) * gust;
    });
}

// A storm: a heavy downpour with dense drops, gusting wind and one roll of thunder that
// cracks, then rumbles away over a few seconds.
AudioClipPtr Storm() {
    LowPass downpour(2400.0f), wind(420.0f), rumble(110.0f), rumble2(60.0f);
    BandPass drops(3500.0f, 2.5f), crack(900.0f, 1.2f);
    constexpr float THUNDER = 2.6f;  // s into the loop
    return NoiseLoop({"storm", 9.5f, 103u, 0.4f, 0.5f}, [&](float t, Noise& noise) {
        float n = noise.Next();
        float drip = noise.Next() > 0.99f ? 1.0f : 0.0f;
        float gust = 0.6f + 0.4f * std::sin(TAU * t / 4.75f) * std::sin(TAU * t / 1.9f + 0.7f);
        float tt = t - THUNDER;
        float roll = tt < 0.0f ? 0.0f : Env(tt, 0.08f, 1.6f) * (0.8f + 0.2f * std::sin(TAU * 3.0f * tt));
        float snap = tt < 0.0f ? 0.0f : Env(tt, 0.005f, 0.12f);
        return downpour(n) * 0.55f + drops(drip * 20.0f) + wind(noise.Next()) * 1.4f * gust +
               (rumble(n) * 9.0f + rumble2(noise.Next()) * 10.0f) * roll + crack(n) * 2.5f * snap;
    });
}

AudioClipPtr Music(int index) {
    index = std::clamp(index, 0, 2);
    // Four bars of four beats; chord roots as semitones above A2 (110 Hz).
    const int progressions[3][4] = {{0, 8, 3, 10}, {5, 3, 0, 7}, {0, 5, 7, 3}};
    const float bpm[3] = {100.0f, 112.0f, 92.0f};
    float beat = 60.0f / bpm[index];
    float seconds = beat * 16.0f;
    Buffer b = Make(seconds);
    Noise noise(static_cast<std::uint32_t>(97 + index));
    auto hz = [](float semis) { return 110.0f * std::pow(2.0f, semis / 12.0f); };
    LowPass hatLp(8000.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / SR;
        int bar = std::min(3, static_cast<int>(t / (beat * 4.0f)));
        float root = static_cast<float>(progressions[index][bar]);
        float inBeat = std::fmod(t, beat);
        float inBar = std::fmod(t, beat * 4.0f);
        // Pad: minor triad, soft sines with slow swell per bar.
        float swell = std::min(1.0f, inBar / 0.3f) * std::min(1.0f, (beat * 4.0f - inBar) / 0.1f);
        float pad = (std::sin(TAU * hz(root + 12) * t) + 0.7f * std::sin(TAU * hz(root + 15) * t) +
                     0.6f * std::sin(TAU * hz(root + 19) * t)) *
                    0.2f * swell;
        // Bass on every beat.
        float bass = std::sin(TAU * hz(root - 12) * t) * Env(inBeat, 0.01f, beat * 0.5f) * 0.5f;
        // Soft kick on beats 1 and 3, hats on the off-beats.
        int beatIndex = static_cast<int>(inBar / beat);
        float kick = (beatIndex % 2 == 0)
                         ? std::sin(TAU * (50.0f + 60.0f * std::exp(-inBeat * 30.0f)) * inBeat) *
                               Env(inBeat, 0.002f, 0.12f) * 0.6f
                         : 0.0f;
        float off = std::fmod(t + beat * 0.5f, beat);
        float hat = (noise.Next() - hatLp(noise.Next())) * Env(off, 0.001f, 0.03f) * 0.15f;
        b[i] = pad + bass + kick + hat;
    }
    Fade(b, 0.005f, 0.005f);
    return Finish("music " + std::to_string(index), b, 0.5f);
}

}  // namespace ClipSynth

std::vector<std::string> SoundBank::Names() {
    std::vector<std::string> n;
    for (const char* layer : {"idle", "low", "high", "start"}) {
        for (int v = 0; v < 4; ++v) n.push_back(std::string("engine ") + layer + " " + std::to_string(v));
    }
    for (const char* s :
         {"skid", "skid soft", "wind", "brake squeal", "gear clunk", "blow off", "reverse beep",
          "indicator tick", "click", "rain", "bump", "birds", "snow wind", "storm"}) {
        n.push_back(s);
    }
    for (int v = 0; v < 3; ++v) n.push_back("crash " + std::to_string(v));
    for (int v = 0; v < 3; ++v) n.push_back("exhaust pop " + std::to_string(v));
    for (int v = 0; v < 4; ++v) n.push_back("footstep " + std::to_string(v));
    for (int v = 0; v < 3; ++v) n.push_back("music " + std::to_string(v));
    return n;
}

AudioClipPtr SoundBank::Get(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    auto numbered = [&](const std::string& prefix, int& out) {
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) return false;
        std::string rest = name.substr(prefix.size());
        if (rest.size() != 1 || rest[0] < '0' || rest[0] > '9') return false;
        out = rest[0] - '0';
        return true;
    };
    AudioClipPtr clip;
    int v = 0;
    if (numbered("engine idle ", v) && v <= 3)
        clip = ClipSynth::EngineNote(ClipSynth::EngineLayer::Idle, v);
    else if (numbered("engine low ", v) && v <= 3)
        clip = ClipSynth::EngineNote(ClipSynth::EngineLayer::Low, v);
    else if (numbered("engine high ", v) && v <= 3)
        clip = ClipSynth::EngineNote(ClipSynth::EngineLayer::High, v);
    else if (numbered("engine start ", v) && v <= 3)
        clip = ClipSynth::EngineStart(v);
    else if (numbered("crash ", v) && v <= 2)
        clip = ClipSynth::Crash(v);
    else if (numbered("exhaust pop ", v) && v <= 2)
        clip = ClipSynth::ExhaustPop(v);
    else if (numbered("footstep ", v) && v <= 3)
        clip = ClipSynth::Footstep(v);
    else if (numbered("music ", v) && v <= 2)
        clip = ClipSynth::Music(v);
    else if (name == "skid")
        clip = ClipSynth::Skid(false);
    else if (name == "skid soft")
        clip = ClipSynth::Skid(true);
    else if (name == "wind")
        clip = ClipSynth::Wind();
    else if (name == "brake squeal")
        clip = ClipSynth::BrakeSqueal();
    else if (name == "gear clunk")
        clip = ClipSynth::GearClunk();
    else if (name == "blow off")
        clip = ClipSynth::BlowOff();
    else if (name == "reverse beep")
        clip = ClipSynth::ReverseBeep();
    else if (name == "indicator tick")
        clip = ClipSynth::IndicatorTick();
    else if (name == "bump")
        clip = ClipSynth::Bump();
    else if (name == "click")
        clip = ClipSynth::Click();
    else if (name == "rain")
        clip = ClipSynth::Rain();
    else if (name == "birds")
        clip = ClipSynth::Birds();
    else if (name == "snow wind")
        clip = ClipSynth::SnowWind();
    else if (name == "storm")
        clip = ClipSynth::Storm();
    if (!clip) {
        Log::Warning("SoundBank: no sound named '" + name + "'");
        return nullptr;
    }
    clips_[name] = clip;
    return clip;
}

}  // namespace eng
