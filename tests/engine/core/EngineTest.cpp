/*
 * Pins down the engine's frame loop: the order of component hooks, object lifetime, scaled and
 * real time, routines, scene loads and templates. The fixture owns an engine and a list of
 * strings, and Recorder components write their hook names into that list through a global pointer.
 * Tests create objects, run frames of a chosen length and compare the list or the engine's state.
 * Frame lengths are picked with care: 0.02 s gives exactly one physics step and 0 gives none. Many
 * tests clear the list first, so that earlier hooks don't count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace eng;

namespace {

// Null outside a test, in which case Trace does nothing, so hooks may fire with no list to write
// to.
std::vector<std::string>* g_trace = nullptr;
void Trace(const std::string& s) {
    if (g_trace) g_trace->push_back(s);
}

// Builds its text from id at the moment a hook runs, so a changed id shows in later entries. The
// batch test relies on this.
struct Recorder : Component {
    std::string id;
    explicit Recorder(std::string i = "r") : id(std::move(i)) {}
    void OnCreate() override { Trace(id + ":create"); }
    void OnEnable() override { Trace(id + ":enable"); }
    void OnDisable() override { Trace(id + ":disable"); }
    void OnStart() override { Trace(id + ":start"); }
    void OnPhysicsStep() override { Trace(id + ":step"); }
    void OnFrame() override { Trace(id + ":frame"); }
    void OnLateFrame() override { Trace(id + ":late"); }
    void OnDestroy() override { Trace(id + ":destroy"); }
};

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        g_trace = &trace;
    }
    void TearDown() override {
        // The engine is destroyed after this, and the list before it, being declared later.
        // Clearing the pointer here keeps hooks that fire during the engine's destruction from
        // writing to a dead list.
        g_trace = nullptr;
        Log::SetEcho(true);
    }
    Engine engine;
    std::vector<std::string> trace;
};

}  // namespace

TEST_F(EngineTest, HooksRunInFrameOrder) {
    SceneObject* o = engine.CreateObject("o");
    o->AddComponent<Recorder>("a");
    EXPECT_EQ(trace, (std::vector<std::string>{"a:create", "a:enable"}));
    trace.clear();
    // The start hook waits for the first frame, where it comes ahead of the step, while create and
    // enable have already run inside AddComponent.
    engine.Frame(0.02f);  // exactly one physics step
    EXPECT_EQ(trace, (std::vector<std::string>{"a:start", "a:step", "a:frame", "a:late"}));
    trace.clear();
    engine.Frame(0.0f);  // no physics step in a zero-length frame
    EXPECT_EQ(trace, (std::vector<std::string>{"a:frame", "a:late"}));
}

TEST_F(EngineTest, BatchDefersCreateUntilFieldsAreSet) {
    engine.BeginBatch();
    SceneObject* o = engine.CreateObject("o");
    auto* r = o->AddComponent<Recorder>("x");
    EXPECT_TRUE(trace.empty());
    // Changed after the component was added but before the batch ends. Had create run at once, the
    // list would read "x:create".
    r->id = "set";
    engine.EndBatch();
    EXPECT_EQ(trace, (std::vector<std::string>{"set:create", "set:enable"}));
}

TEST_F(EngineTest, InactiveObjectsGetNoHooksAndCreateWhenFirstActivated) {
    SceneObject* parent = engine.CreateObject("p");
    parent->SetActive(false);
    // The child is active itself; its parent alone keeps it out of the tree. Activating the parent
    // runs create and enable on the spot, without a frame, and deactivating it again disables the
    // component but doesn't destroy it.
    SceneObject* child = engine.CreateObject("c", parent);
    child->AddComponent<Recorder>("c");
    engine.Frame(0.02f);
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(child->IsActiveInTree());
    parent->SetActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"c:create", "c:enable"}));
    trace.clear();
    parent->SetActive(false);
    EXPECT_EQ(trace, (std::vector<std::string>{"c:disable"}));
}

TEST_F(EngineTest, DestructionIsDeferredToFrameEndAndRefsEmpty) {
    SceneObject* o = engine.CreateObject("o");
    SceneObject* child = engine.CreateObject("child", o);
    auto* r = child->AddComponent<Recorder>("r");
    Ref<Recorder> ref(r);
    Ref<SceneObject> objRef(o);
    // Gets the start hook and the physics step out of the way, so the list compared below holds
    // just the last frame.
    engine.Frame(0.02f);
    trace.clear();
    // Destroying the parent takes the child along. The component still gets its frame and late
    // hooks, then disable and destroy, and the refs turn empty instead of dangling.
    engine.Destroy(o);
    EXPECT_TRUE(ref);  // still alive during the frame
    EXPECT_EQ(child->GetComponent<Recorder>(), r);
    engine.Frame(0.0f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    EXPECT_EQ(trace, (std::vector<std::string>{"r:frame", "r:late", "r:disable", "r:destroy"}));
    EXPECT_EQ(engine.Find("o"), nullptr);
}

TEST_F(EngineTest, DelayedDestroyUsesScaledTime) {
    SceneObject* o = engine.CreateObject("o");
    Ref<SceneObject> ref(o);
    engine.Destroy(o, 1.0f);
    engine.time.timeScale = 0.5f;
    for (int i = 0; i < 59; ++i) engine.Frame(1.0f / 30.0f);  // 1.97 s real = 0.98 s scaled
    EXPECT_TRUE(ref);
    // 60 frames land right on 1 s of scaled time, where rounding could go either way, so a 61st
    // carries it past.
    engine.Frame(1.0f / 30.0f);
    engine.Frame(1.0f / 30.0f);
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, FindByTagNamePathAndComponents) {
    SceneObject* car = engine.CreateObject("Car");
    car->SetTag("Player");
    SceneObject* wheels = engine.CreateObject("Wheels Mesh", car);
    SceneObject* fl = engine.CreateObject("WheelMeshFL", wheels);
    SceneObject* w = engine.CreateObject("WheelFrontLeft", fl);
    w->AddComponent<Recorder>("w");
    SceneObject* hidden = engine.CreateObject("Hidden", car);
    hidden->SetActive(false);
    hidden->AddComponent<Recorder>("h");
    EXPECT_EQ(engine.FindByTag("Player"), car);
    // A path searched from an object starts at its children, while one given to the engine starts
    // with the root's own name.
    EXPECT_EQ(car->Find("Wheels Mesh/WheelMeshFL/WheelFrontLeft"), w);
    EXPECT_EQ(car->Find("Wheels Mesh/Nope"), nullptr);
    EXPECT_EQ(engine.Find("Car/Wheels Mesh/WheelMeshFL"), fl);
    // False leaves out components on inactive objects, here the one on "Hidden"; true counts it as
    // well.
    EXPECT_EQ(car->GetComponentsInChildren<Recorder>(false).size(), 1u);
    EXPECT_EQ(car->GetComponentsInChildren<Recorder>(true).size(), 2u);
    // The upward search begins at the object itself, so it finds the object's own component first.
    EXPECT_EQ(w->GetComponentInParent<Recorder>(), w->GetComponent<Recorder>());
    car->SetActive(false);
    EXPECT_EQ(engine.FindByTag("Player"), nullptr);  // only active objects are found by tag
}

TEST_F(EngineTest, TransformsComposeWorldPose) {
    SceneObject* a = engine.CreateObject("a");
    SceneObject* b = engine.CreateObject("b", a);
    a->transform().SetPosition({10, 0, 0});
    // A 90 degree turn about y carries local +z onto world +x, so 2 m ahead of a is x = 10 + 2 =
    // 12. Passing true when detaching keeps that world pose, and the inverse transform leads from
    // 12 back to z = 2.
    a->transform().SetEulerDegrees({0, 90, 0});
    b->transform().SetLocalPosition({0, 0, 2});  // two metres ahead of a, which faces +x
    Vec3 p = b->transform().position();
    EXPECT_NEAR(p.x, 12.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    b->transform().SetParent(nullptr, true);
    EXPECT_NEAR(b->transform().position().x, 12.0f, 1e-4f);
    EXPECT_NEAR(b->transform().eulerDegrees().y, 90.0f, 1e-3f);
    Vec3 local = a->transform().InverseTransformPoint({12, 0, 0});
    EXPECT_NEAR(local.z, 2.0f, 1e-4f);
}

namespace {
// The log pointer has to be set before a routine starts, because Frames writes to it ahead of its
// first await.
struct Waiter : Component {
    std::vector<std::string>* log = nullptr;
    Routine Scaled() {
        co_await Wait(1.0f);
        log->push_back("scaled");
    }
    Routine Real() {
        co_await WaitRealtime(1.0f);
        log->push_back("real");
    }
    Routine Frames() {
        log->push_back("f0");
        co_await NextFrame();
        log->push_back("f1");
        co_await NextFrame();
        log->push_back("f2");
    }
};
}  // namespace

TEST_F(EngineTest, RoutinesHonourTimeScale) {
    auto* w = engine.CreateObject("w")->AddComponent<Waiter>();
    std::vector<std::string> log;
    w->log = &log;
    engine.time.timeScale = 0.5f;
    // Starting a routine runs it up to its first await, so both waits begin now, before the first
    // frame.
    w->StartRoutine(w->Scaled());
    w->StartRoutine(w->Real());
    for (int i = 0; i < 30; ++i) engine.Frame(1.0f / 30.0f);  // 1 s real, 0.5 s scaled
    EXPECT_EQ(log, (std::vector<std::string>{"real"}));
    // Altogether 61 frames, or 1.02 s of scaled time, just past the one-second wait.
    for (int i = 0; i < 31; ++i) engine.Frame(1.0f / 30.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"real", "scaled"}));
}

TEST_F(EngineTest, RoutineRunsToFirstAwaitThenOncePerFrame) {
    auto* w = engine.CreateObject("w")->AddComponent<Waiter>();
    std::vector<std::string> log;
    w->log = &log;
    w->StartRoutine(w->Frames());
    EXPECT_EQ(log, (std::vector<std::string>{"f0"}));
    // The first entry came from StartRoutine itself, with no frame; after that a frame resumes the
    // routine once, up to its next await.
    engine.Frame(0.016f);
    EXPECT_EQ(log.size(), 2u);
    engine.Frame(0.016f);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(EngineTest, RoutinesStopWithTheirOwner) {
    SceneObject* o = engine.CreateObject("w");
    auto* w = o->AddComponent<Waiter>();
    std::vector<std::string> log;
    w->log = &log;
    w->StartRoutine(w->Scaled());
    RoutineHandle inv = w->Invoke([&] { log.push_back("invoke"); }, 0.5f);
    EXPECT_TRUE(w->HasPendingCalls());
    o->SetActive(false);  // deactivation stops routines and invokes
    o->SetActive(true);
    // Three seconds is well past both the 1 s wait and the 0.5 s call, so an empty log shows that
    // reactivation doesn't revive them. The handle reports done for a call that was stopped as
    // well as for one that ran.
    for (int i = 0; i < 90; ++i) engine.Frame(1.0f / 30.0f);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(inv.Done());
    w->StartRoutine(w->Scaled());
    // The object goes in the next frame, long before the wait of 1 s is over, so its routine must
    // not resume.
    engine.Destroy(o);
    for (int i = 0; i < 60; ++i) engine.Frame(1.0f / 30.0f);
    EXPECT_TRUE(log.empty());
}

TEST_F(EngineTest, InvokeRepeatingAndCancel) {
    auto* w = engine.CreateObject("w")->AddComponent<Waiter>();
    int calls = 0;
    w->CallRepeating([&] { ++calls; }, 0.1f, 0.5f);
    for (int i = 0; i < 66; ++i) engine.Frame(1.0f / 60.0f);  // 1.1 s: calls at 0.1, 0.6, 1.1
    EXPECT_EQ(calls, 3);
    w->CancelCalls();
    // Left in place, the call would have come again at 1.6, 2.1 and 2.6 s.
    for (int i = 0; i < 120; ++i) engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(calls, 3);
}

TEST_F(EngineTest, FrameTimeIsCappedAndPhysicsStepsBounded) {
    auto* r = engine.CreateObject("o")->AddComponent<Recorder>("s");
    (void)r;
    // Lets the start hook pass before the list is cleared.
    engine.Frame(0.0f);
    trace.clear();
    engine.Frame(30.0f);  // a suspended process wakes up
    EXPECT_LE(engine.time.frameTime, engine.time.maxFrameTime);
    long steps = std::count(trace.begin(), trace.end(), "s:step");
    // The frame time is capped first, and the step count then stops at its own limit. Time that
    // the limit leaves over is thrown away; carried on, it would make the 0.02 s frame below run
    // more than one step.
    EXPECT_EQ(steps, engine.time.maxPhysicsStepsPerFrame);
    trace.clear();
    engine.Frame(0.02f);  // the dropped remainder is not carried into the next frame
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "s:step"), 1);
}

TEST_F(EngineTest, SceneLoadHoldsAtNinetyPercentUntilAllowed) {
    int built = 0;
    engine.scenes().Register("A", [&](Engine& e) { e.CreateObject("inA")->AddComponent<Recorder>("a"); });
    engine.scenes().Register("B", [&](Engine& e) {
        ++built;
        e.CreateObject("inB");
    });
    engine.scenes().LoadScene("A");
    SceneObject* keeper = engine.CreateObject("keeper");
    // This call is what tells the keeper apart from "inA": both exist when B takes over, and just
    // the keeper survives.
    engine.KeepAcrossScenes(keeper);
    auto load = engine.scenes().LoadSceneAsync("B");
    ASSERT_TRUE(load);
    // While this is false the load waits at 0.9: B's builder doesn't run and A's objects stay.
    // Once it is true, a single frame builds B, removes A's objects and calls completed.
    load->allowSceneActivation = false;
    bool completed = false;
    load->completed = [&](SceneLoad&) { completed = true; };
    for (int i = 0; i < 20; ++i) engine.Frame(0.016f);
    EXPECT_FLOAT_EQ(load->progress, 0.9f);
    EXPECT_FALSE(load->isDone);
    EXPECT_EQ(built, 0);
    EXPECT_NE(engine.Find("inA"), nullptr);
    load->allowSceneActivation = true;
    engine.Frame(0.016f);
    EXPECT_TRUE(load->isDone);
    EXPECT_TRUE(completed);
    EXPECT_EQ(engine.scenes().activeSceneName(), "B");
    EXPECT_EQ(engine.Find("inA"), nullptr);
    EXPECT_NE(engine.Find("inB"), nullptr);
    EXPECT_NE(engine.Find("keeper"), nullptr);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "a:destroy"), trace.end());
}

TEST_F(EngineTest, UnknownSceneFailsAndNewestLoadWins) {
    engine.scenes().Register("A", [](Engine& e) { e.CreateObject("inA"); });
    engine.scenes().Register("B", [](Engine& e) { e.CreateObject("inB"); });
    engine.scenes().LoadScene("A");
    // An unregistered name gives null and leaves the loaded scene as it is.
    EXPECT_EQ(engine.scenes().LoadSceneAsync("Nowhere"), nullptr);
    auto first = engine.scenes().LoadSceneAsync("B");
    // Asking for another scene while the first request is pending marks that one superseded, and
    // B's object doesn't appear.
    auto second = engine.scenes().LoadSceneAsync("A");
    for (int i = 0; i < 10; ++i) engine.Frame(0.016f);
    EXPECT_TRUE(first->superseded);
    EXPECT_TRUE(second->isDone);
    EXPECT_EQ(engine.scenes().activeSceneName(), "A");
    EXPECT_EQ(engine.Find("inB"), nullptr);
}

TEST_F(EngineTest, TemplatesInstantiateAsClones) {
    // The builder fills in the root it is given. Create and enable run once, for the instance, so
    // registering a template alone traces nothing.
    engine.RegisterTemplate("Cone", [](SceneObject& root) {
        root.SetTag("Cone");
        root.AddComponent<Recorder>("cone");
    });
    SceneObject* c = engine.Instantiate("Cone");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "Cone(Clone)");
    EXPECT_EQ(trace, (std::vector<std::string>{"cone:create", "cone:enable"}));
    EXPECT_EQ(engine.Instantiate("Missing"), nullptr);
}

TEST_F(EngineTest, ObjectsCreatedDuringAPassWaitForTheNextFrame) {
    // The flag limits it to one spawn; otherwise the second frame would add another "late" object
    // and blur the counts.
    struct Spawner : Component {
        bool done = false;
        void OnFrame() override {
            if (done) return;
            done = true;
            engine().CreateObject("late")->AddComponent<Recorder>("late");
        }
    };
    engine.CreateObject("s")->AddComponent<Spawner>();
    // The object is born in the middle of the frame pass, and the pass doesn't pick it up. Its
    // start and first frame hooks both come in the next frame.
    engine.Frame(0.016f);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "late:frame"), 0);
    engine.Frame(0.016f);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "late:start"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "late:frame"), 1);
}

#include "engine/host/Automation.h"

TEST_F(EngineTest, ASecondScriptStartsWithCleanWaits) {
    auto& a = engine.Module<Automation>();
    a.retryPatience = 0.1f;
    a.RegisterCommand("never", [](const std::vector<std::string>&, const std::string&) {
        Automation::Result r;
        r.retry = true;
        r.error = "never ready";
        return r;
    });
    a.LoadText("wait 5\n");
    a.Step();
    engine.Frame(0.1f);
    a.LoadText("log again\n");  // loaded mid-wait: must run at once, not after the old wait
    // One step is enough to finish, although just 0.1 s of the first script's wait of 5 has gone
    // by: loading a text drops the old wait.
    a.Step();
    EXPECT_TRUE(a.finished());
    EXPECT_FALSE(a.failed());
}

TEST_F(EngineTest, AWaitPredicateHoldsWhatItCapturedUntilTheRoutineEnds) {
    struct Holder : Component {
        bool finished = false;
        // The token is held by the parameter and by both predicates, which live in the coroutine's
        // frame until the routine ends. The flag comes as a pointer, so the caller's variable must
        // outlive the routine.
        Routine Hold(std::shared_ptr<int> token, bool* go) {
            auto ready = [token, go] { return *go; };
            auto held = [token, go] { return !*go; };
            co_await WaitUntil(ready);
            co_await WaitWhile(held);
            co_await NextFrame();
            finished = true;
        }
    };
    auto token = std::make_shared<int>(7);
    bool go = false;
    auto* h = engine.CreateObject("h")->AddComponent<Holder>();
    h->StartRoutine(h->Hold(token, &go));
    engine.Frame(0.016f);
    EXPECT_GT(token.use_count(), 1);  // the waiting routine shares it
    // Setting the flag lets both waits through, since one waits for it to be true and the other
    // while it is false. Four frames leave room for these and the final NextFrame.
    go = true;
    for (int i = 0; i < 4; ++i) engine.Frame(0.016f);
    EXPECT_TRUE(h->finished);
    // One owner is left, the test itself. A share kept by a predicate would leave the count
    // higher, and one released twice would drop it to zero and free the number that is read next.
    EXPECT_EQ(token.use_count(), 1) << "the routine released its share exactly once";
    EXPECT_EQ(*token, 7);
}
