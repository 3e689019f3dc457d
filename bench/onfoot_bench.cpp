// The driving scene headless, CPU time per frame in the car (the driver figure posed in the
// seat) and on foot (the third-person walker walking and trotting about, the driver hidden),
// and the animation pass alone. No renderer in headless runs, so drawing is excluded; the
// figures are still posed and skinned every frame. Prints medians and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "content/Game.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Options.h"
#include "engine/input/Input.h"
#include "engine/store/Store.h"
#include "game/driving/MainManager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float DT = 1.0f / 60.0f;

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<double> Frames(eng::Engine& engine, int n) {
    std::vector<double> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Clock::time_point t0 = Clock::now();
        engine.Frame(DT);
        out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return out;
}

}  // namespace

int main() {
    eng::Log::SetEcho(false);
    eng::Engine engine;
    eng::Options options;
    options.headless = true;
    content::ConfigureEngine(engine, options);
    engine.SetStore(eng::Store::Open(":memory:"));
    engine.store().SetInt("ShouldLoadDefaults", 1);
    engine.store().SetInt("Interactions", 1);
    engine.store().SetInt("DrawDistance", 500);
    content::RegisterGame(engine);
    engine.scenes().LoadScene("Main");
    for (int i = 0; i < 180; ++i) engine.Frame(DT);
    auto* manager = engine.FindComponent<game::MainManager>();
    if (!manager) {
        std::fprintf(stderr, "no driving scene\n");
        return 1;
    }
    manager->mobileController = false;
    eng::Input& input = engine.Module<eng::Input>();

    input.SetKey("w", true);
    const std::vector<double> driving = Frames(engine, 1200);
    input.SetKey("w", false);
    for (int i = 0; i < 120; ++i) engine.Frame(DT);

    manager->EnterExitVehicle("Exit Vehicle");
    for (int i = 0; i < 150; ++i) engine.Frame(DT);
    input.SetKey("w", true);
    const std::vector<double> walking = Frames(engine, 1200);
    input.SetKey("w", false);

    // The animation pass by itself on the figures of the scene as they stand.
    auto& animation = engine.Module<eng::AnimationSystem>();
    std::vector<double> pass;
    for (int i = 0; i < 2000; ++i) {
        const Clock::time_point t0 = Clock::now();
        animation.Animate();
        pass.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }

    const double inCar = Median(driving), onFoot = Median(walking);
    std::printf("driving scene, in the car (driver posed):  %.3f ms per frame (median of %zu)\n", inCar,
                driving.size());
    std::printf("driving scene, on foot (walker animated):  %.3f ms per frame (median of %zu)\n", onFoot,
                walking.size());
    std::printf("on foot / in the car:                      %.2f\n", inCar > 0.0 ? onFoot / inCar : 0.0);
    std::printf("animation pass alone (%d figures):          %.3f ms (median)\n", animation.figureCount(),
                Median(pass));
    std::printf("onFoot=%d\n", manager->isHuman ? 1 : 0);
    return 0;
}
