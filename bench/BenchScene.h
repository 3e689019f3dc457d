// What the renderer benchmarks share: a real window, the test ground with its sun and a row of
// cars, and the per-frame renderer figures over a run of frames.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/host/WindowHost.h"
#include "engine/physics/TestGround.h"
#include "engine/render/Camera.h"
#include "engine/render/GuiOverlay.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/render/TestGroundLook.h"

namespace bench {

// Quality level 0..2 with shadows on and MSAA off, so the figures do not hang on the driver's
// multisampling.
inline void SetQuality(eng::Engine& engine, int level) {
    engine.quality.SetQualityLevel(level);
    engine.quality.antiAliasing = 0;
    engine.quality.shadows = true;
}

// A window of width x height pixels without device audio; a benchmark that cannot open one
// says so on stderr under its own name and exits with 2.
inline std::unique_ptr<eng::WindowHost> OpenWindow(eng::Engine& engine, int width, int height,
                                                   const char* program, const char* title) {
    eng::WindowConfig config;
    config.width = width;
    config.height = height;
    config.deviceAudio = false;
    config.title = title;
    std::string error;
    std::unique_ptr<eng::WindowHost> host = eng::WindowHost::Open(engine, config, error);
    if (!host) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        std::exit(2);
    }
    return host;
}

struct GroundScene {
    eng::Camera* camera = nullptr;
    eng::Light* sun = nullptr;
    eng::SceneObject* firstCar = nullptr;  // null when the catalogue is empty
};

struct GroundSpec {
    int cars = 13;
    float fieldOfView = 55.0f;    // degrees
    float farClipPlane = 600.0f;  // m
    // Tagged as the game's main camera, which the blob shadows' optimiser culls and thins by.
    bool mainCamera = true;
    // Built in the same construction batch as the sun and the camera, which it is handed.
    std::function<void(eng::Engine&, const GroundScene&)> alsoInBatch;
};

// The test ground with a soft-shadowed sun, a camera and spec.cars cars in two staggered rows
// ahead of it, every car a different model where possible.
inline GroundScene BuildGround(eng::Engine& engine, const GroundSpec& spec) {
    using namespace eng;
    GroundScene scene;
    SceneObject* root = TestGround::Build(engine);
    DressTestGround(engine, *root);
    engine.BeginBatch();
    SceneObject* sun = engine.CreateObject("Sun");
    sun->transform().SetRotation(QuatFromEuler(Vec3(40.0f, 120.0f, 0.0f)));
    scene.sun = sun->AddComponent<Light>();
    scene.sun->type = LightType::Directional;
    scene.sun->intensity = 1.1f;
    scene.sun->shadows = LightShadows::Soft;
    SceneObject* cam = engine.CreateObject("Main Camera");
    if (spec.mainCamera) cam->SetTag("MainCamera");
    scene.camera = cam->AddComponent<Camera>();
    scene.camera->fieldOfView = spec.fieldOfView;
    scene.camera->farClipPlane = spec.farClipPlane;
    if (spec.alsoInBatch) spec.alsoInBatch(engine, scene);
    engine.EndBatch();
    content::RegisterCarTemplates(engine);
    const std::vector<std::string> names = content::CarTemplateNames();
    for (int i = 0; i < spec.cars && !names.empty(); ++i) {
        Vec3 p(-150.0f + static_cast<float>((i % 5) - 2) * 5.0f, 0.6f,
               -180.0f + static_cast<float>(i / 5) * 10.0f);
        SceneObject* car =
            engine.Instantiate(names[static_cast<size_t>(i) % names.size()], p, QuatFromEuler(Vec3(0.0f)));
        if (!scene.firstCar) scene.firstCar = car;
    }
    return scene;
}

// A chase position behind target, swaying a little so culling and the shadow box see a moving
// view, as in the driving scene.
inline void PlaceChase(eng::Camera& camera, const eng::Vec3& target, int frame) {
    const float sway = std::sin(static_cast<float>(frame) * 0.02f) * 2.0f;
    camera.transform().SetPosition(target + eng::Vec3(sway, 2.4f, -6.5f));
    camera.transform().LookAt(target + eng::Vec3(0.0f, 0.8f, 4.0f));
}

// Draws `frames` frames of 1/60 s, each after before(frame) (frame counted from 0).
inline void RunFrames(eng::WindowHost& host, int frames, const std::function<void(int)>& before = {}) {
    for (int i = 0; i < frames; ++i) {
        if (before) before(i);
        host.PumpEvents();
        host.Frame(1.0f / 60.0f);
    }
}

// The renderer's figures per frame, means over the measured frames unless named otherwise.
struct FrameFigures {
    double fps = 0, cpuMs = 0, cpuMsP95 = 0, driverMs = 0, drawCalls = 0, shadowCalls = 0, guiCalls = 0,
           triangles = 0, renderers = 0, particles = 0;
};

// RunFrames, averaging what the renderer and the 2D layer report after each frame. The wall-clock frame rate
// covers the whole run.
inline FrameFigures MeasureFrames(eng::Engine& engine, eng::WindowHost& host, int frames,
                                  const std::function<void(int)>& before = {}) {
    eng::Renderer& renderer = *engine.FindModule<eng::Renderer>();
    eng::GuiOverlay* gui = engine.FindModule<eng::GuiOverlay>();
    FrameFigures r;
    std::vector<double> cpu;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        if (before) before(i);
        host.PumpEvents();
        host.Frame(1.0f / 60.0f);
        const eng::RenderStats& s = renderer.stats();
        cpu.push_back(s.cpuMs);
        r.cpuMs += s.cpuMs;
        r.driverMs += s.driverMs;
        r.drawCalls += s.drawCalls;
        r.shadowCalls += s.shadowDrawCalls;
        r.triangles += s.triangles;
        r.renderers += s.visibleRenderers;
        r.particles += s.particles;
        r.guiCalls += gui ? gui->drawCalls() : 0;
    }
    r.fps = frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(cpu.begin(), cpu.end());
    r.cpuMsP95 = cpu.empty() ? 0.0 : cpu[static_cast<size_t>(0.95 * static_cast<double>(cpu.size() - 1))];
    for (double* v : {&r.cpuMs, &r.driverMs, &r.drawCalls, &r.shadowCalls, &r.triangles, &r.renderers,
                      &r.particles, &r.guiCalls})
        *v /= frames;
    return r;
}

}  // namespace bench
