#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace eng {

class Component;
class Store;

// A subsystem that takes part in the frame (physics world, renderer, audio, UI events). The
// engine creates its own modules in one ordered list (Engine.cpp, beside the frame order);
// every hook runs in that order.
class EngineModule {
  public:
    virtual ~EngineModule() = default;
    // After every component's OnPhysicsStep, once per physics step.
    virtual void PhysicsStep(float dt) {}
    // Before the per-frame component pass (input and pointer events).
    virtual void BeginFrame() {}
    // After OnFrame and the routines, before OnLateFrame: figures are posed here, so that
    // late updates (cameras) see this frame's pose.
    virtual void Animate() {}
    // After OnLateFrame.
    virtual void Render() {}
    // After rendering; the immediate-mode overlays draw here.
    virtual void Gui() {}
    // After destruction and scene loading at the end of the frame.
    virtual void EndFrame() {}
    // An object is about to be freed (its components' OnDestroy already ran).
    virtual void ObjectDestroyed(SceneObject& object) {}
};

// The running game: scenes, objects, clocks, routines, templates and modules. Exactly one is
// current at a time; components reach it through their object.
class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    Time time;
    Random random;
    Application application;
    Screen screen;
    QualitySettings quality;
    AudioListenerSettings audioListener;

    SceneManager& scenes() { return sceneManager_; }
    Scene& activeScene() { return *activeScene_; }
    Scene& persistentScene() { return *persistent_; }

    void SetStore(std::unique_ptr<Store> store);
    Store& store();
    bool hasStore() const { return store_ != nullptr; }

    // Objects -------------------------------------------------------------------------------
    SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
    void Destroy(SceneObject* object, float delay = 0.0f);
    void Destroy(Component* component);
    // Whether an object waits for destruction at the end of this frame (no object's
    // pendingDestroy is set otherwise).
    bool destructionPending() const { return !pendingDestroyObjects_.empty(); }
    void KeepAcrossScenes(SceneObject* object);
    // First active object with the tag, active scene first.
    SceneObject* FindByTag(const std::string& tag);
    std::vector<SceneObject*> FindAllByTag(const std::string& tag);
    // A root object by name, or a path starting at a root ("Canvas/Pause Panel").
    SceneObject* Find(const std::string& path);
    template <class T>
    T* FindComponent(bool includeInactive = false);
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false);
    // Calls fn for every live object of both scenes, in creation order.
    void ForEachObject(const std::function<void(SceneObject&)>& fn);

    // Object templates ----------------------------------------------------------------------
    using TemplateBuilder = std::function<void(SceneObject& root)>;
    void RegisterTemplate(const std::string& name, TemplateBuilder builder);
    bool HasTemplate(const std::string& name) const;
    // Builds a new instance named "<name>(Clone)"; nullptr and an error for unknown names.
    SceneObject* Instantiate(const std::string& name, SceneObject* parent = nullptr);
    SceneObject* Instantiate(const std::string& name, const Vec3& position, const Quat& rotation);

    // Construction batches: components added inside one get OnCreate/OnEnable when the batch
    // ends, after the builder has set their fields.
    void BeginBatch();
    void EndBatch();
    bool inBatch() const { return batchDepth_ > 0; }

    // Frame --------------------------------------------------------------------------------
    // Runs one frame of the given real duration in seconds.
    void Frame(float realDelta);

    // Routines -----------------------------------------------------------------------------
    RoutineHandle StartRoutine(Component& owner, Routine routine, bool isInvoke = false);
    void StopRoutines(Component& owner, bool invokesOnly);
    bool HasInvokes(const Component& owner) const;

    // Modules ------------------------------------------------------------------------------
    // The module of type T. Asking for one that was never created is a programming error: it
    // names the type on standard error and aborts, instead of creating it on first use.
    template <class T>
    T& Module() {
        auto* m = FindModule<T>();
        if (!m) ModuleMissing(typeid(T));
        return *m;
    }
    // nullptr when T was not created (the renderer and the overlay exist in window runs only).
    template <class T>
    T* FindModule() {
        auto it = moduleIndex_.find(std::type_index(typeid(T)));
        if (it == moduleIndex_.end()) return nullptr;
        return static_cast<T*>(modules_[it->second].module.get());
    }
    // Fills a place the engine's list keeps for a module it cannot create itself (the window
    // host's renderer and overlay, which need the OpenGL context). Not during a frame.
    template <class T>
    void SetModule(std::unique_ptr<T> module) {
        FillModule(std::type_index(typeid(T)), std::move(module));
    }
    // A module of the game's own, after the engine's; such modules take hooks in the order they
    // were added, from the frame after the one they were added in. Adding one twice is an error.
    template <class T>
    T& AddModule(std::unique_ptr<T> module) {
        T& ref = *module;
        AppendModule(std::type_index(typeid(T)), std::move(module));
        return ref;
    }

    // Counts changes to objects the UI's hit test has looked at (SceneObject::WatchLayout);
    // a hit remembered at one revision holds while the count stays.
    unsigned long long layoutRevision() const { return layoutRevision_; }
    void AdvanceLayoutRevision() { ++layoutRevision_; }

    // Called by the overlay module between starting and finishing its immediate-mode frame.
    void RunGuiHooks();
    // Whether OnGui hooks run (only with an immediate-mode context, i.e. in a window).
    bool guiEnabled = false;

    // Internal, for SceneObject / Component / SceneManager.
    void RegisterComponent(Component& c);
    void ComponentActivated(Component& c);
    void ComponentDeactivated(Component& c);
    void TagChanged(SceneObject& o, const std::string& oldTag);
    void UnloadScene(Scene& scene);
    void ActivateNewScene(const std::string& name);
    Scene* objectCreationScene() { return creationScene_; }

  private:
    struct RoutineEntry {
        Ref<Component> owner;
        Routine::Handle handle;
        std::shared_ptr<RoutineState> state;
    };
    struct DelayedDestroy {
        Ref<SceneObject> object;
        double at;
    };

    struct ModuleSlot {
        std::type_index type;
        std::unique_ptr<EngineModule> module;  // empty until a host fills a reserved place
    };
    void CreateModules();
    template <class T>
    void CreateModule() {
        AppendModule(std::type_index(typeid(T)), std::make_unique<T>(*this));
    }
    template <class T>
    void ReserveModule() {
        AppendModule(std::type_index(typeid(T)), nullptr);
    }
    void AppendModule(std::type_index type, std::unique_ptr<EngineModule> module);
    void FillModule(std::type_index type, std::unique_ptr<EngineModule> module);
    [[noreturn]] void ModuleMissing(const std::type_info& type) const;
    [[noreturn]] void ModuleError(const std::string& message) const;
    template <class Hook>
    void RunModules(Hook hook) {
        // Modules added during the frame join in the next one.
        for (size_t i = 0; i < modulesInFrame_; ++i) {
            if (EngineModule* m = modules_[i].module.get()) hook(*m);
        }
    }
    void PlanPhysicsSteps();
    SceneObject* InstantiateWith(const std::string& name, SceneObject* parent,
                                 const std::function<void(SceneObject&)>& place);
    void RunStarts();
    void RunPhysics();
    void RunHook(unsigned bit, std::vector<Component*>& list);
    void RunRoutines();
    bool ResumeRoutine(RoutineEntry& e);
    void ProcessDestroys();
    void DestroyNow(SceneObject& o);
    void FlushPendingComponents();
    void FlushBatch();

    SceneManager sceneManager_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> activeScenePtr_;
    Scene* activeScene_ = nullptr;
    Scene* creationScene_ = nullptr;
    std::unique_ptr<Store> store_;

    std::vector<Component*> startList_;
    std::vector<Component*> physicsList_, frameList_, lateList_, guiList_;
    std::vector<Component*> pendingHooks_;  // created during a pass; join the lists at frame end
    bool inPass_ = false;
    long long nextCreation_ = 0;

    std::vector<RoutineEntry> routines_;
    std::vector<int> lastResumeFrame_;  // parallel to routines_
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<SceneObject*> pendingDestroyObjects_;
    std::vector<Component*> pendingDestroyComponents_;
    std::unordered_map<std::string, std::vector<SceneObject*>> tagIndex_;
    std::map<std::string, TemplateBuilder> templates_;

    int batchDepth_ = 0;
    std::vector<Component*> batchPending_;

    std::vector<ModuleSlot> modules_;  // in frame order
    std::unordered_map<std::type_index, size_t> moduleIndex_;
    size_t modulesInFrame_ = 0;  // modules taking hooks in the running frame
    bool inFrame_ = false;
    // Scaled seconds not yet simulated: the engine's one fixed-step accumulator.
    double physicsAccumulator_ = 0.0;
    unsigned long long layoutRevision_ = 0;
    Engine* previous_ = nullptr;
};

template <class T>
T* Engine::FindComponent(bool includeInactive) {
    T* found = nullptr;
    ForEachObject([&](SceneObject& o) {
        if (found || (!includeInactive && !o.IsActiveInTree())) return;
        found = o.GetComponent<T>();
    });
    return found;
}

template <class T>
std::vector<T*> Engine::FindComponents(bool includeInactive) {
    std::vector<T*> out;
    ForEachObject([&](SceneObject& o) {
        if (!includeInactive && !o.IsActiveInTree()) return;
        for (T* t : o.GetComponents<T>()) out.push_back(t);
    });
    return out;
}

}  // namespace eng
