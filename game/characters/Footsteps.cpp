/*
 * Reorders the caller's own list, since position 0 is the only record of the last pick; each list
 * therefore needs to persist between calls.
 */
#include "game/characters/Footsteps.h"

#include <utility>

#include "engine/core/Random.h"

namespace game {

eng::AudioClipPtr PickFootstep(std::vector<eng::AudioClipPtr>& clips, eng::Random& random) {
    const int count = static_cast<int>(clips.size());
    if (count == 0) return nullptr;
    if (count == 1) return clips[0];
    const int n = random.Range(1, count);  // 1 .. count - 1
    std::swap(clips[static_cast<size_t>(n)], clips[0]);
    return clips[0];
}

}  // namespace game
