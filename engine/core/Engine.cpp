/*
 * Runs the game loop and owns what it works on: scenes with their objects, modules, running
 * routines, templates and the store. Frame calls component hooks from lists that a component joins
 * on registration and leaves once it is destroyed or its base hook reports it unused. Destruction
 * has two phases: Destroy queues, and ProcessDestroys later runs the hooks, strips the lists and
 * frees the memory, so raw pointers hold through a pass. A batch delays activation until a
 * template is fully built. While an engine runs its frame it is the current one, whose clocks the
 * wait functions read.
 */
#include "engine/core/Engine.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/host/Automation.h"
#include "engine/host/SystemUi.h"
#include "engine/host/Telemetry.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/GuiOverlay.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenCapture.h"
#include "engine/services/Calendar.h"
#include "engine/services/HouseAdNetwork.h"
#include "engine/services/LocalConsent.h"
#include "engine/store/Store.h"
#include "engine/ui/UiEvents.h"

namespace eng {
namespace {
// One per thread, because the wait functions below take no engine argument and need to find the
// clock of the engine that is resuming them.
thread_local Engine* g_current = nullptr;
}

Engine* Engine::Current() {
    return g_current;
}

// The due time is fixed when the call is made: Wait(2) at time 10 gives until = 12, which
// RunRoutines compares with the same clock. With no current engine the clock counts as 0.
WaitAwaitable Wait(float seconds) {
    WaitSpec s;
    s.kind = WaitSpec::Kind::ScaledTime;
    s.until = (g_current ? g_current->time.time : 0.0) + seconds;
    return {s};
}
WaitAwaitable WaitRealtime(float seconds) {
    WaitSpec s;
    s.kind = WaitSpec::Kind::RealTime;
    s.until = (g_current ? g_current->time.realTime : 0.0) + seconds;
    return {s};
}
WaitAwaitable NextFrame() {
    return {WaitSpec{}};
}
WaitAwaitable WaitUntil(std::function<bool()> predicate) {
    WaitSpec s;
    s.kind = WaitSpec::Kind::Until;
    s.predicate = std::move(predicate);
    return {s};
}
WaitAwaitable WaitWhile(std::function<bool()> predicate) {
    // Stored as an Until wait with the test turned round, so RunRoutines needs no separate case
    // for it.
    return WaitUntil(std::function<bool()>([p = std::move(predicate)] { return !p(); }));
}

// Engines on a thread form a stack: each remembers the one that was current before it and the
// destructor puts that one back, so they must be destroyed in reverse order of creation. Modules
// are created last, when this engine is current and both scenes exist.
Engine::Engine() : sceneManager_(*this) {
    previous_ = g_current;
    g_current = this;
    persistent_ = std::make_unique<Scene>("KeepAcrossScenes");
    activeScenePtr_ = std::make_unique<Scene>("");
    activeScene_ = activeScenePtr_.get();
    creationScene_ = activeScene_;
    CreateModules();
}

// Objects go before the modules, because OnDisable, OnDestroy and ObjectDestroyed run during the
// unloading and may still use modules, the store and Engine::Current().
Engine::~Engine() {
    g_current = this;
    UnloadScene(*activeScene_);
    UnloadScene(*persistent_);
    // Unloading marks routines as stopped but does not free them; RunRoutines normally does that
    // and will not run again, so the coroutines are destroyed here.
    for (auto& r : routines_) {
        if (r.handle) r.handle.destroy();
    }
    routines_.clear();
    // Last created, first gone: a module may hold on to the ones made before it.
    while (!modules_.empty()) {
        moduleIndex_.erase(modules_.back().type);
        modules_.pop_back();
    }
    store_.reset();
    g_current = previous_;
}

void Engine::SetStore(std::unique_ptr<Store> store) {
    store_ = std::move(store);
}

Store& Engine::store() {
    if (!store_) {
        Log::Warning("No store was opened; using a temporary in-memory store");
        // The fallback stays in store_, so the warning comes once and later callers share the same
        // data.
        store_ = Store::Open(":memory:");
    }
    return *store_;
}

// Objects --------------------------------------------------------------------------------------

SceneObject* Engine::CreateObject(const std::string& name, SceneObject* parent) {
    // A child joins its parent's scene, whatever scene is active; a root goes to creationScene_.
    Scene* scene = parent ? &parent->scene() : creationScene_;
    auto obj = std::make_unique<SceneObject>(*this, *scene, name);
    SceneObject* raw = obj.get();
    // Objects and components draw from one counter, so a larger number means created later.
    // TagChanged sorts by it.
    raw->creationOrder_ = nextCreation_++;
    scene->objects_.push_back(std::move(obj));
    if (parent) {
        raw->transform().SetParent(&parent->transform(), false);
    }
    return raw;
}

// Without a delay the object is queued and stays usable until ProcessDestroys runs. With one, the
// due time is set on the game clock: a delay of 2 at time 10 falls due at 12. That entry holds a
// Ref, since the object may die earlier by another way.
void Engine::Destroy(SceneObject* object, float delay) {
    if (!object || object->dead_) return;
    if (delay > 0.0f) {
        delayedDestroys_.push_back({Ref<SceneObject>(object), time.time + delay});
        return;
    }
    // Keeps an object out of the queue a second time. A delayed request does not set the flag, so
    // an immediate Destroy can still overtake it.
    if (object->pendingDestroy_) return;
    object->pendingDestroy_ = true;
    pendingDestroyObjects_.push_back(object);
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    // The same component may be queued twice; ProcessDestroys skips it the second time because
    // destroyed_ is set by then.
    pendingDestroyComponents_.push_back(component);
}

void Engine::KeepAcrossScenes(SceneObject* object) {
    if (!object || &object->scene() == persistent_.get()) return;
    // Detached first: DestroyNow follows children, so an object left under a parent in the old
    // scene would die with that scene.
    object->transform().SetParent(nullptr, true);
    Scene& from = object->scene();
    std::vector<SceneObject*> subtree;
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
        subtree.push_back(&o);
        for (Transform* c : o.transform().children()) collect(c->object());
    };
    collect(*object);
    for (SceneObject* o : subtree) {
        auto it =
            std::find_if(from.objects_.begin(), from.objects_.end(), [o](auto& p) { return p.get() == o; });
        // A descendant that another scene owns is left where it is.
        if (it == from.objects_.end()) continue;
        // Moving the unique_ptr hands over ownership without moving the object, so pointers to it
        // stay valid. The erase then removes the emptied slot.
        persistent_->objects_.push_back(std::move(*it));
        from.objects_.erase(it);
        o->scene_ = persistent_.get();
    }
}

