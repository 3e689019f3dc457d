/*
 * Gives render tests an engine with a window and turns what that window draws into pictures a test
 * can measure. SetUp makes the engine, Open attaches the window to it, and StartGame and
 * EnterScene load the game when a test wants it. A picture travels through the disk: the host is
 * asked for a PNG, RunFrames draws the frame that fills it, and ReadPng brings it back. RunFrames
 * uses host directly, so Open must have returned true before any frame is run.
 */
#include "tests/render/RenderFixture.h"

#include <dlfcn.h>
#include <link.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "content/Game.h"
#include "engine/core/Log.h"
#include "engine/host/Automation.h"
#include "engine/host/Options.h"
#include "engine/render/Png.h"
#include "engine/store/Store.h"

namespace render_test {

using namespace eng;

Color Picture::At(int x, int y) const {
    // Rows lie one after another, four bytes per pixel: in a picture 854 wide, At(100, 460) starts
    // at byte (460 * 854 + 100) * 4 = 1571760. x and y must lie inside the picture.
    size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

double Picture::Share(const Color& c, float tol) const {
    // The tolerance holds for each channel on its own, and alpha is ignored.
    return ShareWhere([&](const Color& p) {
        return std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol;
    });
}

int Picture::DistinctColors() const {
    std::set<int> seen;
    // The top four bits of red, green and blue form one 12-bit key, so (200, 100, 50) becomes 12,
    // 6, 3, or 3171. Shades within the same step of 16 count once, and the result cannot exceed
    // 4096.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        seen.insert((rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | (rgba[i + 2] >> 4));
    return static_cast<int>(seen.size());
}

namespace {

// The leak checker names a library only while it is loaded when the process ends; the GL
// driver goes with the window, and its allocations would then be reported without a name that
// the sanitizer suppressions could match. So in sanitizer builds every library loaded once a
// window is open stays loaded.
void KeepLoadedLibraries() {
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program is listed with an empty name, and libraries loaded from disk have
            // absolute paths.
            if (info->dlpi_name && info->dlpi_name[0] == '/') {
                // RTLD_NOLOAD loads nothing new; it reaches the library already present so that
                // RTLD_NODELETE can pin it.
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            // A non-zero result would end the walk at this library.
            return 0;
        },
        nullptr);
#endif
}

}  // namespace

void RenderFixture::SetUp() {
    Log::SetEcho(false);
    engine = std::make_unique<Engine>();
    // Pictures of the scenes themselves: house ads stay away unless a test asks for them.
    engine->application.settings["ads.outcome"] = "no-fill";
}

void RenderFixture::TearDown() {
    // The window was opened on this engine, so it has to go first. After a skipped test host is
    // null and the reset does nothing.
    host.reset();
    engine.reset();
    Log::SetEcho(true);
}

bool RenderFixture::Open(int width, int height) {
    // Without a display this returns false and records no failure, so the caller can skip. A
    // display whose window does not open counts as a failure.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    WindowConfig c;
    c.width = width;
    c.height = height;
    c.deviceAudio = false;
    c.title = "Sideslip render test";
    std::string error;
    host = WindowHost::Open(*engine, c, error);
    if (!host) ADD_FAILURE() << "a display exists but no window opened: " << error;
    if (!host) return false;
    KeepLoadedLibraries();
    engine->Module<Automation>().RegisterCommand(
        "screenshot", [this](const std::vector<std::string>&, const std::string& rest) {
            std::string path = ShotPath(rest);
            // An old picture of the same name must not pass for the new one.
            std::filesystem::remove(path);
            host->RequestScreenshot(path);
            Automation::Result r;
            r.waitFrames = 1;
            return r;
        });
    return true;
}

void RenderFixture::RunFrames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
        host->PumpEvents();
        host->Frame(dt);
    }
}

std::string RenderFixture::ShotPath(const std::string& name) const {
    const char* dir = std::getenv("SIDESLIP_SCREENSHOTS");
    std::filesystem::path base = dir ? dir : "out/screenshots";
    return (base / (name + ".png")).string();
}

Picture RenderFixture::Shot(const std::string& name) {
    std::string path = ShotPath(name);
    std::filesystem::remove(path);
    host->RequestScreenshot(path);
    RunFrames(1);
    Picture p;
    EXPECT_TRUE(ReadPng(path, p.rgba, p.width, p.height)) << "no screenshot at " << path;
    return p;
}

bool RenderFixture::RunScript(const std::string& text, double maxSeconds) {
    Automation& a = engine->Module<Automation>();
    a.LoadText(text);
    double end = engine->time.unscaledTime + maxSeconds;
    // A screenshot asked for by the last command still needs a frame, so the loop outlives the
    // script until the picture is written.
    while (!a.finished() || host->screenshotPending()) {
        if (engine->time.unscaledTime > end) {
            ADD_FAILURE() << "script still running after " << maxSeconds << " s";
            return false;
        }
        a.Step();
        if (a.failed()) {
            ADD_FAILURE() << a.failure();
            return false;
        }
        host->PumpEvents();
        host->Frame(1.0f / 60.0f);
    }
    return true;
}

Picture RenderFixture::Load(const std::string& name) {
    Picture p;
    EXPECT_TRUE(ReadPng(ShotPath(name), p.rgba, p.width, p.height)) << "no screenshot " << ShotPath(name);
    return p;
}

void RenderFixture::StartGame(int width, int height,
                              const std::vector<std::pair<std::string, int>>& storeInts,
                              const std::map<std::string, std::string>& settings) {
    Options options;
    options.width = width;
    options.height = height;
    options.settings = settings;
    content::ConfigureEngine(*engine, options);
    engine->SetStore(Store::Open(":memory:"));
    Store& s = engine->store();
    const std::pair<std::string, int> seeds[] = {{"DrawDistance", 500},  {"Graphics", 2},
                                                 {"Resolutions", 3},     {"Shadows", 1},
                                                 {"ScreenWidth", width}, {"ScreenHeight", height}};
    for (const auto& [key, value] : seeds) s.SetInt(key, value);
    // These come after the seeds, so a test passing {"Shadows", 0} replaces the 1 set above.
    for (const auto& [key, value] : storeInts) s.SetInt(key, value);
    s.SetFloat("GameMusic", 0.0f);
    s.SetFloat("GameSound", 0.0f);
    content::RegisterGame(*engine);
}

bool RenderFixture::EnterScene(const std::string& scene, int frames) {
    const bool loaded = engine->scenes().LoadScene(scene);
    // A failed load is recorded but does not stop the frames below.
    EXPECT_TRUE(loaded) << scene;
    RunFrames(frames);
    return loaded;
}

}  // namespace render_test
