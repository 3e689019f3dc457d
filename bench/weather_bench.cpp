// Renderer cost of each weather mode: the test ground with thirteen cars, the driving scene's
// rain and snow over the first one and the mode's sky, fog and ground, seen from a chase camera
// in a real window (run under xvfb-run for the software renderer). Prints per mode the frames
// per second, our renderer's CPU time per frame (driver calls taken out; mean and 95th
// percentile), the driver time, the draw calls and the particles drawn. The driving scene has
// to stay within 2 ms of our renderer's CPU time and 250 draw calls per frame in every mode.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/WeatherEffects.h"
#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/WindowHost.h"
#include "engine/physics/TestGround.h"
#include "engine/render/Camera.h"
#include "engine/render/GuiOverlay.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/TestGroundLook.h"
#include "game/driving/MainManager.h"
#include "game/weather/WeatherLook.h"

using namespace eng;

namespace {

struct Result {
    double fps = 0, cpuMs = 0, cpuMsP95 = 0, driverMs = 0, drawCalls = 0, particles = 0;
};

const char* const MODE_NAMES[] = {"sunny", "rainy", "snowy", "overcast", "mixed"};

Result Measure(int mode, int frames) {
    Engine engine;
    engine.quality.SetQualityLevel(2);
    engine.quality.antiAliasing = 0;
    engine.quality.shadows = true;
    WindowConfig config;
    config.width = 1280;
    config.height = 720;
    config.deviceAudio = false;
    config.title = "Sideslip weather benchmark";
    std::string error;
    std::unique_ptr<WindowHost> host = WindowHost::Open(engine, config, error);
    if (!host) {
        std::fprintf(stderr, "weather_bench: %s\n", error.c_str());
        std::exit(2);
    }
    SceneObject* root = TestGround::Build(engine);
    DressTestGround(engine, *root);
    engine.BeginBatch();
    SceneObject* sunObject = engine.CreateObject("Sun");
    sunObject->transform().SetRotation(QuatFromEuler(Vec3(40.0f, 120.0f, 0.0f)));
    auto* sun = sunObject->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->intensity = 1.1f;
    sun->shadows = LightShadows::Soft;
    engine.Module<RenderSettings>().sun = sun;
    SceneObject* cam = engine.CreateObject("Main Camera");
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 50.0f;
    camera->farClipPlane = 500.0f;
    SceneObject* rain = content::MakeWeatherEffect(engine, nullptr, false);
    SceneObject* snow = content::MakeWeatherEffect(engine, nullptr, true);
    engine.EndBatch();
    content::RegisterCarTemplates(engine);
    const std::vector<std::string> names = content::CarTemplateNames();
    SceneObject* first = nullptr;
    for (int i = 0; i < 13 && !names.empty(); ++i) {
        Vec3 p(-150.0f + static_cast<float>((i % 5) - 2) * 5.0f, 0.6f,
               -180.0f + static_cast<float>(i / 5) * 10.0f);
        SceneObject* car =
            engine.Instantiate(names[static_cast<size_t>(i) % names.size()], p, QuatFromEuler(Vec3(0.0f)));
        if (!first) first = car;
    }
    const Vec3 target = first ? first->transform().position() : Vec3(-150.0f, 0.6f, -180.0f);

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

    auto place = [&](int frame) {
        float sway = std::sin(static_cast<float>(frame) * 0.02f) * 2.0f;
        camera->transform().SetPosition(target + Vec3(sway, 2.4f, -6.5f));
        camera->transform().LookAt(target + Vec3(0.0f, 0.8f, 4.0f));
    };
    Renderer& renderer = *engine.FindModule<Renderer>();
    GuiOverlay* gui = engine.FindModule<GuiOverlay>();
    for (int i = 0; i < 30; ++i) {
        place(i);
        host->PumpEvents();
        host->Frame(1.0f / 60.0f);
    }
    Result r;
    std::vector<double> cpu;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        place(30 + i);
        host->PumpEvents();
        host->Frame(1.0f / 60.0f);
        const RenderStats& s = renderer.stats();
        cpu.push_back(s.cpuMs);
        r.cpuMs += s.cpuMs;
        r.driverMs += s.driverMs;
        r.drawCalls += s.drawCalls + (gui ? gui->drawCalls() : 0);
        r.particles += s.particles;
    }
    r.fps = frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(cpu.begin(), cpu.end());
    r.cpuMsP95 = cpu[static_cast<size_t>(0.95 * static_cast<double>(cpu.size() - 1))];
    for (double* v : {&r.cpuMs, &r.driverMs, &r.drawCalls, &r.particles}) *v /= frames;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::printf("weather_bench: no display; run it as  xvfb-run -a -s \"-screen 0 1920x1080x24\" %s\n",
                    argv[0]);
        return 0;
    }
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    Log::SetEcho(false);
    std::printf(
        "Weather modes on the test ground, 13 cars, 1280x720, soft shadows, MSAA off, %d frames each\n",
        frames);
    std::printf("%-10s %8s %12s %12s %11s %11s %10s\n", "mode", "fps", "our cpu ms", "p95 cpu ms",
                "driver ms", "draw calls", "particles");
    bool within = true;
    for (int mode = 0; mode < 5; ++mode) {
        const Result r = Measure(mode, frames);
        std::printf("%-10s %8.1f %12.3f %12.3f %11.2f %11.1f %10.0f\n", MODE_NAMES[mode], r.fps, r.cpuMs,
                    r.cpuMsP95, r.driverMs, r.drawCalls, r.particles);
        within = within && r.cpuMs <= 2.0 && r.drawCalls <= 250.0;
    }
    std::printf("budget (2 ms of our renderer's CPU time, 250 draw calls per frame): %s\n",
                within ? "kept" : "EXCEEDED");
    return 0;
}
