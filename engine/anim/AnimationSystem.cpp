/*
 * Drives the registered figures once per Animate call, all with the same frame time. Clip players
 * and animators pose bones first, and meshes are skinned last so that they see finished poses. The
 * lists hold plain pointers and own nothing, so whatever joins with Add must leave with Remove
 * before it is destroyed.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SkinnedMesh.h"

namespace eng {

namespace {
template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
}  // namespace

void AnimationSystem::Add(AnimationPlayer* p) {
    AddOnce(players_, p);
}
void AnimationSystem::Add(Animator* a) {
    AddOnce(animators_, a);
}
void AnimationSystem::Add(SkinnedMesh* s) {
    AddOnce(skins_, s);
}
void AnimationSystem::Remove(AnimationPlayer* p) {
    std::erase(players_, p);
}
void AnimationSystem::Remove(Animator* a) {
    std::erase(animators_, a);
}
void AnimationSystem::Remove(SkinnedMesh* s) {
    std::erase(skins_, s);
}

void AnimationSystem::Animate() {
    const float dt = engine_.time.frameTime;
    // Copies: a hook called from here may enable or disable figures.
    std::vector<AnimationPlayer*> players = players_;
    for (AnimationPlayer* p : players) {
        // The live list decides: a player removed by an earlier one's hook is skipped without
        // touching its pointer, and one added meanwhile waits for the next frame.
        if (std::find(players_.begin(), players_.end(), p) != players_.end()) p->Advance(dt);
    }
    std::vector<Animator*> animators = animators_;
    for (Animator* a : animators) {
        if (std::find(animators_.begin(), animators_.end(), a) != animators_.end()) a->Advance(dt);
    }
    for (SkinnedMesh* s : skins_) s->Skin();
}

}  // namespace eng
