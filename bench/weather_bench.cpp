// Renderer cost of each weather mode: the test ground with thirteen cars, the driving scene's
// rain and snow over the first one and the mode's sky, fog and ground, seen from a chase camera
// in a real window (run under xvfb-run for the software renderer). Prints per mode the frames
// per second, our renderer's CPU time per frame (driver calls taken out; mean and 95th
// percentile), the driver time, the draw calls and the particles drawn. The driving scene has
// to stay within 2 ms of our renderer's CPU time and 250 draw calls per frame in every mode.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchScene.h"
#include "content/WeatherEffects.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/WindowHost.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSettings.h"
#include "game/driving/MainManager.h"
#include "game/weather/WeatherLook.h"

using namespace eng;

namespace {

const char* const MODE_NAMES[] = {"sunny", "rainy", "snowy", "overcast", "mixed"};

bench::FrameFigures Measure(int mode, int frames) {
    Engine engine;
    bench::SetQuality(engine, 2);
    std::unique_ptr<WindowHost> host =
        bench::OpenWindow(engine, 1280, 720, "weather_bench", "Sideslip weather benchmark");
    SceneObject* rain = nullptr;
    SceneObject* snow = nullptr;
    bench::GroundSpec spec;
    spec.fieldOfView = 50.0f;
    spec.farClipPlane = 500.0f;
    spec.mainCamera = false;
    spec.alsoInBatch = [&](Engine& e, const bench::GroundScene& built) {
        e.Module<RenderSettings>().sun = built.sun;
        rain = content::MakeWeatherEffect(e, nullptr, false);
        snow = content::MakeWeatherEffect(e, nullptr, true);
    };
    const bench::GroundScene scene = bench::BuildGround(engine, spec);
    Light* sun = scene.sun;
    const Vec3 target =
        scene.firstCar ? scene.firstCar->transform().position() : Vec3(-150.0f, 0.6f, -180.0f);

    // The mode as the driving scene shows it: its look over the ground's own, its effects on.
    game::WeatherLook::Look clear, look;
    auto& rs = engine.Module<RenderSettings>();
    clear.skyTop = rs.skyTop;
    clear.skyHorizon = rs.skyHorizon;
    clear.skyGround = rs.skyGround;
    clear.ambient = rs.ambientColor;
    clear.fogColor = rs.fogColor;
    clear.fogStart = rs.fogStart;
    clear.fogEnd = rs.fogEnd;
    clear.sunIntensity = sun->intensity;
    game::WeatherLook::LookFor(clear, mode, look);
    rs.skyTop = look.skyTop;
    rs.skyHorizon = look.skyHorizon;
    rs.skyGround = look.skyGround;
    rs.ambientColor = look.ambient;
    rs.fogColor = look.fogColor;
    rs.fogStart = look.fogStart;
    rs.fogEnd = look.fogEnd;
    sun->intensity = look.sunIntensity;
    rs.wetness = look.wetness;
    rs.snowCover = look.snowCover;
    rs.overcast = look.overcast;
    game::MainManager::WeatherMode m{};
    game::MainManager::WeatherModeFor(mode, m);
    const bool on[2] = {m.rain || m.sound == 3, m.snow || m.sound == 3};
    SceneObject* effects[2] = {rain, snow};
    for (int i = 0; i < 2; ++i) {
        effects[i]->transform().SetPosition(target +
                                            Vec3(0.0f, game::MainManager::WEATHER_EFFECT_HEIGHT, 0.0f));
        effects[i]->SetActive(on[i]);
        if (auto* e = effects[i]->GetComponent<ParticleEmitter>(); e && on[i])
            e->Prewarm(e->startLifetime.max);
    }

    auto place = [&](int frame) { bench::PlaceChase(*scene.camera, target, frame); };
    bench::RunFrames(*host, 30, place);
    return bench::MeasureFrames(engine, *host, frames, [&](int i) { place(30 + i); });
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::printf("weather_bench: no display; run it as  xvfb-run -a -s \"-screen 0 1920x1080x24\" %s\n",
                    argv[0]);
        return 0;
    }
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    // An optional mode name runs that mode alone (for profiling one of them).
    const std::string only = argc > 2 ? argv[2] : "";
    Log::SetEcho(false);
    std::printf(
        "Weather modes on the test ground, 13 cars, 1280x720, soft shadows, MSAA off, %d frames each\n",
        frames);
    std::printf("%-10s %8s %12s %12s %11s %11s %10s\n", "mode", "fps", "our cpu ms", "p95 cpu ms",
                "driver ms", "draw calls", "particles");
    bool within = true;
    for (int mode = 0; mode < 5; ++mode) {
        if (!only.empty() && only != MODE_NAMES[mode]) continue;
        const bench::FrameFigures r = Measure(mode, frames);
        const double calls = r.drawCalls + r.guiCalls;
        std::printf("%-10s %8.1f %12.3f %12.3f %11.2f %11.1f %10.0f\n", MODE_NAMES[mode], r.fps, r.cpuMs,
                    r.cpuMsP95, r.driverMs, calls, r.particles);
        within = within && r.cpuMs <= 2.0 && calls <= 250.0;
    }
    std::printf("budget (2 ms of our renderer's CPU time, 250 draw calls per frame): %s\n",
                within ? "kept" : "EXCEEDED");
    return 0;
}
