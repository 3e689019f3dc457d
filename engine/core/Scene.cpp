/*
 * Picks out the objects whose transform has no parent, keeping their creation order.
 */
#include "engine/core/Scene.h"

#include "engine/core/SceneObject.h"

namespace eng {

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_) {
        if (!o->transform().parent()) out.push_back(o.get());
    }
    return out;
}

}  // namespace eng