void Engine::ForEachObject(const std::function<void(SceneObject&)>& fn) {
    for (Scene* s : {activeScene_, persistent_.get()}) {
        // Walks by index because fn may create objects and make the vector grow; those are visited
        // in the same walk. The fn must not remove entries.
        for (size_t i = 0; i < s->objects_.size(); ++i) {
            SceneObject* o = s->objects_[i].get();
            if (!o->dead_) fn(*o);
        }
    }
}

SceneObject* Engine::FindByTag(const std::string& tag) {
    // Untagged objects are kept out of tagIndex_, so this one tag needs a walk over all objects.
    // The first match wins, active scene before persistent.
    if (tag == "Untagged") {
        SceneObject* found = nullptr;
        ForEachObject([&](SceneObject& o) {
            if (!found && o.IsActiveInTree() && o.HasTag(tag)) found = &o;
        });
        return found;
    }
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return nullptr;
    // The list is in creation order, so the oldest active object with the tag is returned.
    for (SceneObject* o : it->second) {
        if (!o->dead_ && o->IsActiveInTree()) return o;
    }
    return nullptr;
}

std::vector<SceneObject*> Engine::FindAllByTag(const std::string& tag) {
    std::vector<SceneObject*> out;
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return out;
    for (SceneObject* o : it->second) {
        if (!o->dead_ && o->IsActiveInTree()) out.push_back(o);
    }
    return out;
}

