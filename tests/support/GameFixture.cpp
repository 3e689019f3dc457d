/*
 * Builds a headless engine for a test and steps it by a fixed dt, so game time follows the frame
 * count and not the wall clock. Launch comes first, since the store, frame and script helpers all
 * use the engine it creates.
 */
#include "tests/support/GameFixture.h"

#include <cstdlib>
#include <filesystem>

#include "content/Game.h"
#include "engine/core/Log.h"
#include "engine/host/Options.h"

namespace testing_support {

void GameFixture::SetUp() {
    eng::Log::SetEcho(std::getenv("SIDESLIP_TEST_LOG") != nullptr);
}

void GameFixture::TearDown() {
    // The engine goes before the folder that may hold its store file. The log switches are static
    // and outlive it, so they are put back for the next test.
    engine.reset();
    eng::Log::SetEnabled(true);
    eng::Log::SetEcho(true);
    if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_);
}

std::string GameFixture::TempPath(const std::string& name) {
    if (tempDir_.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "sideslip-test-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        tempDir_ = made ? made : std::filesystem::temp_directory_path().string();
    }
    return tempDir_ + "/" + name;
}

void GameFixture::Launch(const std::string& storePath, const std::string& scene) {
    // Without this reset the old engine would still be alive while the new one is built.
    engine.reset();
    engine = std::make_unique<eng::Engine>();
    eng::Options options;
    options.headless = true;
    options.settings = settings;
    content::ConfigureEngine(*engine, options);
    engine->application.isEditor = true;  // keeps the log switched on for the tests
    engine->SetStore(eng::Store::Open(storePath));
    content::RegisterGame(*engine);
    ASSERT_TRUE(engine->scenes().LoadScene(scene));
}

void GameFixture::SeedStore(std::initializer_list<std::pair<const char*, int>> ints) {
    eng::Store& s = store();
    s.SetInt("ShouldLoadDefaults", 1);
    s.SetInt("DrawDistance", 500);
    // Written last, so a test's own DrawDistance replaces the 500.
    for (const auto& [key, value] : ints) s.SetInt(key, value);
}

void GameFixture::RunFrames(int frames) {
    auto& automation = engine->Module<eng::Automation>();
    for (int i = 0; i < frames; ++i) {
        automation.Step();
        engine->Frame(dt);
    }
}

void GameFixture::RunSeconds(double seconds) {
    // The half rounds to the nearest frame: 2.5 s over the float dt is just under 150, which a
    // bare cast would cut to 149.
    RunFrames(static_cast<int>(seconds / dt + 0.5));
}

bool GameFixture::RunScript(const std::string& text, double maxSeconds) {
    auto& automation = engine->Module<eng::Automation>();
    automation.LoadText(text);
    int maxFrames = static_cast<int>(maxSeconds / dt);
    for (int i = 0; i < maxFrames && !automation.finished(); ++i) {
        automation.Step();
        // A script that ends in this step gets no further frame.
        if (automation.finished()) break;
        engine->Frame(dt);
    }
    EXPECT_FALSE(automation.failed()) << automation.failure();
    EXPECT_TRUE(automation.finished()) << "script still running after " << maxSeconds << " s";
    return automation.finished() && !automation.failed();
}

}  // namespace testing_support
