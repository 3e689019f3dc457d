#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiEvents.h"

using namespace eng;

namespace {

// Counts its hooks per frame; on its first frame it reaches for the engine's modules and adds
// a second module of the game's, as a subsystem would that finds its neighbours lazily.
struct CountingModule : EngineModule {
    explicit CountingModule(Engine& e, bool reachOut) : engine(e), reachOut(reachOut) {}
    void BeginFrame() override {
        ++begins;
        sawKeyDown = engine.Module<Input>().GetKeyDown("space");
        if (reachOut && begins == 1) {
            engine.Module<PhysicsWorld>();
            engine.Module<UiEvents>();
            engine.FindModule<Renderer>();
            engine.AddModule(std::make_unique<LateModule>(engine));
        }
    }
    void PhysicsStep(float) override { ++steps; }
    void Render() override { ++renders; }
    void Gui() override { ++guis; }
    void EndFrame() override { ++ends; }

    struct LateModule : EngineModule {
        explicit LateModule(Engine&) {}
        void BeginFrame() override { ++begins; }
        void EndFrame() override { ++ends; }
        int begins = 0, ends = 0;
    };

    Engine& engine;
    bool reachOut;
    int begins = 0, steps = 0, renders = 0, guis = 0, ends = 0;
    bool sawKeyDown = false;
};

// A second module of the same kind that keeps to itself.
struct QuietModule : CountingModule {
    explicit QuietModule(Engine& e) : CountingModule(e, false) {}
};

struct Unlisted : EngineModule {};

}  // namespace

TEST(EngineModules, AModuleFirstUsedInsideAHookLeavesEveryHookOncePerFrame) {
    Log::SetEcho(false);
    Engine engine;
    auto& first = engine.AddModule(std::make_unique<CountingModule>(engine, true));
    CountingModule& second = engine.AddModule(std::make_unique<QuietModule>(engine));
    engine.Module<Input>().SetKey("space", true);
    engine.Frame(0.02f);  // one physics step
    for (CountingModule* m : {&first, &second}) {
        EXPECT_EQ(std::make_tuple(m->begins, m->steps, m->renders, m->guis, m->ends),
                  std::make_tuple(1, 1, 1, 1, 1));
        // The engine's own modules run before the game's: input is already this frame's.
        EXPECT_TRUE(m->sawKeyDown);
    }
    auto* late = engine.FindModule<CountingModule::LateModule>();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->begins, 0) << "a module added during a frame joins the next one";
    EXPECT_EQ(late->ends, 0);
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    EXPECT_EQ(first.begins, 3);
    EXPECT_EQ(first.steps, 3);
    EXPECT_EQ(second.ends, 3);
    EXPECT_EQ(late->begins, 2);
    EXPECT_EQ(late->ends, 2);
    Log::SetEcho(true);
}

TEST(EngineModulesDeathTest, UsingAModuleThatWasNotCreatedIsAClearError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Engine engine;
            engine.Module<Unlisted>();
        },
        "Engine module .*Unlisted was not created");
    // The renderer has its place in the list, but only the window host fills it.
    EXPECT_DEATH(
        {
            Engine engine;
            engine.Module<Renderer>();
        },
        "Engine module eng::Renderer was not created");
    EXPECT_DEATH(
        {
            Engine engine;
            engine.AddModule(std::make_unique<Input>(engine));
        },
        "Engine module eng::Input exists already");
    Engine engine;
    EXPECT_EQ(engine.FindModule<Unlisted>(), nullptr);
    EXPECT_EQ(engine.FindModule<Renderer>(), nullptr);
    EXPECT_NE(engine.FindModule<PhysicsWorld>(), nullptr);
}

// The one step accumulator: how many steps each frame runs and how far the shown poses sit
// between the last two steps.
TEST(EngineModules, TheStepAccumulatorPlansStepsAndInterpolationForTheFrame) {
    Engine engine;
    struct Case {
        float frame;
        int steps;
        float interpolation;
    };
    const Case cases[] = {
        {0.03f, 1, 0.5f},    // 0.01 s left over
        {0.01f, 1, 0.0f},    // with the leftover, exactly one more step
        {0.005f, 0, 0.25f},  // no step: the frame shows a quarter of the way
        {0.045f, 2, 0.5f},   // 0.05 s in hand: two steps, 0.01 s left
        {0.0f, 0, 0.5f},     // a zero-length frame changes nothing
    };
    int run = 0;
    for (const Case& c : cases) {
        engine.Frame(c.frame);
        run += c.steps;
        EXPECT_EQ(engine.time.physicsStepsThisFrame, c.steps) << "frame of " << c.frame << " s";
        EXPECT_NEAR(engine.time.physicsInterpolation, c.interpolation, 1e-4f)
            << "frame of " << c.frame << " s";
    }
    EXPECT_EQ(engine.Module<PhysicsWorld>().stepCount(), run);
    // Slowed time fills the accumulator ten times more slowly.
    engine.time.timeScale = 0.1f;
    engine.Frame(0.1f);
    EXPECT_EQ(engine.time.physicsStepsThisFrame, 1);  // 0.01 + 0.01 s
    EXPECT_NEAR(engine.time.physicsInterpolation, 0.0f, 1e-4f);
}