// For "/Car/Wheel" the leading slash is dropped, "Car" must name an active root and "Wheel" is
// looked up below it. If that child is absent or inactive, the search goes on with other roots of
// the same name. Without a slash, substr with npos takes the whole text as the root's name.
SceneObject* Engine::Find(const std::string& path) {
    std::string_view p = path;
    if (!p.empty() && p.front() == '/') p.remove_prefix(1);
    size_t slash = p.find('/');
    std::string_view rootName = p.substr(0, slash);
    SceneObject* result = nullptr;
    ForEachObject([&](SceneObject& o) {
        if (result || o.transform().parent() || !o.IsActiveInTree() || o.name != rootName) return;
        if (slash == std::string_view::npos) {
            result = &o;
        } else if (SceneObject* c = o.Find(p.substr(slash + 1)); c && c->IsActiveInTree()) {
            result = c;
        }
    });
    return result;
}

// Must be called after the object has its new tag, since the new list is chosen by o.tag(). The
// sorted insert keeps creation order even for an old object tagged late: number 5 joining 3 and 9
// lands between them.
void Engine::TagChanged(SceneObject& o, const std::string& oldTag) {
    if (oldTag != "Untagged") {
        auto& v = tagIndex_[oldTag];
        v.erase(std::remove(v.begin(), v.end(), &o), v.end());
    }
    if (o.tag() != "Untagged") {
        auto& v = tagIndex_[o.tag()];
        auto pos = std::lower_bound(v.begin(), v.end(), &o, [](SceneObject* a, SceneObject* b) {
            return a->creationOrder_ < b->creationOrder_;
        });
        v.insert(pos, &o);
    }
}

// Templates ------------------------------------------------------------------------------------

void Engine::RegisterTemplate(const std::string& name, TemplateBuilder builder) {
    // A later registration under the same name replaces the earlier builder.
    templates_[name] = std::move(builder);
}

bool Engine::HasTemplate(const std::string& name) const {
    return templates_.count(name) != 0;
}

SceneObject* Engine::Instantiate(const std::string& name, SceneObject* parent) {
    return InstantiateWith(name, parent, [](SceneObject&) {});
}

SceneObject* Engine::Instantiate(const std::string& name, const Vec3& position, const Quat& rotation) {
    return InstantiateWith(name, nullptr, [&](SceneObject& root) {
        root.transform().SetPositionAndRotation(position, rotation);
    });
}

// The pose is set inside the batch so that OnCreate already sees the instance where it stands.
SceneObject* Engine::InstantiateWith(const std::string& name, SceneObject* parent,
                                     const std::function<void(SceneObject&)>& place) {
    auto it = templates_.find(name);
    if (it == templates_.end()) {
        Log::Error("No object template named \"" + name + "\"");
        return nullptr;
    }
    // Components the builder adds are just listed until the batch ends, so each OnCreate finds the
    // whole instance built. Inside an outer batch they wait for the outermost EndBatch, and the
    // root is returned before its OnCreate hooks have run.
    BeginBatch();
    SceneObject* root = CreateObject(name + "(Clone)", parent);
    it->second(*root);
    place(*root);
    EndBatch();
    return root;
}

void Engine::BeginBatch() {
    ++batchDepth_;
}

void Engine::EndBatch() {
    // An EndBatch without a matching BeginBatch is ignored, which keeps the depth from going
    // negative.
    if (batchDepth_ <= 0) return;
    if (--batchDepth_ == 0) FlushBatch();
}

void Engine::FlushBatch() {
    std::vector<Component*> pending;
    // Hooks called below may open batches of their own and add to batchPending_, so the loop works
    // on a list nobody else changes.
    pending.swap(batchPending_);
    for (Component* c : pending) {
        // A component whose object was switched off during the batch is dropped from the list
        // uncreated; it takes a new ComponentActivated call to bring it up.
        if (c->destroyed_ || !c->object_->IsActiveInTree()) continue;
        ComponentActivated(*c);
    }
}

// Components -----------------------------------------------------------------------------------

