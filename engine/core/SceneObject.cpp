/*
 * Keeps an object's tag, activity and components in step with the engine, which is told of each
 * change. An object is active in the tree only when its own flag and its parent's tree state are
 * both set; RefreshActive caches that result and carries it down the children after SetActive or a
 * change of parent.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace eng {

SceneObject::SceneObject(Engine& engine, Scene& scene, std::string objectName)
    : name(std::move(objectName)), engine_(engine), scene_(&scene), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetTag(const std::string& tag) {
    if (tag == tag_) return;
    std::string old = tag_;
    tag_ = tag;
    engine_.TagChanged(*this, old);
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    LayoutChanged();
    RefreshActive();
}

void SceneObject::RefreshActive() {
    Transform* p = transform_.parent();
    // Reads the parent's cached result instead of walking up, so a parent must be refreshed before
    // its children.
    bool now = activeSelf_ && (!p || p->object().activeInHierarchy_);
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        // Index loop: a hook may add components to this object.
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (now) {
                engine_.ComponentActivated(*c);
            } else {
                engine_.ComponentDeactivated(*c);
            }
            if (activeInHierarchy_ != now) return;  // a hook flipped us again; that call finished the job
        }
    }
    for (size_t i = 0; i < transform_.children().size(); ++i)
        transform_.children()[i]->object().RefreshActive();
}

void SceneObject::OnParentChanged() {
    RefreshActive();
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->object_ = this;
    components_.push_back(std::move(component));
    TargetsMayChange();
    // The owner link and the list entry are in place before the engine hears of the component. On
    // an inactive object it is only registered; a later RefreshActive activates it.
    engine_.RegisterComponent(*c);
    if (activeInHierarchy_) engine_.ComponentActivated(*c);
}

void SceneObject::AdvanceLayoutRevision() const {
    engine_.AdvanceLayoutRevision();
}

SceneObject* SceneObject::Find(std::string_view path) {
    Transform* t = transform_.Find(path);
    return t ? &t->object() : nullptr;
}

}  // namespace eng
