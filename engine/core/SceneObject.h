#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace eng {

class Component;
class Engine;
class Scene;

// A named, tagged node of a scene: one transform and the components it owns.
class SceneObject : public Tracked {
  public:
    SceneObject(Engine& engine, Scene& scene, std::string name);
    ~SceneObject() override;

    std::string name;

    Engine& engine() const { return engine_; }
    Scene& scene() const { return *scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& tag() const { return tag_; }
    void SetTag(const std::string& tag);
    bool HasTag(std::string_view tag) const { return tag_ == tag; }

    bool IsActiveSelf() const { return activeSelf_; }
    bool IsActiveInTree() const { return activeInHierarchy_; }
    void SetActive(bool active);

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (c->destroyed_) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_) {
            if (c->destroyed_) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
    // Depth-first from this object; inactive objects only when includeInactive is set.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* c : transform_.children()) {
            if (T* t = c->object().GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() {
        for (Transform* t = &transform_; t; t = t->parent()) {
            if (T* c = t->object().GetComponent<T>()) return c;
        }
        return nullptr;
    }

    // Child by '/'-separated path of names, relative to this object.
    SceneObject* Find(std::string_view path);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    bool pendingDestroy() const { return pendingDestroy_; }

    // Marks left by the UI's hit test, which remembers the widget under each pointer while the
    // widget trees stay as they were. It marks every object it looks at (inactive ones too) and
    // notes whether the object's subtree holds a widget that pointers hit. A change that could
    // move, hide or remove such a widget (LayoutChanged: activity, rotation, scale, a rectangle,
    // a component disabled or removed, destruction) advances the engine's layout revision when
    // the subtree holds one; a change that could bring one (TargetsMayChange: a component added
    // or enabled, a graphic made hittable, a new parent or sibling order) advances it when the
    // object was looked at. Remembered hits are searched afresh after every advance.
    void WatchLayout(bool holdsHitTarget) const {
        layoutWatched_ = true;
        holdsHitTarget_ = holdsHitTarget;
    }
    bool layoutWatched() const { return layoutWatched_; }
    bool holdsHitTarget() const { return holdsHitTarget_; }
    void LayoutChanged() const {
        if (holdsHitTarget_) AdvanceLayoutRevision();
    }
    void TargetsMayChange() const {
        if (layoutWatched_) AdvanceLayoutRevision();
    }

  private:
    friend class Transform;
    friend class Engine;
    friend class Component;
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !activeInHierarchy_) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* c : transform_.children()) c->object().CollectInChildren<T>(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> component);
    void OnParentChanged();
    void RefreshActive();
    void AdvanceLayoutRevision() const;

    Engine& engine_;
    Scene* scene_;
    Transform transform_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool pendingDestroy_ = false;
    bool dead_ = false;
    mutable bool layoutWatched_ = false;
    mutable bool holdsHitTarget_ = false;
    long long creationOrder_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

}  // namespace eng