void Engine::RegisterComponent(Component& c) {
    c.creationIndex_ = nextCreation_++;
    startList_.push_back(&c);
    // While RunHook walks a list, newcomers wait in pendingHooks_ and join at the end of the
    // frame. Components made in OnStart or by a routine arrive outside a pass and join directly.
    if (inPass_) {
        pendingHooks_.push_back(&c);
    } else {
        physicsList_.push_back(&c);
        frameList_.push_back(&c);
        lateList_.push_back(&c);
        guiList_.push_back(&c);
    }
}

// Can be called again for the same component: created_ limits OnCreate to one run, and
// enabledCalled_ pairs each OnEnable with an OnDisable. Both flags are set before their hook, so a
// hook that leads back here does not run twice.
void Engine::ComponentActivated(Component& c) {
    if (c.destroyed_) return;
    if (batchDepth_ > 0) {
        // A component may be reported several times during a batch, for instance when its object
        // is switched off and on; it is listed once.
        if (std::find(batchPending_.begin(), batchPending_.end(), &c) == batchPending_.end()) {
            batchPending_.push_back(&c);
        }
        return;
    }
    if (!c.created_) {
        c.created_ = true;
        c.OnCreate();
    }
    // Checked after OnCreate, which may have disabled the component or switched its object off.
    // OnCreate itself runs for a disabled component too.
    if (c.enabled_ && !c.enabledCalled_ && !c.destroyed_ && c.object_->IsActiveInTree()) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
}

void Engine::ComponentDeactivated(Component& c) {
    // Deactivating the object ends routines and delayed calls for good. SetEnabled(false) does not
    // come through here and leaves them running.
    StopRoutines(c, false);
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
}

// Frame ----------------------------------------------------------------------------------------

// The frame, in order:
//   1. clocks; the step accumulator plans this frame's physics steps and the interpolation
//      factor of the poses shown between them (Time::physicsStepsThisFrame, physicsInterpolation)
//   2. module BeginFrame
//   3. OnStart of components new since the last frame
//   4. each physics step: every OnPhysicsStep, then module PhysicsStep (wheels, world step,
//      collision and trigger events)
//   5. OnFrame, then routines and delayed calls, then module Animate (figures posed, root
//      motion, inverse kinematics, skins), then OnLateFrame: late updates such as cameras
//      see this frame's pose
//   6. module Render, then module Gui (where OnGui runs)
//   7. destruction, components created during the passes join the hook lists, scene loading
//   8. module EndFrame
//
// The engine's modules, created here and nowhere else, in the order each of those steps calls
// them:
//   PhysicsWorld  BeginFrame: shows interpolated poses, first, so everything after sees them;
//                 PhysicsStep: after every OnPhysicsStep
//   Input         BeginFrame: this frame's keys, buttons and fingers
//   Automation    no hooks; before UiEvents, which adds its widget commands to it
//   UiEvents      BeginFrame: pointer events from this frame's input, before any OnFrame
//   SystemUi, SoundBank, RenderWorld, RenderSettings, Calendar: no hooks
//   ScreenCapture no hooks; the renderer serves its requests at the end of Render
//   HouseAdNetwork, LocalConsent  BeginFrame: the ad and consent completions and events that
//                 fell due, after the frame's pointer events and before any OnFrame
//   AnimationSystem  Animate: clip players, then animators, then skinned meshes
//   Telemetry     EndFrame: the state the frame ended in
//   AudioSystem   EndFrame: what the sources changed goes to the device
//   Renderer      Render; only the window host creates it (it needs the OpenGL context)
//   GuiOverlay    Gui, over the renderer's picture; window host only
// Modules of the game itself (Engine::AddModule) come after these, in the order added.
void Engine::CreateModules() {
    CreateModule<PhysicsWorld>();
    CreateModule<Input>();
    CreateModule<Automation>();
    CreateModule<UiEvents>();
    CreateModule<SystemUi>();
    CreateModule<SoundBank>();
    CreateModule<RenderWorld>();
    CreateModule<RenderSettings>();
    CreateModule<ScreenCapture>();
    CreateModule<Calendar>();
    CreateModule<HouseAdNetwork>();
    CreateModule<LocalConsent>();
    CreateModule<AnimationSystem>();
    CreateModule<Telemetry>();
    CreateModule<AudioSystem>();
    // These two hold a place in the calling order without a module in it; the window host fills
    // them later through FillModule. Code that walks modules_ must therefore expect empty slots.
    ReserveModule<Renderer>();
    ReserveModule<GuiOverlay>();
}

