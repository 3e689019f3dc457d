#pragma once
#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"

namespace eng {

class Camera;
class Light;
class LensFlare;
class MeshRenderer;
class ParticleEmitter;
class Projector;
class SkidMarks;

// Every drawable component that is active and enabled, kept by the components themselves
// (they join in OnEnable and leave in OnDisable), so the renderer never searches the scene.
class RenderWorld : public EngineModule {
  public:
    explicit RenderWorld(Engine&) {}

    std::vector<MeshRenderer*> renderers;
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<ParticleEmitter*> emitters;
    std::vector<Projector*> projectors;
    std::vector<LensFlare*> flares;
    std::vector<SkidMarks*> skidMarks;
    // Bumped when any list changes.
    unsigned version = 0;

    template <class T>
    void Add(std::vector<T*>& list, T* item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
        ++version;
    }
    template <class T>
    void Remove(std::vector<T*>& list, T* item) {
        std::erase(list, item);
        ++version;
    }
};

}  // namespace eng
