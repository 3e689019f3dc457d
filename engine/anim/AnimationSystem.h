#pragma once
#include <vector>

#include "engine/core/Engine.h"

namespace eng {

class Animator;
class AnimationPlayer;
class SkinnedMesh;

// The animation pass, once per frame after the components' frame updates and routines and
// before their late updates, so that cameras and anything else that follows a figure see it
// posed: clip players, then animators (pose, root motion, IK), then skinned meshes. Figures
// join while enabled; reach it through engine.Module<AnimationSystem>().
class AnimationSystem : public EngineModule {
  public:
    explicit AnimationSystem(Engine& engine) : engine_(engine) {}
    void Animate() override;

    void Add(AnimationPlayer* p);
    void Add(Animator* a);
    void Add(SkinnedMesh* s);
    void Remove(AnimationPlayer* p);
    void Remove(Animator* a);
    void Remove(SkinnedMesh* s);

    int figureCount() const { return static_cast<int>(players_.size() + animators_.size()); }

  private:
    Engine& engine_;
    std::vector<AnimationPlayer*> players_;
    std::vector<Animator*> animators_;
    std::vector<SkinnedMesh*> skins_;
};

}  // namespace eng