void Engine::Frame(float realDelta) {
    Engine* before = g_current;
    g_current = this;
    inFrame_ = true;
    modulesInFrame_ = modules_.size();
    time.BeginFrame(realDelta);
    PlanPhysicsSteps();
    RunModules([](EngineModule& m) { m.BeginFrame(); });
    RunStarts();
    RunPhysics();
    RunHook(Component::kFrameHook, frameList_);
    RunRoutines();
    RunModules([](EngineModule& m) { m.Animate(); });
    RunHook(Component::kLateHook, lateList_);
    RunModules([](EngineModule& m) { m.Render(); });
    RunModules([](EngineModule& m) { m.Gui(); });
    // Run before the scene update so that what the frame destroyed is gone before a scene can
    // change, and again after it so that EndFrame does not meet objects the update queued for
    // destruction.
    ProcessDestroys();
    FlushPendingComponents();
    sceneManager_.Update();
    ProcessDestroys();
    RunModules([](EngineModule& m) { m.EndFrame(); });
    inFrame_ = false;
    // Puts back the engine that was current before this frame; if there was none, this one stays
    // current between frames.
    g_current = before ? before : this;
}

namespace {
std::string ReadableTypeName(std::type_index type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // The demangled name is a malloc buffer that the caller must free. If demangling fails, the
    // raw type name is used, and free accepts the null pointer.
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}
}  // namespace

void Engine::AppendModule(std::type_index type, std::unique_ptr<EngineModule> module) {
    if (moduleIndex_.count(type)) ModuleError("Engine module " + ReadableTypeName(type) + " exists already");
    // The index is a position in modules_. It stays right because modules are appended at the end
    // and removed from the end, in the destructor.
    moduleIndex_.emplace(type, modules_.size());
    modules_.push_back({type, std::move(module)});
}

void Engine::FillModule(std::type_index type, std::unique_ptr<EngineModule> module) {
    auto it = moduleIndex_.find(type);
    if (it == moduleIndex_.end()) {
        ModuleError("Engine module " + ReadableTypeName(type) +
                    " has no place in the engine's module list (Engine::CreateModules)");
    }
    // A module put in place halfway through a frame would get the later steps without having had
    // its BeginFrame.
    if (inFrame_) ModuleError("Engine module " + ReadableTypeName(type) + " set during a frame");
    modules_[it->second].module = std::move(module);
}

void Engine::ModuleMissing(const std::type_info& type) const {
    ModuleError("Engine module " + ReadableTypeName(std::type_index(type)) +
                " was not created: the engine creates its own in Engine::CreateModules, the window "
                "host adds the renderer and the overlay, and the game adds its own with AddModule "
                "before using them");
}

void Engine::ModuleError(const std::string& message) const {
    // A programming error: say so where it cannot be missed and stop before anything runs on.
    std::fprintf(stderr, "sideslip: %s\n", message.c_str());
    std::abort();
}

void Engine::RunGuiHooks() {
    if (guiEnabled) RunHook(Component::kGuiHook, guiList_);
}

void Engine::RunStarts() {
    // The count is taken up front and the list read by index, because OnStart may add components
    // and make the vector grow.
    size_t n = startList_.size();
    std::vector<Component*> keep;
    for (size_t i = 0; i < n; ++i) {
        Component* c = startList_[i];
        if (c->destroyed_ || c->started_) continue;
        if (c->created_ && c->IsLive()) {
            c->started_ = true;
            c->OnStart();
        } else {
            // Disabled or inactive components stay listed and are tried again each frame, so
            // OnStart comes in the first frame that finds them live.
            keep.push_back(c);
        }
    }
    // Components added by OnStart wait for the next frame.
    keep.insert(keep.end(), startList_.begin() + static_cast<long>(n), startList_.end());
    startList_.swap(keep);
}

