// Renderer cost on the test ground: one car and thirteen cars, at 854 x 480 and 1280 x 720, in a
// real window (run under xvfb-run for the software renderer). Prints frames per second, the CPU
// time of our own renderer code per frame (traversal, culling, batching, instance and uniform
// packing, with the time inside graphics-driver calls taken out; the rendering thread's CPU
// time, mean and 95th percentile), the driver time, and the
// draw calls per frame of the 3D view and of the 2D layer. The driving scene has to stay within
// 2 ms of our renderer's CPU time and 250 draw calls per frame.
// Then the driving scene itself at 1280 x 720: the player's car and twelve chasing computer
// cars (trafficCars) with the ambient traffic, blob shadows and the colour grade on, the car
// driving off under the chase camera; once per weather mode where the game has them
// (currentWeather 0..4).
// Last, the driving scene's world (buildings, street lights, the drift arena's cones as small
// props) with cars sliding in tyre smoke and rain round the camera, the three quality levels
// taking turns: medians per frame ("render_bench FRAMES world" runs this part alone).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchScene.h"
#include "content/DrivingWorld.h"
#include "content/Game.h"
#include "content/GameSettings.h"
#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Options.h"
#include "engine/host/WindowHost.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "game/cameras/ProjectorOptimizer.h"
#include "game/driving/MainManager.h"

using namespace eng;

