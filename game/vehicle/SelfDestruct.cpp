#include "game/vehicle/SelfDestruct.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ParticleEmitter.h"

namespace game {

void SelfDestruct::OnFrame() {
    if (scheduled_) return;
    eng::ParticleEmitter* effect = GetComponent<eng::ParticleEmitter>();
    if (effect && effect->isPlaying()) return;
    // Scheduled once: asking every frame would keep pushing the removal back.
    scheduled_ = true;
    engine().Destroy(&object(), std::max(selfDestructTime, 0.0f));
}

}  // namespace game