// Turns frame time into whole steps and carries the rest over. With a step of 0.02 and a frame of
// 0.05, starting from zero, two steps are planned, 0.01 is left and the interpolation factor is
// 0.5. A step length of zero or less plans no steps and sets the factor to 1.
void Engine::PlanPhysicsSteps() {
    const float fixed = time.physicsStep;
    int steps = 0;
    if (fixed > 0.0f) {
        physicsAccumulator_ += time.frameTime;
        double left = physicsAccumulator_;
        // The small tolerance lets a step through when rounding leaves the sum a hair under its
        // length. The remainder can then come out slightly negative, which the check below sets
        // back to 0.
        while (left + 1e-7 >= fixed && steps < time.maxPhysicsStepsPerFrame) {
            left -= fixed;
            ++steps;
        }
        // Past the bound the remainder is dropped, so a slow frame cannot snowball.
        if (left >= fixed || left < 0.0) left = 0.0;
        physicsAccumulator_ = left;
    }
    time.physicsStepsThisFrame = steps;
    time.physicsStepIndex = 0;
    time.physicsInterpolation =
        fixed > 0.0f ? math::Clamp01(static_cast<float>(physicsAccumulator_ / fixed)) : 1.0f;
}

void Engine::RunPhysics() {
    const float fixed = time.physicsStep;
    const float frameDelta = time.frameTime;
    for (int i = 0; i < time.physicsStepsThisFrame; ++i) {
        time.inPhysicsStep = true;
        time.physicsStepIndex = i;
        // During a step frameTime holds the step length, so code that reads it works the same in
        // physics and frame hooks. The frame's own value is put back after the loop.
        time.frameTime = fixed;
        RunHook(Component::kPhysicsHook, physicsList_);
        RunModules([fixed](EngineModule& m) { m.PhysicsStep(fixed); });
        // Advanced after the hooks and modules, which therefore see the time at which the step
        // begins.
        time.physicsTime += fixed;
    }
    time.inPhysicsStep = false;
    time.frameTime = frameDelta;
}

void Engine::RunHook(unsigned bit, std::vector<Component*>& list) {
    // Just the outermost pass trims its list. A pass started from inside a hook might be walking
    // the same list, and erasing there would shift entries under the outer loop.
    bool outer = !inPass_;
    inPass_ = true;
    bool anyUnused = false;
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        // The bit is set by the base version of the hook, so a component that does not override it
        // is called once and then dropped. An override must not call the base version, or it is
        // dropped as well.
        if (c->destroyed_ || (c->hookUnused_ & bit)) {
            anyUnused = true;
            continue;
        }
        // Skipped for this pass but kept in the list, since the component may start or become live
        // later.
        if (!c->started_ || !c->IsLive()) continue;
        switch (bit) {
            case Component::kPhysicsHook:
                c->OnPhysicsStep();
                break;
            case Component::kFrameHook:
                c->OnFrame();
                break;
            case Component::kLateHook:
                c->OnLateFrame();
                break;
            case Component::kGuiHook:
                c->OnGui();
                break;
        }
        if (c->hookUnused_ & bit) anyUnused = true;
    }
    if (outer) inPass_ = false;
    if (anyUnused && outer) {
        std::erase_if(list, [bit](Component* c) { return c->destroyed_ || (c->hookUnused_ & bit); });
    }
}

// Routines -------------------------------------------------------------------------------------

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine, bool isInvoke) {
    // From here the coroutine belongs to this function, and each way out must either destroy it or
    // store it in routines_.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto state = std::make_shared<RoutineState>();
    state->isInvoke = isInvoke;
    // A routine for a destroyed or inactive owner is discarded without running any of its body,
    // and the handle reports it as stopped.
    if (owner.destroyed_ || !owner.object_->IsActiveInTree()) {
        h.destroy();
        state->stopped = true;
        return RoutineHandle(state);
    }
    Engine* before = g_current;
    // The routine runs up to its first wait here, and that Wait must read this engine's clock.
    g_current = this;
    h.resume();
    g_current = before;
    if (h.promise().error)
        Log::Exception("Routine failed: " + Log::DescribeException(h.promise().error),
                       h.promise().errorTrace);
    if (h.done()) {
        h.destroy();
        state->done = true;
        return RoutineHandle(state);
    }
    routines_.push_back({Ref<Component>(&owner), h, state});
    routines_.back().state->done = false;
    // lastResumeFrame_ runs parallel to routines_, so both must grow and shrink together. Storing
    // the current frame keeps RunRoutines from resuming the routine a second time in the frame
    // that started it.
    lastResumeFrame_.push_back(time.frameCount);
    return RoutineHandle(state);
}