namespace {

constexpr const char* PROGRAM = "render_bench";
constexpr const char* TITLE = "Sideslip render benchmark";

struct Result : bench::FrameFigures {
    int width, height, cars;
    int samples;
    float renderScale;
};

Result Measure(int width, int height, int cars, int frames, int level = 2, bool blobShadows = true) {
    Engine engine;
    bench::SetQuality(engine, level);
    std::unique_ptr<WindowHost> host = bench::OpenWindow(engine, width, height, PROGRAM, TITLE);
    bench::GroundSpec spec;
    spec.cars = cars;
    const bench::GroundScene scene = bench::BuildGround(engine, spec);
    if (!blobShadows) {
        for (auto* o : engine.FindComponents<game::ProjectorOptimizer>()) o->object().SetActive(false);
    }
    SceneObject* car = scene.firstCar;
    auto place = [&](int frame) {
        const Vec3 target = car ? car->transform().position() : Vec3(-150.0f, 0.0f, -180.0f);
        bench::PlaceChase(*scene.camera, target, frame);
    };
    bench::RunFrames(*host, 30, place);
    const int samples = engine.FindModule<Renderer>()->samples();
    const float renderScale = engine.screen.renderScale;
    const bench::FrameFigures f = bench::MeasureFrames(engine, *host, frames, [&](int i) { place(30 + i); });
    return {f, width, height, cars, samples, renderScale};
}

struct DrivingResult : bench::FrameFigures {
    int projectors = 0;  // blob shadows and lamps drawn (enabled projectors) at the end
};

// The driving scene as the player sees it: opened, the opening waited out, then driving off.
DrivingResult MeasureDriving(int frames, int weather) {
    constexpr int W = 1280, H = 720;
    Engine engine;
    engine.application.settings["ads.outcome"] = "no-fill";
    engine.application.settings["trafficCars"] = "12";
    // The chasers set off at once, so they are on the road behind and beside the player.
    engine.application.settings["trafficHeadStart"] = "0";
    if (weather >= 0) engine.application.settings["currentWeather"] = std::to_string(weather);
    std::unique_ptr<WindowHost> host = bench::OpenWindow(engine, W, H, PROGRAM, TITLE);
    Options options;
    options.width = W;
    options.height = H;
    content::ConfigureEngine(engine, options);
    engine.SetStore(Store::Open(":memory:"));
    Store& store = engine.store();
    for (const auto& [key, value] : {std::pair<const char*, int>{"DrawDistance", 500},
                                     {"Graphics", 2},
                                     {"AntiAliasing", 0},
                                     {"ColorCorrection", 1},
                                     {"Shadows", 1},
                                     {"ScreenWidth", W},
                                     {"ScreenHeight", H}}) {
        store.SetInt(key, value);
    }
    store.SetFloat("GameMusic", 0.0f);
    store.SetFloat("GameSound", 0.0f);
    content::RegisterGame(engine);
    if (!engine.scenes().LoadScene("Main")) {
        std::fprintf(stderr, "render_bench: the driving scene did not open\n");
        std::exit(2);
    }
    bench::RunFrames(*host, 150);  // the opening
    if (auto* manager = engine.FindComponent<game::MainManager>()) manager->GetAxis("Gas Active");
    bench::RunFrames(*host, 60);
    DrivingResult r;
    static_cast<bench::FrameFigures&>(r) = bench::MeasureFrames(engine, *host, frames);
    for (Projector* p : engine.Module<RenderWorld>().projectors) r.projectors += p->enabled() ? 1 : 0;
    return r;
}

bool GameHasWeather() {
    for (const content::GameSetting& s : content::GameSettings()) {
        if (std::string(s.key) == "currentWeather") return true;
    }
    return false;
}

struct LevelResult {
    double fps = 0, cpuMs = 0, driverMs = 0, drawCalls = 0, particles = 0, renderers = 0;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The driving world at the three quality levels in turn: the camera circles the drift arena at chase height,
// looking across its cone rings toward the city, with six cars in the arena each trailing
// thick tyre smoke from its rear wheels and rain falling round the camera.
std::array<LevelResult, 3> MeasureWorld(int width, int height, int frames) {
    Engine engine;
    bench::SetQuality(engine, 2);
    std::unique_ptr<WindowHost> host = bench::OpenWindow(engine, width, height, PROGRAM, TITLE);
    engine.BeginBatch();
    SceneObject* world = engine.CreateObject("World");
    content::BuildDrivingWorld(engine, *world);
    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
    camera->farClipPlane = 500.0f;  // the default draw distance
    SceneObject* rain = engine.CreateObject("Rain", cam);
    rain->transform().SetLocalPosition(Vec3(0.0f, 12.0f, 8.0f));
    ApplyParticlePreset(*rain->AddComponent<ParticleEmitter>(), ParticlePreset::Rain);
    engine.EndBatch();
    content::RegisterCarTemplates(engine);
    const std::vector<std::string> names = content::CarTemplateNames();
    const Vec3 arena(275.0f, 0.0f, 275.0f);
    for (int i = 0; i < 6 && !names.empty(); ++i) {
        const float a = static_cast<float>(i) * 60.0f;
        const Vec3 at = arena + Vec3(std::sin(glm::radians(a)), 0.0f, std::cos(glm::radians(a))) * 40.0f;
        SceneObject* car =
            engine.Instantiate(names[static_cast<size_t>(i) % names.size()], at + Vec3(0.0f, 0.6f, 0.0f),
                               QuatFromEuler(Vec3(0.0f, a + 90.0f, 0.0f)));
        for (float side : {-0.8f, 0.8f}) {
            SceneObject* smoke = engine.CreateObject("Tyre Smoke", car);
            smoke->transform().SetLocalPosition(Vec3(side, 0.3f, -1.3f));
            auto* e = smoke->AddComponent<ParticleEmitter>();
            ApplyParticlePreset(*e, ParticlePreset::Smoke);
            e->rateOverTime = 60.0f;
            e->maxParticles = 400;
        }
    }
    Renderer& renderer = *engine.FindModule<Renderer>();
    auto place = [&](int frame) {
        const float a = glm::radians(200.0f + static_cast<float>(frame) * 0.15f);
        const Vec3 eye = arena + Vec3(std::sin(a), 0.0f, std::cos(a)) * 95.0f + Vec3(0.0f, 3.0f, 0.0f);
        camera->transform().SetPosition(eye);
        camera->transform().LookAt(arena + Vec3(0.0f, 1.0f, 0.0f));
    };
    bench::RunFrames(*host, 120, place);  // two seconds, so the smoke and the rain are at their full counts
    // The levels take turns in short blocks over the same stretch of the orbit, so a machine
    // that gets busier or quieter during the run weighs on every level alike. The first frame
    // of each block is not counted: it resizes the shadow map.
    struct Samples {
        std::vector<double> frameMs, cpu, driver, calls, particles, renderers;
    } samples[3];
    constexpr int BLOCK = 10;
    int frame = 120;
    for (int done = 0; done < frames; done += BLOCK) {
        for (int level = 0; level < 3; ++level) {
            engine.quality.SetQualityLevel(level);
            for (int i = 0; i <= BLOCK; ++i) {
                place(frame + i);
                const auto start = std::chrono::steady_clock::now();
                host->PumpEvents();
                host->Frame(1.0f / 60.0f);
                if (i == 0) continue;
                Samples& s = samples[level];
                s.frameMs.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
                const RenderStats& st = renderer.stats();
                s.cpu.push_back(st.cpuMs);
                s.driver.push_back(st.driverMs);
                s.calls.push_back(st.drawCalls);
                s.particles.push_back(st.particles);
                s.renderers.push_back(st.visibleRenderers);
            }
        }
        frame += BLOCK + 1;
    }
    std::array<LevelResult, 3> out{};
    for (int level = 0; level < 3; ++level) {
        const Samples& s = samples[level];
        LevelResult& r = out[static_cast<size_t>(level)];
        const double ms = Median(s.frameMs);
        r.fps = ms > 0.0 ? 1000.0 / ms : 0.0;
        r.cpuMs = Median(s.cpu);
        r.driverMs = Median(s.driver);
        r.drawCalls = Median(s.calls);
        r.particles = Median(s.particles);
        r.renderers = Median(s.renderers);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::printf("render_bench: no display; run it as  xvfb-run -a -s \"-screen 0 1920x1080x24\" %s\n",
                    argv[0]);
        return 0;
    }
    int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    Log::SetEcho(false);
    // "world" as the second argument measures the driving world's quality levels only.
    const bool worldOnly = argc > 2 && std::string(argv[2]) == "world";
    const char* names[3] = {"low", "medium", "high"};
    if (!worldOnly) {
        std::vector<Result> results;
        for (auto [w, h] : {std::pair{854, 480}, std::pair{1280, 720}}) {
            for (int cars : {1, 13}) results.push_back(Measure(w, h, cars, frames));
        }
        std::printf(
            "Renderer on the test ground, soft shadows on, MSAA off, render scale 1, %d frames each\n",
            frames);
        std::printf("%-10s %5s %8s %12s %12s %11s %11s %9s %9s %10s %10s\n", "size", "cars", "fps",
                    "our cpu ms", "p95 cpu ms", "driver ms", "draw calls", "shadow", "2D calls", "triangles",
                    "renderers");
        for (const Result& r : results) {
            std::printf("%4dx%-5d %5d %8.1f %12.3f %12.3f %11.2f %11.1f %9.1f %9.1f %10.0f %10.1f\n", r.width,
                        r.height, r.cars, r.fps, r.cpuMs, r.cpuMsP95, r.driverMs, r.drawCalls, r.shadowCalls,
                        r.guiCalls, r.triangles, r.renderers);
        }
        bool within = true;
        for (const Result& r : results)
            within = within && r.cpuMs <= 2.0 && r.drawCalls + r.guiCalls <= 250.0;
        std::printf("budget (2 ms of our renderer's CPU time, 250 draw calls per frame): %s\n",
                    within ? "kept" : "EXCEEDED");
        // What the cars' blob shadows cost: the same 13 cars without them.
        const Result bare = Measure(1280, 720, 13, frames, 2, false);
        std::printf(
            "1280x720 13 cars without blob shadows: our cpu %.3f ms, driver %.2f ms, %.1f draw calls\n",
            bare.cpuMs, bare.driverMs, bare.drawCalls);
        // The "Graphics" setting: the same view at each quality level (shadow map 512, 1024 and
        // 2048 texels and its reach, small props drawn to 90 m, 200 m or the far plane, a third,
        // two thirds or all of the particles).
        std::printf("\nQuality levels at 1280x720 with 13 cars\n%-8s %8s %12s %12s %11s %9s %10s\n", "level",
                    "fps", "our cpu ms", "driver ms", "draw calls", "shadow", "renderers");
        for (int level = 0; level < 3; ++level) {
            const Result r = Measure(1280, 720, 13, frames, level);
            std::printf("%-8s %8.1f %12.3f %12.3f %11.2f %9.1f %10.1f\n", names[level], r.fps, r.cpuMs,
                        r.driverMs, r.drawCalls, r.shadowCalls, r.renderers);
        }

        std::printf(
            "\nDriving scene at 1280x720: the player's car and 12 computer cars, ambient traffic, "
            "shadows and colour grade on\n%-8s %8s %12s %12s %11s %11s %9s %9s %10s %11s\n",
            "weather", "fps", "our cpu ms", "p95 cpu ms", "driver ms", "draw calls", "shadow", "2D calls",
            "renderers", "projectors");
        const char* weathers[5] = {"sunny", "rainy", "snowy", "canny", "mixed"};
        const bool weather = GameHasWeather();
        bool drivingWithin = true;
        for (int w = weather ? 0 : -1; w < (weather ? 5 : 0); ++w) {
            const DrivingResult r = MeasureDriving(frames, w);
            std::printf("%-8s %8.1f %12.3f %12.3f %11.2f %11.1f %9.1f %9.1f %10.1f %11d\n",
                        w < 0 ? "scene" : weathers[w], r.fps, r.cpuMs, r.cpuMsP95, r.driverMs, r.drawCalls,
                        r.shadowCalls, r.guiCalls, r.renderers, r.projectors);
            drivingWithin = drivingWithin && r.cpuMs <= 2.0 && r.drawCalls + r.guiCalls <= 250.0;
        }
        std::printf("budget in the driving scene: %s\n", drivingWithin ? "kept" : "EXCEEDED");
    }
    std::printf(
        "\nQuality levels in the driving world at 1280x720: the drift arena's cones, six cars in tyre "
        "smoke, rain; medians of %d frames each, the levels taking turns\n%-8s %8s %12s %12s %11s %10s "
        "%10s\n",
        frames, "level", "fps", "our cpu ms", "driver ms", "draw calls", "particles", "renderers");
    const std::array<LevelResult, 3> levels = MeasureWorld(1280, 720, frames);
    for (int level = 0; level < 3; ++level) {
        const LevelResult& r = levels[static_cast<size_t>(level)];
        std::printf("%-8s %8.1f %12.3f %12.3f %11.0f %10.0f %10.0f\n", names[level], r.fps, r.cpuMs,
                    r.driverMs, r.drawCalls, r.particles, r.renderers);
    }
    if (levels[2].fps > 0.0)
        std::printf("low / high frame rate %.2f, medium / high %.2f; our cpu low / high %.2f\n",
                    levels[0].fps / levels[2].fps, levels[1].fps / levels[2].fps,
                    levels[2].cpuMs > 0.0 ? levels[0].cpuMs / levels[2].cpuMs : 0.0);
    return 0;
}
