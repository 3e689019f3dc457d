#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/host/Automation.h"
#include "engine/store/Store.h"

namespace testing_support {

// A whole game in one process: the engine, a store (in memory unless a path is given), every
// scene and template registered. Frames run at a fixed 1/60 s like headless runs.
class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Recreates the engine on the given store file (a second launch of the game).
    void Launch(const std::string& storePath = ":memory:", const std::string& scene = "Start");
    void RunFrames(int frames);
    void RunSeconds(double seconds);
    // Runs a script to its end (or until maxSeconds); fails the test when the script fails.
    bool RunScript(const std::string& text, double maxSeconds = 120.0);
    // A file path in a fresh temporary folder, removed at tear-down.
    std::string TempPath(const std::string& name);
    // The store of a player who has been through the start scene once (its defaults written) and
    // a short draw distance for quick runs, with the test's own integers on top; for tests that
    // load a later scene straight after Launch.
    void SeedStore(std::initializer_list<std::pair<const char*, int>> ints = {});

    eng::Store& store() { return engine->store(); }
    std::unique_ptr<eng::Engine> engine;
    // Game settings of the next Launch, as --set gives them.
    std::map<std::string, std::string> settings;
    float dt = 1.0f / 60.0f;

  private:
    std::string tempDir_;
};

}  // namespace testing_support