void Engine::StopRoutines(Component& owner, bool invokesOnly) {
    for (auto& r : routines_) {
        // Marks and does not destroy, because a routine may be stopping itself and its coroutine
        // is then still running. RunRoutines frees it later.
        if (r.owner.Get() == &owner && (!invokesOnly || r.state->isInvoke)) r.state->stopped = true;
    }
}

bool Engine::HasInvokes(const Component& owner) const {
    for (auto& r : routines_) {
        if (r.owner.Get() == &owner && r.state->isInvoke && !r.state->stopped && !r.state->done) return true;
    }
    return false;
}

void Engine::RunRoutines() {
    // Routines started by the ones resumed below land past n and are not looked at in this loop.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (routines_[i].state->stopped || !routines_[i].handle) continue;
        Component* owner = routines_[i].owner.Get();
        if (!owner || owner->destroyed_ || !owner->object_->IsActiveInTree()) {
            // An inactive owner ends the routine; it does not pause it, so switching the object
            // back on will not resume it.
            routines_[i].state->stopped = true;
            continue;
        }
        if (lastResumeFrame_[i] == time.frameCount) continue;  // started this frame
        const WaitSpec& w = routines_[i].handle.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case WaitSpec::Kind::NextFrame:
                ready = true;
                break;
            case WaitSpec::Kind::ScaledTime:
                ready = time.time + 1e-9 >= w.until;
                break;
            case WaitSpec::Kind::RealTime:
                ready = time.realTime + 1e-9 >= w.until;
                break;
            case WaitSpec::Kind::Until:
                // A wait without a predicate counts as fulfilled, where calling the empty function
                // would throw.
                ready = !w.predicate || w.predicate();
                break;
        }
        if (!ready) continue;
        // Handle and state are copied out first, since references into routines_ may dangle after
        // the resume.
        Routine::Handle h = routines_[i].handle;
        std::shared_ptr<RoutineState> state = routines_[i].state;
        lastResumeFrame_[i] = time.frameCount;
        h.resume();  // may start new routines: routines_ can grow (and move) here
        if (h.promise().error) {
            Log::Exception("Routine failed: " + Log::DescribeException(h.promise().error),
                           h.promise().errorTrace);
            h.promise().error = nullptr;
            state->stopped = true;
        }
        if (h.done()) state->done = true;
    }
    // Drop finished and stopped routines.
    size_t w = 0;
    // Closes the gaps in place and keeps the order: if entry 1 of 0 to 3 is finished, 2 moves to
    // 1, 3 moves to 2 and w ends at 3. The frame numbers move along with their routines.
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].state->done || routines_[i].state->stopped) {
            routines_[i].handle.destroy();
            continue;
        }
        if (w != i) {
            routines_[w] = std::move(routines_[i]);
            lastResumeFrame_[w] = lastResumeFrame_[i];
        }
        ++w;
    }
    routines_.resize(w);
    lastResumeFrame_.resize(w);
}

// Destruction ----------------------------------------------------------------------------------

void Engine::DestroyNow(SceneObject& o) {
    if (o.dead_) return;
    // Set before any hook runs, so searches made from the hooks no longer find this object. Its
    // memory stays until ProcessDestroys erases it.
    o.dead_ = true;
    o.pendingDestroy_ = true;
    o.LayoutChanged();
    // All components are disabled before the first OnDestroy, so no OnDestroy meets a sibling that
    // is still enabled. The index loops allow for hooks that add components.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        StopRoutines(*c, false);
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    }
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // A component that never got OnCreate gets no OnDestroy either.
        if (c->created_ && !c->destroyed_) c->OnDestroy();
        c->destroyed_ = true;
    }
    // Children die with their parent; copy because hooks may reparent.
    std::vector<Transform*> kids = o.transform().children();
    for (Transform* k : kids) DestroyNow(k->object());
}

void Engine::ProcessDestroys() {
    for (auto& d : delayedDestroys_) {
        if (SceneObject* o = d.object.Get(); o && time.time + 1e-9 >= d.at) {
            // Called without a delay, this moves the object to the immediate queue, which is
            // emptied below in the same call.
            Destroy(o);
            d.object.Reset();
        }
    }
    // Also drops entries whose object died before its time was up.
    std::erase_if(delayedDestroys_, [](auto& d) { return !d.object; });

    if (pendingDestroyObjects_.empty() && pendingDestroyComponents_.empty()) return;
    bool anyObject = false;
    // OnDestroy may destroy more; keep going until nothing is queued.
    while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
        std::vector<SceneObject*> objs;
        // The queue is swapped out because hooks may add to it while this round is being worked
        // through; the outer loop picks those up.
        objs.swap(pendingDestroyObjects_);
        for (SceneObject* o : objs) {
            DestroyNow(*o);
            anyObject = true;
        }
        std::vector<Component*> comps;
        comps.swap(pendingDestroyComponents_);
        for (Component* c : comps) {
            if (c->destroyed_) continue;
            StopRoutines(*c, false);
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            if (c->created_) c->OnDestroy();
            c->destroyed_ = true;
            c->LayoutChanged();
        }
    }
    // Every list of raw component pointers must be stripped before the components are freed below,
    // or it would keep dangling entries.
    auto gone = [](Component* c) { return c->destroyed_; };
    for (auto* l :
         {&startList_, &physicsList_, &frameList_, &lateList_, &guiList_, &pendingHooks_, &batchPending_}) {
        std::erase_if(*l, gone);
    }
    // Free components destroyed on their own.
    ForEachObject(
        [](SceneObject& o) { std::erase_if(o.components_, [](auto& c) { return c->destroyed_; }); });
    if (!anyObject) return;
    for (Scene* s : {activeScene_, persistent_.get()}) {
        for (auto& p : s->objects_) {
            SceneObject* o = p.get();
            if (!o->dead_) continue;
            Transform* parent = o->transform().parent();
            // Needed just when the parent lives on, as it would keep a pointer to a freed child.
            // When both are dead they go together.
            if (parent && !parent->object().dead_) o->transform().DetachFromParent();
            if (o->tag() != "Untagged") {
                auto& v = tagIndex_[o->tag()];
                v.erase(std::remove(v.begin(), v.end(), o), v.end());
            }
            // Modules are told while the object still exists, so they can drop what they hold for
            // it.
            for (size_t i = 0; i < modules_.size(); ++i) {
                if (EngineModule* m = modules_[i].module.get()) m->ObjectDestroyed(*o);
            }
        }
        // Erased after the loop, because the loop reads parents that may themselves be dead and
        // must still be in memory.
        std::erase_if(s->objects_, [](auto& p) { return p->dead_; });
    }
}

void Engine::FlushPendingComponents() {
    for (Component* c : pendingHooks_) {
        if (c->destroyed_) continue;
        physicsList_.push_back(c);
        frameList_.push_back(c);
        lateList_.push_back(c);
        guiList_.push_back(c);
    }
    pendingHooks_.clear();
}

void Engine::UnloadScene(Scene& scene) {
    for (auto& p : scene.objects_) {
        // Roots are enough, as DestroyNow takes the children along. Destroy merely queues, so the
        // scene's list does not change during this loop.
        if (!p->transform().parent()) Destroy(p.get());
    }
    ProcessDestroys();
}

void Engine::ActivateNewScene(const std::string& name) {
    // Must come before the switch: ProcessDestroys looks at activeScene_ and the persistent scene,
    // so the old objects need their scene to be active still while their hooks run.
    UnloadScene(*activeScene_);
    activeScenePtr_ = std::make_unique<Scene>(name);
    activeScene_ = activeScenePtr_.get();
    creationScene_ = activeScene_;
}

}  // namespace eng
